#include "exchange_fixture.h"
#include "models/type_error.h"
#include "platform/read_error.h"
#include "platform/utf8_file.h"
#include "services/format_error.h"
#include "services/loop_file/loop_file_reader.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

QByteArray withLoops(const char* loops)
{
    return QByteArray(R"({"format": "tessilo.loopdb", "version": 1, "loops": )") + loops + "}";
}

QString formatErrorOf(const QByteArray& text)
{
    try {
        readLoopFile(text);
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("(accepted)");
}

// "valid N invalid M", a format message, "(syntax)" or "type error".
std::string outcomeOf(const std::string& text)
{
    try {
        const LoopFileContent content = readLoopFile(QByteArray::fromStdString(text));
        return "valid " + std::to_string(content.validLoops.size()) + " invalid " + std::to_string(content.invalid);
    } catch (const FormatError& error) {
        return error.message().contains(QLatin1String("syntax error")) ? "(syntax)" : error.message().toStdString();
    } catch (const TypeError&) {
        return "type error";
    }
}

TEST(LoopFileReader, RejectsWithTheUsersMessage)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[]", "JSON-Root ist kein Objekt."},
        {R"("tessilo.loopdb")", "JSON-Root ist kein Objekt."},
        {"null", "JSON-Root ist kein Objekt."},
        {R"({"format": "Tessilo.loopdb", "version": 1})", "Unbekanntes Loop-DB Format."},
        {R"({"format": " tessilo.loopdb", "version": 1})", "Unbekanntes Loop-DB Format."},
        {R"({"format": "tessilo.loopdb", "version": "1"})", "Unbekanntes Loop-DB Format."},
        {R"({"format": "tessilo.loopdb", "version": 2})", "Unbekanntes Loop-DB Format."},
        {R"({"format": "tessilo.loopdb", "version": 1.5})", "Unbekanntes Loop-DB Format."},
        {R"({"format": "tessilo.loopdb"})", "Unbekanntes Loop-DB Format."},
        {R"({"version": 1, "loops": []})", "Unbekanntes Loop-DB Format."},
        {R"({"format": null, "version": 1})", "Unbekanntes Loop-DB Format."},
        // A wrong "loops" is only looked at once the format is known.
        {R"({"format": "tessilo", "version": 1, "loops": 7})", "Unbekanntes Loop-DB Format."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatErrorOf(c.text), QString::fromUtf8(c.message)) << c.text;
}

TEST(LoopFileReader, TextThatIsNotJsonGivesTheParsersDescription)
{
    for (const char* text : {"", "{", R"({"format": "tessilo.loopdb",})", "{'format': 1}", "{} {}",
                             R"({"format": "tessilo.loopdb", "version": 1, "loops": [{"a": 1e999}]]})"}) {
        const QString message = formatErrorOf(text);
        EXPECT_NE(message, "(accepted)") << text;
        EXPECT_FALSE(message.isEmpty()) << text;
        EXPECT_FALSE(message.startsWith(QLatin1Char('['))) << message.toStdString();
    }
    EXPECT_TRUE(formatErrorOf("{").contains(QLatin1String("line 1")));
}

TEST(LoopFileReader, AcceptsHandMadeFiles)
{
    const QByteArray text = R"({
        "version": 1.0, "loops": [{"enabled": true, "b": 20, "a": 5, "trackKey": "fs:1:a.mp3", "note": "x"}],
        "format": "tessilo.loopdb", "count": 99, "exportedAt": false, "extra": {}})";
    const LoopFileContent content = readLoopFile(text);
    ASSERT_EQ(content.validLoops.size(), 1u);
    EXPECT_EQ(content.validLoops[0].trackKey, "fs:1:a.mp3");
    EXPECT_EQ(content.validLoops[0].loop.a, 5.0);
    EXPECT_EQ(content.validLoops[0].loop.b, 20.0);
    EXPECT_TRUE(content.validLoops[0].loop.enabled);
}

// The file is judged as a whole document, whatever the order of its members: a
// repeated member counts with its last value, as a parsed object keeps it.
TEST(LoopFileReader, JudgesTheWholeDocumentWhateverTheOrderOfItsMembers)
{
    const char* const ok = R"({"trackKey": "k", "a": 1, "b": 2, "enabled": true})";
    const char* const wrongKind = R"({"trackKey": "k", "a": "1", "b": 2, "enabled": true})";
    const struct {
        std::string text;
        const char* outcome;  // "valid N invalid M", a format message, or "type error"
    } cases[] = {
        {std::string(R"({"loops": [)") + ok + R"(], "version": 1, "format": "tessilo.loopdb"})", "valid 1 invalid 0"},
        {std::string(R"({"loops": [)") + wrongKind + R"(], "format": "x", "version": 1})", "Unbekanntes Loop-DB Format."},
        {std::string(R"({"format": "x", "format": "tessilo.loopdb", "version": 1, "loops": [)") + ok + "]}",
         "valid 1 invalid 0"},
        {std::string(R"({"format": "tessilo.loopdb", "format": "x", "version": 1})"), "Unbekanntes Loop-DB Format."},
        {std::string(R"({"format": "tessilo.loopdb", "version": 1, "loops": [)") + wrongKind + R"(], "loops": [)" +
             ok + "," + ok + "]}",
         "valid 2 invalid 0"},
        {std::string(R"({"format": "tessilo.loopdb", "version": 1, "loops": [)") + ok + R"(], "loops": null})",
         "valid 0 invalid 0"},
        {std::string(R"({"format": "tessilo.loopdb", "version": 1, "loops": [)") + ok + R"(], "loops": {}})",
         "type error"},
        {std::string(R"({"format": "tessilo.loopdb", "version": 1, "loops": [)") +
             R"({"trackKey": "k", "a": "1", "a": 1, "b": 2, "enabled": 0, "enabled": false}]})",
         "valid 1 invalid 0"},
        {std::string(R"({"format": "tessilo.loopdb", "version": 1, "loops": [)") +
             R"({"trackKey": "k", "a": 1, "b": 2, "enabled": true, "enabled": null}]})",
         "valid 0 invalid 1"},
        // Members nobody reads may hold anything, "loops" and "trackKey" included.
        {std::string(R"({"x": {"loops": 5, "format": 1}, "format": "tessilo.loopdb", "version": 1, "loops": [)") +
             R"({"n": [{"trackKey": 1}, [[]]], "trackKey": "k", "a": 1, "b": 2, "enabled": true}, [{"a": "x"}]]})",
         "valid 1 invalid 1"},
        // A syntax error after a member of the wrong kind is still a rejected file.
        {std::string(R"({"format": "tessilo.loopdb", "version": 1, "loops": [)") + wrongKind + "]", "(syntax)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeOf(c.text), c.outcome) << c.text;
}

// A number beyond the double range is valid JSON: it reads as + or - infinity wherever
// it stands, and an entry with such an "a" or "b" is invalid.
TEST(LoopFileReader, NumbersBeyondTheDoubleRangeReadAsInfinity)
{
    const std::string ok = R"({"trackKey": "k", "a": 1, "b": 2, "enabled": true})";
    const std::string huge = "1" + std::string(400, '0');
    const struct {
        std::string loops;
        const char* outcome;
    } cases[] = {
        {R"([{"a": 1e999}])", "valid 0 invalid 1"},
        {R"([{"trackKey": "k", "a": 1e999, "b": 2, "enabled": true}])", "valid 0 invalid 1"},
        {R"([{"trackKey": "k", "a": 1, "b": -1e400, "enabled": true}])", "valid 0 invalid 1"},
        {R"([{"trackKey": "k", "a": )" + huge + R"(, "b": 2, "enabled": true}])", "valid 0 invalid 1"},
        {R"([{"trackKey": "k", "a": 1.7976931348623159e308, "b": 2, "enabled": true}])", "valid 0 invalid 1"},
        {R"([{"trackKey": "k", "a": 0.01e311, "b": 2, "enabled": true}])", "valid 0 invalid 1"},
        // The largest double, and numbers too small for one, are finite.
        {R"([{"trackKey": "k", "a": 1.7976931348623157e308, "b": 1e-400, "enabled": true}])", "valid 1 invalid 0"},
        {R"([{"trackKey": "k", "a": 1000e305, "b": -0.0000001e-400, "enabled": true}])", "valid 1 invalid 0"},
        // Members are judged by their kind first: an infinite number is a number.
        {R"([{"trackKey": 1e400, "a": 1, "b": 2, "enabled": true}])", "type error"},
        {R"([{"trackKey": "k", "a": 1, "b": 2, "enabled": -1e400}])", "type error"},
        {R"([{"trackKey": "k", "a": 1e400, "b": "2", "enabled": true}])", "type error"},
        // Anywhere else it is a number like any other.
        {R"([1e400, -1e400, {"x": [1e400], "trackKey": "k", "a": 1, "b": 2, "enabled": true}])",
         "valid 1 invalid 2"},
        {"[" + ok + R"(], "count": 1e400)", "valid 1 invalid 0"},
        // Inside a string it is text.
        {R"([{"trackKey": "1e400", "a": 1, "b": 2, "enabled": true}])", "valid 1 invalid 0"},
        // A syntax error after it still rejects the file.
        {R"([{"trackKey": "k", "a": 1e400, "b": 2, "enabled": true},])", "(syntax)"},
        {R"([{"trackKey": "k", "a": 1e400 1, "b": 2, "enabled": true}])", "(syntax)"},
        // Characters that cannot go on the number are no number with what comes before.
        {R"([{"trackKey": "k", "a": 1.5E999e3, "b": 2, "enabled": true}])", "(syntax)"},
        {R"([{"trackKey": "k", "a": 1e999E-3, "b": 2, "enabled": true}])", "(syntax)"},
        {R"([{"trackKey": "k", "a": 1e999., "b": 2, "enabled": true}])", "(syntax)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeOf(withLoops(c.loops.c_str()).toStdString()), c.outcome) << c.loops;

    const struct {
        const char* text;
        const char* outcome;
    } documents[] = {
        {R"({"format": "tessilo.loopdb", "version": 1e400, "loops": []})", "Unbekanntes Loop-DB Format."},
        {R"({"format": "tessilo.loopdb", "version": -1e400})", "Unbekanntes Loop-DB Format."},
        {"1e400", "JSON-Root ist kein Objekt."},
        {"\xEF\xBB\xBF -1e400", "JSON-Root ist kein Objekt."},
        {"[1e400]", "JSON-Root ist kein Objekt."},
    };
    for (const auto& c : documents)
        EXPECT_EQ(outcomeOf(c.text), c.outcome) << c.text;
}

// Numbers beyond the range and numbers within it keep their places: only the ones
// beyond it become infinite.
TEST(LoopFileReader, InfiniteNumbersDoNotShiftTheValuesAfterThem)
{
    const LoopFileContent content = readLoopFile(withLoops(R"([
        {"trackKey": "a", "a": 1e400, "b": 5, "enabled": true},
        {"trackKey": "b", "a": 0.0, "b": 0.5, "enabled": true},
        {"trackKey": "c", "a": 3, "b": -1e400, "enabled": true},
        {"trackKey": "d", "a": 2.5, "b": -1, "enabled": false}])"));
    ASSERT_EQ(content.validLoops.size(), 2u);
    EXPECT_EQ(content.invalid, 2);
    EXPECT_EQ(content.validLoops[0].trackKey, "b");
    EXPECT_EQ(content.validLoops[0].loop.a, 0.0);
    EXPECT_EQ(content.validLoops[0].loop.b, 0.5);
    EXPECT_EQ(content.validLoops[1].trackKey, "d");
    EXPECT_EQ(content.validLoops[1].loop.a, 2.5);
    EXPECT_EQ(content.validLoops[1].loop.b, -1.0);
}

TEST(LoopFileReader, MissingOrNullLoopsMeanNoEntries)
{
    for (const QByteArray& text : {QByteArray(R"({"format": "tessilo.loopdb", "version": 1})"), withLoops("null"),
                                  withLoops("[]")}) {
        const LoopFileContent content = readLoopFile(text);
        EXPECT_TRUE(content.validLoops.empty());
        EXPECT_EQ(content.invalid, 0);
    }
}

TEST(LoopFileReader, CountsElementsThatAreNotObjectsOrLackAMemberAsInvalid)
{
    const LoopFileContent content = readLoopFile(withLoops(R"([
        {"trackKey": "fs:1:ok.mp3", "a": 1, "b": 2.5, "enabled": false},
        3, "text", [], null, true, {},
        {"a": 1, "b": 2, "enabled": true},
        {"trackKey": "k", "b": 2, "enabled": true},
        {"trackKey": "k", "a": 1, "enabled": true},
        {"trackKey": "k", "a": 1, "b": 2},
        {"trackKey": null, "a": 1, "b": 2, "enabled": true},
        {"trackKey": "k", "a": 1, "b": 2, "enabled": null},
        {"trackKey": "", "a": -4, "b": -9, "enabled": true}
    ])"));
    EXPECT_EQ(content.invalid, 12);
    ASSERT_EQ(content.validLoops.size(), 2u);
    EXPECT_EQ(content.validLoops[0].trackKey, "fs:1:ok.mp3");
    // No range or order test, and an empty key is a key.
    EXPECT_EQ(content.validLoops[1].trackKey, "");
    EXPECT_EQ(content.validLoops[1].loop.a, -4.0);
    EXPECT_EQ(content.validLoops[1].loop.b, -9.0);
}

TEST(LoopFileReader, AMemberOfTheWrongKindEndsTheWholeReadWithATypeError)
{
    const char* cases[] = {
        R"({"trackKey": "k", "a": 1, "b": 2, "enabled": 1})",
        R"({"trackKey": "k", "a": 1, "b": 2, "enabled": "true"})",
        R"({"trackKey": 5, "a": 1, "b": 2, "enabled": true})",
        R"({"trackKey": "k", "a": "1", "b": 2, "enabled": true})",
        R"({"trackKey": "k", "a": 1, "b": [2], "enabled": true})",
        // Absent members elsewhere do not make the element merely invalid.
        R"({"enabled": 0})",
    };
    for (const char* element : cases) {
        const QByteArray text = withLoops((std::string("[{\"trackKey\": \"ok\", \"a\": 1, \"b\": 2, \"enabled\": true}, ") +
                                           element + "]")
                                              .c_str());
        // Not a format error: the tools page must not show it as a rejected file.
        EXPECT_THROW(formatErrorOf(text), TypeError) << element;
    }
}

TEST(LoopFileReader, LoopsThatAreNotAnArrayAreATypeError)
{
    for (const char* loops : {"{}", R"("[]")", "1", "true"})
        EXPECT_THROW(formatErrorOf(withLoops(loops)), TypeError) << loops;
    EXPECT_THROW(
        {
            try {
                readLoopFile(withLoops(R"({"a": 1})"));
            } catch (const TypeError& error) {
                EXPECT_EQ(error.message(),
                          "type '_Map<String, dynamic>' is not a subtype of type 'List<dynamic>?' in type cast");
                throw;
            }
        },
        TypeError);
}

// A file streamed in pieces of a few bytes reads as the same text whole.
TEST(LoopFileReader, AFileReadInPiecesGivesWhatItsWholeTextGives)
{
    const test::TempDir dir;
    const QByteArray text = withLoops(R"([{"trackKey": "fs:1:Übung ♪.mp3", "a": 1.25, "b": -1, "enabled": true},
        {"trackKey": "😀", "a": 0, "b": 2e-7, "enabled": false}, 7, {"trackKey": "k", "a": -1e400, "b": 1, "enabled": true}])");
    for (qsizetype pieceSize : {1, 3, 64}) {
        Utf8FileReader file(test::q(dir.write("loops.json", text.toStdString())), pieceSize);
        const LoopFileContent content = readLoopFile(file);
        ASSERT_EQ(content.validLoops.size(), 2u) << pieceSize;
        EXPECT_EQ(content.validLoops[0].trackKey, QString::fromUtf8("fs:1:Übung ♪.mp3"));
        EXPECT_EQ(content.validLoops[1].trackKey, QString::fromUtf8("😀"));
        EXPECT_EQ(content.validLoops[1].loop.b, 2e-7);
        EXPECT_EQ(content.invalid, 2);
    }
}

// Bytes that are not UTF-8 make the file unreadable wherever they stand, also behind
// text that is no JSON; without them, that text is a rejected file.
TEST(LoopFileReader, BytesThatAreNotUtf8CountBeforeASyntaxErrorInFrontOfThem)
{
    const test::TempDir dir;
    const std::string brokenJson = R"({"format": "tessilo.loopdb", "version": 1,, "loops": []})";
    Utf8FileReader notUtf8(test::q(dir.write("a.json", brokenJson + std::string(100, ' ') + "M\xe4rz")), 4);
    EXPECT_THROW(readLoopFile(notUtf8), ReadError);
    Utf8FileReader onlyBroken(test::q(dir.write("b.json", brokenJson + std::string(100, ' '))), 4);
    EXPECT_THROW(readLoopFile(onlyBroken), FormatError);
}

}  // namespace
}  // namespace orvanta
