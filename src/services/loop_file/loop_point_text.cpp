#include "services/loop_file/loop_point_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace orvanta {

namespace {

bool isTrimmed(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipDigits(std::string_view text, std::size_t at)
{
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

// Digits with an optional "." and further digits, or "." and digits (at least one
// digit in all), then optionally "e" or "E", an optional sign and one or more digits.
bool isDecimal(std::string_view text)
{
    const std::size_t integerEnd = skipDigits(text, 0);
    std::size_t at = integerEnd;
    std::size_t fractionDigits = 0;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fractionEnd = skipDigits(text, at + 1);
        fractionDigits = fractionEnd - at - 1;
        at = fractionEnd;
    }
    if (integerEnd == 0 && fractionDigits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const std::size_t exponentEnd = skipDigits(text, at);
        if (exponentEnd == at)
            return false;
        at = exponentEnd;
    }
    return at == text.size();
}

// For a decimal beyond the double range: whether it is too large (rather than too
// small), from the position of its first significant digit and its exponent.
bool overflows(std::string_view decimal)
{
    const std::size_t exponentAt = decimal.find_first_of("eE");
    const std::string_view mantissa = decimal.substr(0, exponentAt);
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = decimal.substr(exponentAt + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
            digits.remove_prefix(1);
        for (const char c : digits)
            exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);  // far beyond any double
        if (negative)
            exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstSignificant = mantissa.find_first_of("123456789");
    // A value out of range always has a significant digit.
    const long long position = firstSignificant < point ? static_cast<long long>(point - firstSignificant) - 1
                                                        : static_cast<long long>(point) - static_cast<long long>(firstSignificant);
    return position + exponent > 0;
}

double decimalValue(std::string_view decimal)
{
    double value = 0.0;
    const auto result = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return overflows(decimal) ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

std::optional<double> parseNumber(std::string_view text)
{
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    double sign = 1.0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1.0 : 1.0;
        text.remove_prefix(1);
    }
    if (!isDecimal(text))
        return std::nullopt;
    return sign * decimalValue(text);
}

}  // namespace

QStringView trimWhiteSpace(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text[start]))
        ++start;
    while (end > start && isTrimmed(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

std::optional<double> parseLoopPoint(QStringView text)
{
    const QStringView trimmed = trimWhiteSpace(text);
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(trimmed.size()));
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F)
            return std::nullopt;  // no number has a character beyond ASCII
        ascii += c == QLatin1Char(',') ? '.' : static_cast<char>(c.unicode());
    }
    return parseNumber(ascii);
}

}  // namespace orvanta
