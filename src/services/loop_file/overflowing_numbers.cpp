/*
 * Finds the places in a JSON text where a value may begin, and decides which number texts lie
 * beyond the double range. The scanner takes one character at a time and keeps just a stack of
 * open containers and a few flags. The range check counts decimal places instead of parsing. The
 * OverflowingNumbers template joins the two: at a value position it reads the number ahead and
 * hands its text to the check.
 */
#include "services/loop_file/overflowing_numbers.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace orvanta {

void JsonValueStarts::take(char c)
{
    if (inString_) {
        // A backslash covers exactly one character, so the inner quote of "a\"b" does not end the
        // string.
        if (escaped_)
            escaped_ = false;
        else if (c == '\\')
            escaped_ = true;
        else if (c == '"')
            inString_ = false;
        return;
    }
    // The parser skips a byte order mark before the first value.
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Matches only from the very first character on; the first mismatch sets -1, after which the
    // same bytes count as ordinary text.
    if (byteOrderMark_ >= 0 && byteOrderMark_ < static_cast<int>(kByteOrderMark.size()) &&
        c == kByteOrderMark[static_cast<std::size_t>(byteOrderMark_)]) {
        ++byteOrderMark_;
        return;
    }
    byteOrderMark_ = -1;
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r': return;
    case '"':
        inString_ = true;
        atValue_ = false;
        return;
    case '[':
        inObject_.push_back(false);
        atValue_ = true;
        return;
    case '{':
        inObject_.push_back(true);
        atValue_ = false;
        return;
    case ']':
    case '}':
        if (!inObject_.empty())
            inObject_.pop_back();
        atValue_ = false;
        return;
    case ':': atValue_ = true; return;
    // After a comma an array goes on with a value, an object with a key, so a number there is left
    // alone.
    case ',': atValue_ = !inObject_.empty() && !inObject_.back(); return;
    default: atValue_ = false; return;
    }
}

std::optional<double> overflowedValue(std::string_view number)
{
    // The decimal magnitude m of the number: it lies between 10^(m-1) and 10^m.
    const bool negative = number.starts_with('-');
    std::size_t i = negative ? 1 : 0;
    const auto isDigit = [&] { return i < number.size() && number[i] >= '0' && number[i] <= '9'; };
    std::int64_t magnitude = 0;
    bool significant = false;
    for (; isDigit(); ++i) {
        significant = significant || number[i] != '0';
        if (significant)
            ++magnitude;
    }
    // Zeros right after the point lower the magnitude until a significant digit comes: 120 gives
    // 3, 0.05 gives -1.
    if (i < number.size() && number[i] == '.') {
        for (++i; isDigit(); ++i) {
            if (!significant && number[i] != '0')
                significant = true;
            else if (!significant)
                --magnitude;
        }
    }
    if (!significant)
        return std::nullopt;  // zero
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+'))
            ++i;
        // Far beyond any double either way; more digits change nothing.
        constexpr std::int64_t kSaturated = 1'000'000'000;
        std::int64_t exponent = 0;
        for (; isDigit(); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), kSaturated);
        magnitude += negativeExponent ? -exponent : exponent;
    }
    // The largest double is about 1.8 * 10^308.
    constexpr std::int64_t kLargestMagnitude = std::numeric_limits<double>::max_exponent10 + 1;
    if (magnitude < kLargestMagnitude)
        return std::nullopt;
    // 1e308 and 2e308 both have magnitude 309, yet only the first fits a double, so here the
    // conversion itself decides. Numbers too small have left above, so out of range can only mean
    // too large.
    if (magnitude == kLargestMagnitude) {
        double value = 0.0;
        if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc::result_out_of_range)
            return std::nullopt;
    }
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}

}  // namespace orvanta
