/*
 * Pins the text of an exported loop file from its smallest parts up to the whole: numbers, strings
 * and the time stamp, then the full layout, and at last the way back through the reader. The two
 * small helpers give the append functions an empty string, so a comparison sees just what one call
 * wrote. The layout tests share one fixed moment, which keeps their expected text the same on each
 * run.
 */
#include "services/loop_file/exported_at.h"
#include "services/loop_file/json_text.h"
#include "services/loop_file/loop_file_reader.h"
#include "services/loop_file/loop_file_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvanta {
namespace {

using namespace std::chrono;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The microseconds do not end in three zeros, so this moment takes the six-digit form: 42 s +
// 318527 us gives "42.318527Z".
const system_clock::time_point kMoment = sys_days{2024y / 3 / 9} + 17h + 5min + 42s + 318527us;

std::string numberText(double value)
{
    std::string out;
    appendJsonDouble(out, value);
    return out;
}

std::string stringText(const QString& value)
{
    std::string out;
    appendJsonString(out, value);
    return out;
}

// Plain notation runs from 1e-6 to just below 1e21 in magnitude, with ".0" added to whole numbers;
// beyond either end the exponent form takes over, without ".0". So 1e-6 gives "0.000001" but 1e-7
// gives "1e-7", and 1e20 has its zeros written out while 1e21 gives "1e+21".
TEST(LoopFileNumbers, ShortestRoundTripWithFractionAndExponentOnlyAtTheEnds)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.0, "12.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-1.0, "-1.0"},
        {83.4, "83.4"},
        {0.1, "0.1"},
        {0.30000000000000004, "0.30000000000000004"},
        {100.0, "100.0"},
        {123456.789, "123456.789"},
        {1e-6, "0.000001"},
        {1.5e-6, "0.0000015"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-2.5e-8, "-2.5e-8"},
        {5e-324, "5e-324"},
        {1e20, "100000000000000000000.0"},
        {999999999999999900000.0, "999999999999999900000.0"},
        {1e21, "1e+21"},
        {1.2345e22, "1.2345e+22"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        const std::string text = numberText(c.value);
        EXPECT_EQ(text, c.text) << "for " << c.value;
        // from_chars leaves this untouched when it cannot parse, so a failed read shows as 0.0
        // against a case that is not zero.
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // 0.0 and -0.0 compare equal here; the text check above is what holds the minus sign.
        EXPECT_EQ(back, c.value) << text << " does not read back";
    }
}

// JSON has no notation for NaN or the infinities, so the writer throws instead of putting out text
// that a JSON parser would refuse.
TEST(LoopFileNumbers, NotFiniteCannotBeWritten)
{
    for (const double value : {kNaN, kInfinity, -kInfinity})
        EXPECT_THROW(numberText(value), std::domain_error) << value;
}

TEST(LoopFileStrings, EscapesOnlyQuotesBackslashesAndControlCharacters)
{
    const struct {
        QString value;
        const char* text;
    } cases[] = {
        {QStringLiteral("fs:1:Etude.mp3"), R"("fs:1:Etude.mp3")"},
        {QStringLiteral("Das \"Lied\""), R"("Das \"Lied\"")"},
        {QStringLiteral("C:\\Musik\\a.mp3"), R"("C:\\Musik\\a.mp3")"},
        {QStringLiteral("a\nb\tc\rd\be\ff"), R"("a\nb\tc\rd\be\ff")"},
        {QString(QChar(1)) + QChar(0x1F), R"("\u0001\u001f")"},
        {QString(QChar(0)), R"("\u0000")"},
        {QStringLiteral("a/b\x7f"), "\"a/b\x7f\""},
        {QStringLiteral("Übung für Geige ♪ 😀"), "\"Übung für Geige ♪ 😀\""},
        {QString(QChar(0xD83D)) + QStringLiteral("x"), "\"\xef\xbf\xbdx\""},  // half a surrogate pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringText(c.value), c.text);
}

// Anything below a microsecond is dropped: 999 ns still gives ".000Z", while 1 us brings out six
// digits. One microsecond before 1970 is a negative count and must land on the day before. The 999
// ns case compiles only where system_clock counts nanoseconds, since a lossy conversion is not
// implicit.
TEST(ExportedAt, MillisecondsAlwaysMicrosecondsOnlyWhenNotZero)
{
    const sys_days day = sys_days{2024y / 3 / 9};
    const struct {
        system_clock::time_point moment;
        const char* text;
    } cases[] = {
        {kMoment, "2024-03-09T17:05:42.318527Z"},
        {day + 17h + 5min + 42s + 318ms, "2024-03-09T17:05:42.318Z"},
        {day, "2024-03-09T00:00:00.000Z"},
        {day + 1us, "2024-03-09T00:00:00.000001Z"},
        {day + 999ns, "2024-03-09T00:00:00.000Z"},
        {sys_days{1970y / 1 / 1} - 1us, "1969-12-31T23:59:59.999999Z"},
        {sys_days{2000y / 12 / 31} + 23h + 59min + 59s + 999999us, "2000-12-31T23:59:59.999999Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatExportedAt(c.moment), c.text);
}

// Field order, indentation and the absence of a line break after the last brace all count. Quotes
// in the first key are escaped twice, once for JSON and once for C++.
TEST(LoopFileText, ExactLayout)
{
    const std::vector<LoopFileEntry> entries = {
        {QStringLiteral("file:1:Übung \"1\".mp3:1000:1"), 12.0, -1.0, true},
        {QStringLiteral("fs:2:Etude.mp3"), 83.4, 1e-7, false},
    };
    const std::string expected = "{\n"
                                 "  \"format\": \"tessilo.loopdb\",\n"
                                 "  \"version\": 1,\n"
                                 "  \"exportedAt\": \"2024-03-09T17:05:42.318527Z\",\n"
                                 "  \"count\": 2,\n"
                                 "  \"loops\": [\n"
                                 "    {\n"
                                 "      \"trackKey\": \"file:1:Übung \\\"1\\\".mp3:1000:1\",\n"
                                 "      \"a\": 12.0,\n"
                                 "      \"b\": -1.0,\n"
                                 "      \"enabled\": true\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"trackKey\": \"fs:2:Etude.mp3\",\n"
                                 "      \"a\": 83.4,\n"
                                 "      \"b\": 1e-7,\n"
                                 "      \"enabled\": false\n"
                                 "    }\n"
                                 "  ]\n"
                                 "}";
    EXPECT_EQ(loopFileText(entries, kMoment), expected);
}

TEST(LoopFileText, EmptyDatabaseHasAnEmptyArrayOnOneLine)
{
    EXPECT_EQ(loopFileText({}, kMoment), "{\n"
                                         "  \"format\": \"tessilo.loopdb\",\n"
                                         "  \"version\": 1,\n"
                                         "  \"exportedAt\": \"2024-03-09T17:05:42.318527Z\",\n"
                                         "  \"count\": 0,\n"
                                         "  \"loops\": []\n"
                                         "}");
}

// One bad point, in a or in b, is enough; the exception leaves the caller without any text, not
// with a file that lacks an entry.
TEST(LoopFileText, ANonFiniteLoopPointFailsTheWholeFile)
{
    EXPECT_THROW(loopFileText({{QStringLiteral("fs:1:a.mp3"), 1.0, kNaN, true}}, kMoment), std::domain_error);
    EXPECT_THROW(loopFileText({{QStringLiteral("fs:1:a.mp3"), kInfinity, 2.0, true}}, kMoment), std::domain_error);
}

// The entries hold awkward values the reader must still accept: escapes in a key, an empty key, b
// below a, and the smallest and largest positive double.
TEST(LoopFileText, ReadsBackWithEveryEntryValid)
{
    const std::vector<LoopFileEntry> entries = {
        {QStringLiteral("fs:1:a\"\\\n.mp3"), 0.1, -1.0, true},
        {QString(), -0.0, 1e21, false},
        {QStringLiteral("file:3:Ä😀.flac:5:-1"), 5e-324, 1.7976931348623157e308, true},
    };
    const std::string text = loopFileText(entries, kMoment);
    const LoopFileContent content = readLoopFile(QByteArray::fromStdString(text));
    EXPECT_EQ(content.invalid, 0);
    // Has to end the test on a mismatch, because the loop below indexes validLoops by the
    // positions in entries.
    ASSERT_EQ(content.validLoops.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(content.validLoops[i].trackKey, entries[i].trackKey);
        EXPECT_EQ(content.validLoops[i].loop.a, entries[i].a);
        EXPECT_EQ(content.validLoops[i].loop.b, entries[i].b);
        EXPECT_EQ(content.validLoops[i].loop.enabled, entries[i].enabled);
    }
}

}  // namespace
}  // namespace orvanta
