#include "services/box_value_conversion.h"

#include <gtest/gtest.h>

#include <random>

namespace orvanta {
namespace {

// Keys written before must be found again: the box sees exactly the bytes Qt's own
// conversion gives, lone surrogates included.
TEST(Utf8String, GivesTheBytesOfQtsConversion)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("enabled"),
        QStringLiteral("fs:1:Etüde ♪ 😀.mp3"),
        QString(QChar(0x7F)) + QChar(0x80) + QChar(0x7FF) + QChar(0x800) + QChar(0xFFFF),
        QString(QChar(0xD800)),                                     // lone high surrogate at the end
        QString(QChar(0xDC00)) + QStringLiteral("x"),               // lone low surrogate
        QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00),     // high, then a pair
        QString(QChar(0xDBFF)) + QChar(0xDFFF),                     // U+10FFFF
        QString(128, QChar(0xFFFF)),                                // three bytes for each unit
        QString(127, QChar(u'a')) + QChar(0xD83D) + QChar(0xDE00),  // a pair across 128 units
        QString(300, QChar(0x20AC)) + QChar(0xDC00),                // longer than the buffer
    };
    for (const QString& text : cases)
        EXPECT_EQ(toUtf8String(text), text.toStdString()) << text.toStdString();
}

TEST(Utf8String, AgreesWithQtOnRandomCodeUnits)
{
    std::mt19937 random(20261215);
    // Mostly ASCII and surrogates, where the conversions could disagree.
    const char16_t pool[] = {u'a', u':', 0x00E4, 0x07FF, 0x20AC, 0xFFFD, 0xD800, 0xDBFF, 0xDC00, 0xDFFF};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text.append(QChar(pool[pick(random)]));
        ASSERT_EQ(toUtf8String(text), text.toStdString()) << i;
    }
}

}  // namespace
}  // namespace orvanta
