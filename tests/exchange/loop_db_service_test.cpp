/*
 * Runs the import and export of loops against a storage in the temp folder, with scripted dialogs
 * and a fixed clock. Most tests put loops straight into the storage, call the service, and compare
 * what it reports and what the storage then holds. Imports get a snapshot of the stored loops from
 * the caller, and matching works on that snapshot while the writes go to the storage. Failures are
 * checked for leaving the storage as it was, also when the import was meant to replace everything.
 * The last test needs no storage and checks only the text lines made from the counters.
 */
#include "exchange_fixture.h"
#include "models/type_error.h"
#include "platform/read_error.h"
#include "services/csv_converter_service.h"
#include "services/format_error.h"
#include "services/loop_db_service.h"
#include "services/loop_file/loop_file_writer.h"

#include <tarnel/tarnel.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::ExchangeTest;
using test::q;
using Request = test::ScriptedDialogs::Request;

// A loop copied out of the storage as plain values, so whole states can be compared with ==. The
// defaulted comparison takes doubles as they are: NaN equals nothing, and -0.0 equals 0.0. PrintTo
// makes a failed comparison readable, for example "fs:1:a.mp3 1..2 off".
struct StoredLoop {
    QString key;
    double a;
    double b;
    bool enabled;
    friend bool operator==(const StoredLoop&, const StoredLoop&) = default;
    friend void PrintTo(const StoredLoop& loop, std::ostream* out)
    {
        *out << loop.key.toStdString() << " " << loop.a << ".." << loop.b << (loop.enabled ? " on" : " off");
    }
};

class LoopDbServiceTest : public ExchangeTest {
protected:
    LoopDbServiceTest()
    {
        // The folder is created before the storage is pointed at it. It is also the one entry that
        // a test counting the temp folder's contents must expect.
        fs::create_directories(dir / "boxes");
        storage.initialize(q(dir / "boxes"));
    }

    // Goes past the service, so a starting state does not depend on the import being tested.
    void store(const std::vector<StoredLoop>& loops)
    {
        for (const StoredLoop& loop : loops)
            storage.saveTrackLoop(loop.key, TrackLoop(loop.a, loop.b, loop.enabled));
    }

    // Keeps the order in which the storage lists its loops. The tests expect key order, so
    // expected lists have to be written that way.
    std::vector<StoredLoop> stored() const
    {
        std::vector<StoredLoop> loops;
        for (const auto& [key, loop] : storage.getAllTrackLoops())
            loops.push_back({key, loop->a, loop->b, loop->enabled});
        return loops;
    }

    // Builds import text with the loop file writer and the fixed clock, so equal loops give equal
    // text, including the time stamp.
    static std::string loopFile(const std::vector<StoredLoop>& loops)
    {
        std::vector<LoopFileEntry> entries;
        for (const StoredLoop& loop : loops)
            entries.push_back({loop.key, loop.a, loop.b, loop.enabled});
        return loopFileText(entries, fixedNow());
    }

    std::optional<ImportResult> importText(std::string_view text, bool filenameOnly = false, bool replace = false)
    {
        // One answer is queued for the one dialog an import opens. The snapshot argument is
        // evaluated before the call, so it shows the storage as it was before that dialog.
        pickFileWith("import.json", text);
        return service.importLoops(storage.getAllTrackLoops(), filenameOnly, replace);
    }

    // What an import that must fail raised: "format: <message>", "type" or "read".
    QString failureOf(std::string_view text, bool replace)
    {
        // Only the three expected kinds are turned into text. Another exception passes through and
        // fails the test.
        try {
            importText(text, false, replace);
        } catch (const FormatError& error) {
            return QStringLiteral("format: ") + error.message();
        } catch (const TypeError&) {
            return QStringLiteral("type");
        } catch (const ReadError&) {
            return QStringLiteral("read");
        }
        // Reached when nothing was thrown. The brackets keep it apart from the failure texts.
        return QStringLiteral("(imported)");
    }

    // Order matters here: storage is built from engine, and service from storage and the inherited
    // dialogs. The constructor body, which initializes the storage, runs only after all three
    // exist.
    tarnel::TarnelImpl engine;
    StorageService storage{engine};
    LoopDbService service{storage, AndroidFilePermissionService{}, dialogs, &fixedNow};
};

// An entry overwrites its own key if that is known, otherwise every known key with the same file
// name, otherwise it creates its key. Created keys are known to later entries. In the first
// replace row, a and b are created, the second b is an exact match, and fs:3:b.mp3 falls back to
// fs:1:b.mp3, which ends as 1..1 on. With file-name only, an entry is never exact and never
// creates, so an unknown name is skipped.
TEST_F(LoopDbServiceTest, MatchesEntriesExactlyByFileNameOrCreatesThem)
{
    const struct {
        const char* name;
        std::vector<StoredLoop> before;
        std::vector<StoredLoop> file;
        bool filenameOnly;
        bool replace;
        // Counters not named in a row are zero and are compared too. The fallback counter counts
        // overwritten keys, not entries, so one entry that reaches two keys gives 2.
        ImportStats stats;
        std::vector<StoredLoop> after;  // in key order
    } cases[] = {
        {"exact overwrite",
         {{"fs:1:a.mp3", 1, 2, false}, {"fs:2:b.mp3", 3, 4, true}},
         {{"fs:1:a.mp3", 5, 6, true}},
         false, false, {.exactOverwritten = 1},
         {{"fs:1:a.mp3", 5, 6, true}, {"fs:2:b.mp3", 3, 4, true}}},
        {"file-name fallback reaches every key of the file, in either form, and creates nothing",
         {{"fs:2:Etude.mp3", 1, 2, false}, {"file:3:Etude.mp3:1000:5", 3, 4, false}, {"fs:1:Andere.mp3", 0, -1, false}},
         {{"fs:1:Etude.mp3", 7, 8, true}},
         false, false, {.filenameFallback = 2},
         {{"file:3:Etude.mp3:1000:5", 7, 8, true}, {"fs:1:Andere.mp3", 0, -1, false}, {"fs:2:Etude.mp3", 7, 8, true}}},
        {"a new key is created, then overwritten by its second entry",
         {},
         {{"fs:1:neu.mp3", 1, 2, true}, {"fs:1:neu.mp3", 3, 4, false}},
         false, false, {.exactOverwritten = 1, .created = 1},
         {{"fs:1:neu.mp3", 3, 4, false}}},
        {"a created key is found by file name from another slot",
         {},
         {{"fs:1:x.mp3", 1, 2, true}, {"fs:2:x.mp3", 3, 4, true}},
         false, false, {.filenameFallback = 1, .created = 1},
         {{"fs:1:x.mp3", 3, 4, true}}},
        {"file-name only: the own key counts as fallback, an unknown file is skipped",
         {{"fs:2:a.mp3", 1, 2, false}},
         {{"fs:2:a.mp3", 5, 6, true}, {"fs:1:fremd.mp3", 1, 1, true}, {"fs:1:fremd.mp3", 2, 2, true}},
         true, false, {.filenameFallback = 1, .skipped = 2},
         {{"fs:2:a.mp3", 5, 6, true}}},
        {"replace empties first, then repeated keys and file names match the new entries",
         {{"fs:1:alt.mp3", 1, 2, true}, {"fs:1:a.mp3", 1, 2, false}},
         {{"fs:1:a.mp3", 5, 6, true}, {"fs:1:b.mp3", 7, 8, true}, {"fs:1:b.mp3", 9, 10, false}, {"fs:3:b.mp3", 1, 1, true}},
         false, true, {.exactOverwritten = 1, .filenameFallback = 1, .created = 2},
         {{"fs:1:a.mp3", 5, 6, true}, {"fs:1:b.mp3", 1, 1, true}}},
        {"replace with file-name only leaves nothing to match",
         {{"fs:1:a.mp3", 1, 2, false}},
         {{"fs:1:a.mp3", 5, 6, true}},
         true, true, {.skipped = 1},
         {}},
        {"file names containing a colon",
         {{"fs:1:Sinfonie 5: I. Allegro.mp3", 1, 2, false}},
         {{"file:2:Sinfonie 5: I. Allegro.mp3:100:5", 3, 4, true}},
         false, false, {.filenameFallback = 1},
         {{"fs:1:Sinfonie 5: I. Allegro.mp3", 3, 4, true}}},
        {"loop points are taken without any range test",
         {},
         {{"fs:1:r.mp3", 9, -3, true}, {"kein-doppelpunkt", 2, 2, false}},
         false, false, {.created = 2},
         {{"fs:1:r.mp3", 9, -3, true}, {"kein-doppelpunkt", 2, 2, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one storage, so loops left by the previous row would otherwise be matched
        // in this one.
        storage.deleteAllTrackLoops();
        store(c.before);
        const std::optional<ImportResult> result = importText(loopFile(c.file), c.filenameOnly, c.replace);
        // Stops the whole test if no result came back, since the next lines read through it.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->stats, c.stats);
        // Counts the readable entries of the file whatever became of them: the row with two
        // skipped entries still expects 3.
        EXPECT_EQ(result->validCount, static_cast<int>(c.file.size()));
        EXPECT_EQ(stored(), c.after);
    }
}

TEST_F(LoopDbServiceTest, InvalidElementsAreCountedAndTheValidOnesImported)
{
    // Of the five elements, 7, the empty array and the entry without "enabled" are invalid. The
    // other two are imported, one over the stored key and one as new, which gives 1 + 1 + 3.
    store({{"fs:1:a.mp3", 1, 2, false}});
    const std::optional<ImportResult> result = importText(R"({"format": "tessilo.loopdb", "version": 1, "loops": [
        {"trackKey": "fs:1:a.mp3", "a": 3, "b": 4, "enabled": true},
        7, [], {"trackKey": "fs:1:b.mp3", "a": 1, "b": 2},
        {"trackKey": "", "a": 0.5, "b": 1.5, "enabled": false}]})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->validCount, 2);
    EXPECT_EQ(result->stats, (ImportStats{.exactOverwritten = 1, .created = 1, .invalid = 3}));
    // An empty key is a key like any other and sorts first.
    EXPECT_EQ(stored(), (std::vector<StoredLoop>{{"", 0.5, 1.5, false}, {"fs:1:a.mp3", 3, 4, true}}));
}

TEST_F(LoopDbServiceTest, MissingLoopsImportNothingButCannotReplace)
{
    store({{"fs:1:a.mp3", 1, 2, false}});
    const std::optional<ImportResult> result = importText(R"({"format": "tessilo.loopdb", "version": 1})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->validCount, 0);
    EXPECT_EQ(result->stats, ImportStats{});
    // The same text that imports as zero entries is refused under replace, because it would only
    // empty the database. The stored loop below must survive both calls.
    EXPECT_EQ(failureOf(R"({"format": "tessilo.loopdb", "version": 1})", true),
              "format: Keine gültigen Loop-Einträge zum Ersetzen gefunden.");
    EXPECT_EQ(stored(), (std::vector<StoredLoop>{{"fs:1:a.mp3", 1, 2, false}}));
}

TEST_F(LoopDbServiceTest, ARejectedFileChangesNothingEvenUnderReplace)
{
    // Stored once for all rows: each row must leave it untouched, so the next one starts from the
    // same state.
    const std::vector<StoredLoop> before = {{"fs:1:a.mp3", 1, 2, false}, {"fs:2:b.mp3", 3, 4, true}};
    store(before);
    // A good entry that would change fs:1:a.mp3 to 9..9. Placed in a file that is rejected for
    // another reason, it would show up in the storage if entries were written before the whole
    // file was judged.
    const std::string valid = R"({"trackKey": "fs:1:a.mp3", "a": 9, "b": 9, "enabled": true})";
    const struct {
        std::string text;
        // Null where the wording comes from the parser; then only the "format: " prefix is
        // checked.
        const char* failure;
    } cases[] = {
        {"{\"format\": ", nullptr},  // the parser's own description
        {"[" + valid + "]", "format: JSON-Root ist kein Objekt."},
        {R"({"format": "tessilo.LoopDB", "version": 1, "loops": [)" + valid + "]}", "format: Unbekanntes Loop-DB Format."},
        {R"({"format": "tessilo.loopdb", "version": "1", "loops": [)" + valid + "]}", "format: Unbekanntes Loop-DB Format."},
        {R"({"format": "tessilo.loopdb", "version": 1, "loops": [{"trackKey": "k", "a": 1, "b": 2}]})",
         "format: Keine gültigen Loop-Einträge zum Ersetzen gefunden."},
        {R"({"format": "tessilo.loopdb", "version": 1, "loops": [)" + valid +
             R"(, {"trackKey": "k", "a": 1, "b": 2, "enabled": 1}]})",
         "type"},
        {R"({"format": "tessilo.loopdb", "version": 1, "loops": {"x": 1}})", "type"},
        {"{\"format\": \"tessilo.loopdb\", \"version\": 1, \"loops\": [{\"trackKey\": \"M\xe4rz.mp3\"}]}", "read"},
    };
    // Replace is on for every row, so deleting the old loops before the file has been read to its
    // end would show here. An entry that merely lacks a member leaves nothing to replace with,
    // while a member of the wrong kind ends the import as a type error even beside a good entry.
    for (const auto& c : cases) {
        const QString failure = failureOf(c.text, true);
        if (c.failure != nullptr)
            EXPECT_EQ(failure, QString::fromUtf8(c.failure)) << c.text;
        else
            EXPECT_TRUE(failure.startsWith(QLatin1String("format: "))) << failure.toStdString();
        EXPECT_EQ(stored(), before) << c.text;
    }
}

TEST_F(LoopDbServiceTest, ImportAsksForOneJsonFileAndACancelChangesNothing)
{
    store({{"fs:1:a.mp3", 1, 2, false}});
    dialogs.cancel();
    // Asks for replace on purpose: the stored loop may only be deleted once a file has been picked
    // and read.
    EXPECT_FALSE(service.importLoops(storage.getAllTrackLoops(), false, true));
    EXPECT_EQ(stored().size(), 1u);
    expectDialogs({{Request::openFiles, "Loop-DB JSON wählen", {"json"}, false, {}}});
}

TEST_F(LoopDbServiceTest, MatchesAgainstTheSnapshotTakenBeforeTheDialog)
{
    // Taken while the storage is still empty, and passed on unchanged below.
    const TrackLoopList snapshot = storage.getAllTrackLoops();
    const QString path = q(dir.write("import.json", loopFile({{"fs:1:spaet.mp3", 5, 6, true}})));
    // The callback stores the same key while the dialog is being answered, after the snapshot was
    // taken. pickFileWith takes no callback, so the file and the answer are set up by hand.
    dialogs.answer(path, [&] { store({{"fs:1:spaet.mp3", 1, 2, false}}); });

    const std::optional<ImportResult> result = service.importLoops(snapshot, false, false);

    ASSERT_TRUE(result);
    // Counted as created because the snapshot does not have the key, yet the write still replaces
    // the 1..2 that arrived in between with 5..6.
    EXPECT_EQ(result->stats, ImportStats{.created = 1});
    EXPECT_EQ(stored(), (std::vector<StoredLoop>{{"fs:1:spaet.mp3", 5, 6, true}}));
}

TEST_F(LoopDbServiceTest, ExportWritesEveryLoopInKeyOrder)
{
    // Stored out of key order, so the sorted output cannot come from the order of saving. The
    // values cover a whole number, which is written as 12.0, and both exponent forms, 1e-7 and
    // 1e+21.
    store({{"fs:2:b.mp3", 83.4, -1, true}, {"fs:1:a.mp3", 12, 20.5, false}, {"file:3:c.mp3:1000:1", 1e-7, 1e21, true}});
    const QString path = saveAs("loop_db.json");

    const std::optional<ExportResult> result = service.exportLoops();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->path, path);
    EXPECT_EQ(result->count, 3);
    // The exact bytes are compared: two-space indent, fixed member order and no line break at the
    // end. The "file:" key comes before the "fs:" keys because i sorts before s.
    EXPECT_EQ(test::readFile(dir / "loop_db.json"), "{\n"
                                                    "  \"format\": \"tessilo.loopdb\",\n"
                                                    "  \"version\": 1,\n"
                                                    "  \"exportedAt\": \"2024-03-09T17:05:42.318Z\",\n"
                                                    "  \"count\": 3,\n"
                                                    "  \"loops\": [\n"
                                                    "    {\n"
                                                    "      \"trackKey\": \"file:3:c.mp3:1000:1\",\n"
                                                    "      \"a\": 1e-7,\n"
                                                    "      \"b\": 1e+21,\n"
                                                    "      \"enabled\": true\n"
                                                    "    },\n"
                                                    "    {\n"
                                                    "      \"trackKey\": \"fs:1:a.mp3\",\n"
                                                    "      \"a\": 12.0,\n"
                                                    "      \"b\": 20.5,\n"
                                                    "      \"enabled\": false\n"
                                                    "    },\n"
                                                    "    {\n"
                                                    "      \"trackKey\": \"fs:2:b.mp3\",\n"
                                                    "      \"a\": 83.4,\n"
                                                    "      \"b\": -1.0,\n"
                                                    "      \"enabled\": true\n"
                                                    "    }\n"
                                                    "  ]\n"
                                                    "}");
    expectDialogs({{Request::saveFile, "Loop-DB speichern", {"json"}, false, "loop_db.json"}});
}

TEST_F(LoopDbServiceTest, ExportOfAnEmptyDatabaseReplacesAnExistingFile)
{
    // Far longer than an export without loops, so old bytes left behind the new text would break
    // the comparison.
    dir.write("loop_db.json", std::string(10000, 'x'));
    saveAs("loop_db.json");

    const std::optional<ExportResult> result = service.exportLoops();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->count, 0);
    EXPECT_EQ(test::readFile(dir / "loop_db.json"), loopFile({}));
}

TEST_F(LoopDbServiceTest, ACancelledExportWritesNothing)
{
    store({{"fs:1:a.mp3", 1, 2, false}});
    dialogs.cancel();
    EXPECT_FALSE(service.exportLoops());
    // A file created before the dialog was answered would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);  // only the boxes
}

TEST_F(LoopDbServiceTest, AStoredLoopPointThatIsNotFiniteFailsTheExportBeforeTheDialog)
{
    // The first loop is fine and the second has NaN as its start, so one bad value is enough to
    // stop the whole export.
    store({{"fs:1:a.mp3", 1, 2, false}, {"fs:1:b.mp3", std::numeric_limits<double>::quiet_NaN(), 2, false}});
    EXPECT_THROW(service.exportLoops(), std::domain_error);
    // No request was recorded, so the values were checked before the user was asked for a file
    // name.
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(LoopDbServiceTest, ExportThenImportChangesNothing)
{
    // Listed in key order to match stored(). The keys need JSON escapes for quotes and a
    // backslash, or hold non-ASCII letters, a colon or nothing at all. The numbers include the
    // smallest and the largest positive double, which must come back exactly.
    const std::vector<StoredLoop> loops = {{"", 0, 0, false},
                                           {"file:1:Übung \"1\".mp3:4096:-1", 0.1, -1, true},
                                           {"fs:1:a.mp3", -0.0, 5e-324, false},
                                           {"fs:2:b\\c.mp3", 1.7976931348623157e308, 1e-7, true},
                                           {"fs:3:Sinfonie 5: I. Allegro.mp3", 83.4, 12, true}};
    store(loops);
    saveAs("loop_db.json");
    ASSERT_TRUE(service.exportLoops());
    const std::string exported = test::readFile(dir / "loop_db.json");

    // The same five entries are counted differently by mode: all exact by default, all created
    // once replace has emptied the storage, all fallback with file-name only. The five file names
    // differ, so each entry reaches exactly one key.
    const struct {
        bool filenameOnly;
        bool replace;
        ImportStats stats;
    } modes[] = {
        {false, false, {.exactOverwritten = 5}},
        {false, true, {.created = 5}},
        {true, false, {.filenameFallback = 5}},
    };
    // The storage is not reset between modes. Each import must restore the same loops, which is
    // what the next mode matches against.
    for (const auto& mode : modes) {
        const std::optional<ImportResult> result = importText(exported, mode.filenameOnly, mode.replace);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->stats, mode.stats);
        EXPECT_EQ(result->validCount, 5);
        EXPECT_EQ(stored(), loops);
    }
}

TEST_F(LoopDbServiceTest, AConvertedFileImportsWithEveryEntryValid)
{
    // Shares the scripted dialogs with the import service, so the answers are used up in order:
    // the CSV to open, the JSON to save, then the file for the import.
    CsvConverterService converter(AndroidFilePermissionService{}, dialogs, &fixedNow);
    // The sixth and seventh columns become the loop points, with 12,5 read as 12.5. The key keeps
    // only the file name of a Windows or a Unix path, behind "fs:1:". The line without columns
    // gives no entry.
    pickFileWith("in.csv", "C:\\Uebung\\Etude.mp3;x;x;x;x;12,5;20\n/m/Lied.ogg;;;;;1;-1\nkaputt\n");
    saveAs("converted.json");
    ASSERT_TRUE(converter.convertCsvToLoopJson());

    const std::optional<ImportResult> result = importText(test::readFile(dir / "converted.json"));

    ASSERT_TRUE(result);
    // The converter has already left out the broken line, so the import sees two entries and
    // counts none as invalid.
    EXPECT_EQ(result->validCount, 2);
    EXPECT_EQ(result->stats, ImportStats{.created = 2});
    EXPECT_EQ(stored(), (std::vector<StoredLoop>{{"fs:1:Etude.mp3", 12.5, 20, true}, {"fs:1:Lied.ogg", 1, -1, true}}));
}

TEST(ImportStatsLines, SixLabelledLinesStartingWithTheValidCount)
{
    // Every counter has its own value, so two swapped lines would be noticed. 42 is passed
    // separately and is not the sum of the counters, which is 15.
    const ImportStats stats{.exactOverwritten = 1, .filenameFallback = 2, .created = 3, .skipped = 4, .invalid = 5};
    EXPECT_EQ(importStatsLines(stats, 42), (QStringList{"Gueltige Eintraege: 42", "Exakt ueberschrieben: 1",
                                                        "Dateiname-Fallback: 2", "Neu angelegt: 3", "Uebersprungen: 4",
                                                        "Ungueltig: 5"}));
}

}  // namespace
}  // namespace orvanta
