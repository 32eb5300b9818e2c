/*
 * Tests the CSV conversion at two levels: the record splitter alone, on a table of short texts,
 * and the whole path from the chosen file to the written loop JSON. For the second, a test scripts
 * the dialog answers in the order the converter asks for them, input before output, then runs it
 * and compares counts, entries and dialog requests. Blank records vanish without being counted;
 * others are either converted or counted as skipped.
 */
#include "exchange_fixture.h"
#include "platform/read_error.h"
#include "services/csv_converter_service.h"

namespace orvanta {

// Reaches the converter's private record splitter.
class CsvParserTest : public testing::Test {
protected:
    // Access to the private splitter belongs to this class and is not inherited by the classes
    // TEST_F derives from it, hence the wrapper. The class also stays outside the unnamed
    // namespace, where the converter's header could not name it.
    static std::vector<QStringList> parse(const QString& text) { return CsvConverterService::_parseSemicolonCsv(text); }
};

namespace {

using test::ExchangeTest;
using test::q;
using test::ScriptedDialogs;
using Request = ScriptedDialogs::Request;

TEST_F(CsvParserTest, QuotingAndLineEnds)
{
    // Quotes may open and close in the middle of a field: in ab"c;d"e;f the first semicolon is
    // text, which gives abc;de and f. An unclosed quote takes the rest of the text, line ends
    // included. A final line end starts no further record, and a record whose fields are all blank
    // is dropped.
    const struct {
        const char* text;
        std::vector<QStringList> records;
    } cases[] = {
        {"a;b;c", {{"a", "b", "c"}}},
        {"a;b\nc;d", {{"a", "b"}, {"c", "d"}}},
        {"a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a\rb;c", {{"ab", "c"}}},  // a carriage return alone ends nothing
        {"a;b\n", {{"a", "b"}}},
        {"a;\n", {{"a", ""}}},
        {";;x", {{"", "", "x"}}},
        {"", {}},
        {"\n\n;;;\n \t; \r\n", {}},
        {"\"x;y\";z", {{"x;y", "z"}}},
        {"\"er sagte \"\"hallo\"\"\";z", {{"er sagte \"hallo\"", "z"}}},
        {"\"Zeile 1\nZeile 2\";b\nc", {{"Zeile 1\nZeile 2", "b"}, {"c"}}},
        {"\"a\r\nb\"", {{"a\r\nb"}}},
        {"ab\"c;d\"e;f", {{"abc;de", "f"}}},
        {"\"\";x", {{"", "x"}}},
        {"\"\"\"\"", {{"\""}}},
        {"\"a\"", {{"a"}}},
        {"\"offen;nie zu\nx", {{"offen;nie zu\nx"}}},
        {"\" \n \";\"\"", {}},  // quoted blanks are still blank
        {"\xef\xbb\xbf;\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.text)), c.records) << c.text;
}

class CsvConverterTest : public ExchangeTest {
protected:
    // The fixed clock makes the exportedAt value in the written file predictable.
    CsvConverterService converter{AndroidFilePermissionService{}, dialogs, &fixedNow};
};

TEST_F(CsvConverterTest, ConvertsRecordsAndCountsTheSkippedOnes)
{
    // Field 1 is the path, fields 6 and 7 are the loop points A and B, and further fields are
    // ignored. Of the eleven lines two vanish, leaving nine: five convert, and four are skipped,
    // namely the header, the short record, the blank path and 1.234,5. The header gets no special
    // treatment; it fails because its A is no number.
    pickFileWith("in.csv", "\xef\xbb\xbfPfad;Titel;x;x;x;A;B\r\n"         // header: A is not a number
                           "C:\\Uebung\\Etude.mp3;x;x;x;x;12,5;20\r\n"     // the classic record
                           "\r\n"                                           // vanishes
                           ";;;\n"                                          // vanishes
                           "/home/u/Lied.ogg;;;;;  12,5 ;-1\n"              // blanks around A
                           "D:\\Archiv\\Etude.mp3;x;x;x;x;0;1e2;extra\n"    // same file elsewhere, eight fields
                           "kurz.mp3;x;x;x;x;1\n"                           // six fields
                           " ;x;x;x;x;1;2\n"                                // blank path
                           "a.mp3;x;x;x;x;1.234,5;2\n"                      // not a number
                           "\"Mit;Semikolon.mp3\";x;x;x;x;\"3,0\";4\n"      // quoted fields
                           "C:\\Musik\\;x;x;x;x;5;6\n");                    // trailing separator
    const QString output = saveAs("out.json");

    const std::optional<CsvConversionResult> result = converter.convertCsvToLoopJson();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->outputPath, output);
    EXPECT_EQ(result->converted, 5);
    EXPECT_EQ(result->skipped, 4);
    // The id keeps only the last part of the path, with either kind of slash and without a
    // trailing one. Both Etude.mp3 records therefore share an id, yet both stay, in input order. A
    // decimal comma and an exponent are accepted: 12,5 becomes 12.5 and 1e2 becomes 100.
    test::expectEntries(readWritten("out.json"), {
                                                     {"fs:1:Etude.mp3", 12.5, 20.0},
                                                     {"fs:1:Lied.ogg", 12.5, -1.0},
                                                     {"fs:1:Etude.mp3", 0.0, 100.0},
                                                     {"fs:1:Mit;Semikolon.mp3", 3.0, 4.0},
                                                     {"fs:1:Musik", 5.0, 6.0},
                                                 });
    expectDialogs({{Request::openFiles, "CSV-Datei wählen", {"csv", "txt"}, false, {}},
                   {Request::saveFile, "Loop-JSON speichern", {"json"}, false, "converted_loop_db.json"}});
}

TEST_F(CsvConverterTest, ALoopPointThatIsNotFiniteSkipsOnlyItsRecord)
{
    // JSON has no notation for NaN or infinity, so such values must not reach the file. 1e400
    // looks like an ordinary number but is beyond the range of a double.
    pickFileWith("in.csv", "a.mp3;x;x;x;x;NaN;2\n"
                           "b.mp3;x;x;x;x;1;Infinity\n"
                           "c.mp3;x;x;x;x;-Infinity;2\n"
                           "d.mp3;x;x;x;x;1e400;2\n"
                           "e.mp3;x;x;x;x;1;2\n");
    saveAs("out.json");

    const std::optional<CsvConversionResult> result = converter.convertCsvToLoopJson();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->converted, 1);
    EXPECT_EQ(result->skipped, 4);
    test::expectEntries(readWritten("out.json"), {{"fs:1:e.mp3", 1.0, 2.0}});
}

TEST_F(CsvConverterTest, NoConvertibleRecordStillWritesALoopFile)
{
    pickFileWith("in.csv", "nur;sechs;felder;x;x;1\n\n");
    saveAs("out.json");

    const std::optional<CsvConversionResult> result = converter.convertCsvToLoopJson();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->converted, 0);
    // The six-field record counts as skipped, the empty line after it does not.
    EXPECT_EQ(result->skipped, 1);
    const std::string text = test::readFile(dir / "out.json");
    EXPECT_NE(text.find("\"count\": 0,\n  \"loops\": []\n}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"exportedAt\": \"2024-03-09T17:05:42.318Z\""), std::string::npos) << text;
}

TEST_F(CsvConverterTest, CancellingEitherDialogWritesNothing)
{
    dialogs.cancel();
    EXPECT_FALSE(converter.convertCsvToLoopJson());

    pickFileWith("in.csv", "a.mp3;x;x;x;x;1;2\n");
    dialogs.cancel();
    EXPECT_FALSE(converter.convertCsvToLoopJson());

    // One request from the first run, which ends at the open dialog, and two from the second.
    EXPECT_EQ(dialogs.requests().size(), 3u);
    // The single entry is in.csv itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(CsvConverterTest, AFileInASingleByteCodePageIsAReadErrorBeforeTheSaveDialog)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and the b
    // of bung is one. Neither byte forms valid UTF-8 with the letter after it.
    pickFileWith("in.csv", "C:\\\xdc" "bung\\M\xe4rz.mp3;x;x;x;x;1;2\n");  // Windows-1252 umlauts
    EXPECT_THROW(converter.convertCsvToLoopJson(), ReadError);
    // One request means the text was decoded before the user was asked for a target.
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

TEST_F(CsvConverterTest, AnUnreadableFileIsAReadError)
{
    dialogs.answer(q(dir / "verschwunden.csv"));
    EXPECT_THROW(converter.convertCsvToLoopJson(), ReadError);
}

}  // namespace
}  // namespace orvanta
