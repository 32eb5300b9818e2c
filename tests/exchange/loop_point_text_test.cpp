/*
 * Checks how text becomes a loop point and how white space is cut from both ends of a text. The
 * tables list input beside the expected result, with nullopt for text that is no number.
 */
#include "services/loop_file/loop_point_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvanta {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Comma or point may separate the decimals, but just once, so "1.234,5" is refused. Numbers out of
// range are no error: "1e400" gives infinity, "1e-400" zero. Digits and exponent count together,
// so "0.00001e330" is 1e325 and overflows. The words "Infinity" and "NaN" need this exact
// spelling, and digits must be ASCII.
TEST(LoopPointText, NumberRule)
{
    const struct {
        const char16_t* text;
        std::optional<double> value;
    } cases[] = {
        {u"12,5", 12.5},       {u"-3", -3.0},          {u"+3", 3.0},           {u"20", 20.0},
        {u"1e2", 100.0},       {u"1E2", 100.0},        {u"1e+2", 100.0},       {u"1e-2", 0.01},
        {u".5", 0.5},          {u"5.", 5.0},           {u"-,5", -0.5},         {u"1,5e1", 15.0},
        {u"007", 7.0},         {u"  12,5 ", 12.5},     {u"\u00a012,5\ufeff", 12.5},
        {u"\u2003\t-1\r\n", -1.0},
        {u"1e400", kInfinity}, {u"-1e400", -kInfinity}, {u"1e-400", 0.0},      {u"0.0001e-320", 0.0},
        {u"100000000000000000000000e-400", 0.0},       {u"0.00001e330", kInfinity},
        {u"Infinity", kInfinity}, {u"-Infinity", -kInfinity},
        {u"1.234,5", std::nullopt}, {u"12,5,0", std::nullopt}, {u"", std::nullopt},   {u"   ", std::nullopt},
        {u".", std::nullopt},       {u"-", std::nullopt},      {u"e5", std::nullopt}, {u"1e", std::nullopt},
        {u"1e+", std::nullopt},     {u"1e2.5", std::nullopt},  {u"--1", std::nullopt}, {u"+-1", std::nullopt},
        {u"1 2", std::nullopt},     {u"0x10", std::nullopt},   {u"12s", std::nullopt}, {u"1_000", std::nullopt},
        {u"+Infinity", std::nullopt}, {u"-NaN", std::nullopt}, {u"nan", std::nullopt}, {u"inf", std::nullopt},
        {u"infinity", std::nullopt},  {u"\u0661\u0662", std::nullopt},                 {u"\uff11\uff12", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(parseLoopPoint(text), c.value) << text.toStdString();
    }
    // NaN is not equal even to itself and -0 equals 0, so a table row could prove neither.
    const std::optional<double> nan = parseLoopPoint(u"NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_TRUE(std::signbit(*parseLoopPoint(u"-0")));
}

// A byte order mark is not white space in Unicode but is cut as well, even between spaces; the
// space inside "a b" stays.
TEST(LoopPointText, TrimsUnicodeWhiteSpaceAndByteOrderMarks)
{
    const struct {
        const char16_t* text;
        const char16_t* trimmed;
    } cases[] = {
        {u"\ufeffC:\\Musik\\a.mp3", u"C:\\Musik\\a.mp3"},
        {u" \t\u2003\u3000a b\u00a0\u2028\u0085\n", u"a b"},
        {u"\ufeff \ufeff", u""},
        {u"\u200ba\u200b", u"\u200ba\u200b"},  // a zero-width space is no white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimWhiteSpace(QString::fromUtf16(c.text)), QString::fromUtf16(c.trimmed));
}

}  // namespace
}  // namespace orvanta
