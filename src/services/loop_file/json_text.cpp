/*
 * Appends strings and doubles as JSON text to a buffer the caller owns. Strings are walked by
 * UTF-16 unit, with ASCII escaped where needed and the rest encoded as UTF-8. Doubles are split
 * into their shortest digits and a decimal exponent, and the exponent then decides between plain
 * and exponent form.
 */
#include "services/loop_file/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace orvanta {

namespace {

// Decimal exponents of the shortest form that are written in exponent form.
constexpr int kLargestPlainExponent = 20;
constexpr int kSmallestPlainExponent = -6;

void appendControlEscape(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

struct ShortestDigits {
    std::string digits;  // no leading zero, at least one digit
    int exponent = 0;    // of the first digit: value = d.ddd × 10^exponent
};

// Expects a finite value above zero: the sign, zero and non-finite values are dealt with by the
// caller.
ShortestDigits shortestDigits(double positive)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, positive, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));  // "d.ddde+XX", "de-XXX"
    const std::size_t e = text.find('e');
    ShortestDigits shortest;
    shortest.digits += text[0];
    // "5e-07" has its 'e' at index 1 and no fraction; in "1.5e-07" it is at 3, and the one
    // character after the point is taken.
    if (e > 1)
        shortest.digits.append(text.substr(2, e - 2));
    // Starts behind the exponent's sign because from_chars rejects a plus; the sign is applied
    // afterwards.
    std::from_chars(text.data() + e + 2, result.ptr, shortest.exponent);
    if (text[e + 1] == '-')
        shortest.exponent = -shortest.exponent;
    return shortest;
}

void appendExponentForm(std::string& out, const ShortestDigits& shortest)
{
    out += shortest.digits[0];
    if (shortest.digits.size() > 1) {
        out += '.';
        out.append(shortest.digits, 1);
    }
    out += 'e';
    // Zero never gets here, since only exponents above 20 or below -6 use this form.
    out += shortest.exponent > 0 ? '+' : '-';
    out += std::to_string(std::abs(shortest.exponent));
}

void appendPlainForm(std::string& out, const ShortestDigits& shortest)
{
    const std::string& digits = shortest.digits;
    if (shortest.exponent < 0) {
        out += "0.";
        // 0.00015 has digits "15" and exponent -4, so three zeros go between the point and the
        // digits.
        out.append(static_cast<std::size_t>(-shortest.exponent - 1), '0');
        out += digits;
        return;
    }
    const std::size_t integerDigits = static_cast<std::size_t>(shortest.exponent) + 1;
    // 1200 has digits "12" and exponent 3: four integer digits are needed, so two zeros are filled
    // in before ".0".
    if (digits.size() <= integerDigits) {
        out += digits;
        out.append(integerDigits - digits.size(), '0');
        out += ".0";
        return;
    }
    // 12.5 has digits "125" and exponent 1, which puts two digits before the point.
    out.append(digits, 0, integerDigits);
    out += '.';
    out.append(digits, integerDigits);
}

void appendAscii(std::string& out, char c)
{
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
        if (static_cast<unsigned char>(c) < 0x20)
            appendControlEscape(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
}

// Only for code points from 0x80 up: a smaller one would get an invalid two-byte form. Each branch
// writes the lead byte and any middle bytes; the last six bits are common to all.
void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
}

}  // namespace

void appendJsonString(std::string& out, const QString& text)
{
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            appendAscii(out, static_cast<char>(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // The increment consumes the low surrogate too, so the loop does not meet it again as
            // an unpaired one.
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[++i].unicode()));
        } else {
            // A surrogate without its partner has no UTF-8 form.
            appendUtf8(out, QChar::isSurrogate(unit) ? char32_t{0xFFFD} : char32_t{unit});
        }
    }
    out += '"';
}

void appendJsonDouble(std::string& out, double value)
{
    if (std::isnan(value))
        throw std::domain_error("NaN cannot be written as a JSON number");
    if (std::isinf(value))
        throw std::domain_error("Infinity cannot be written as a JSON number");
    // signbit also catches -0.0, which a comparison with zero would miss. From here on the value
    // is not negative.
    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    if (value == 0.0) {
        out += "0.0";
        return;
    }
    const ShortestDigits shortest = shortestDigits(value);
    if (shortest.exponent > kLargestPlainExponent || shortest.exponent < kSmallestPlainExponent)
        appendExponentForm(out, shortest);
    else
        appendPlainForm(out, shortest);
}

}  // namespace orvanta
