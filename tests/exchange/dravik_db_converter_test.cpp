/*
 * Runs the dravik converter on small SQLite files, most of them built here through SQLite's C
 * interface, and compares the loop JSON it writes. The path comes from the first column and the
 * loop points from the sixth and seventh; an unusable row is skipped and counted, while an
 * unusable table or file ends the conversion with an exception. Dialog answers are scripted
 * beforehand, database first and target second. Several tests also check the source: its
 * descriptors must be closed after a failure, a missing file must not be created, and a pending
 * log must stay as it was.
 */
#include "exchange_fixture.h"
#include "services/dravik_db_converter_service.h"
#include "services/format_error.h"
#include "services/sqlite_error.h"

#include <sqlite3.h>

#include <filesystem>
#include <initializer_list>

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::ExchangeTest;
using test::q;
using Request = test::ScriptedDialogs::Request;

// Runs statements on a new database file, the way dravik would have left it.
void makeDatabase(const fs::path& path, std::initializer_list<const char*> statements,
                  bool leaveWriteAheadLog = false)
{
    // A failed ASSERT returns from this function only; the calling test is marked as failed but
    // runs on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Normally the last connection to close copies the write-ahead log into the database and
    // deletes it. This setting leaves the log beside the file, as after a program that ended
    // without cleaning up.
    if (leaveWriteAheadLog)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    for (const char* sql : statements)
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

// Relies on Linux's /proc. The descriptor used for listing the folder is counted too, but equally
// in every call, so only the difference between two calls means anything.
int openFileDescriptors()
{
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

class DravikConverterTest : public ExchangeTest {
protected:
    // Columns without declared types keep every value in the storage class it was given.
    static constexpr const char* kMusic7 = "CREATE TABLE music(path, title, artist, album, length, a, b)";

    // The file name is fixed, so a test that calls this again has to remove the old file first;
    // otherwise CREATE TABLE would meet the existing table.
    QString pickDatabase(std::initializer_list<const char*> statements)
    {
        const fs::path path = dir / "dravik.db";
        makeDatabase(path, statements);
        dialogs.answer(q(path));
        return q(path);
    }

    // Turns the outcome into one comparable text whose prefix tells which exception type arrived.
    // Other exceptions pass through and fail the test.
    QString failureMessage()
    {
        try {
            converter.convertDravikDbToLoopJson();
        } catch (const FormatError& error) {
            return QStringLiteral("format: ") + error.message();
        } catch (const SqliteError& error) {
            return QStringLiteral("sqlite: ") + error.message();
        }
        return QStringLiteral("(no failure)");
    }

    DravikDbConverterService converter{AndroidFilePermissionService{}, dialogs, &fixedNow};
};

TEST_F(DravikConverterTest, ConvertsValuesOfEveryStorageClass)
{
    // Thirteen rows, six usable. A path may be a number, where 12.0 becomes 12, or a blob read as
    // text. Loop points may be numbers or numeric text with a decimal comma, but not blobs:
    // X'3132' holds the characters 12 and is still refused. Three rows are skipped for a NULL or
    // blank path and four for a loop point; NULL in the other columns does not matter.
    pickDatabase({kMusic7,
                  "INSERT INTO music VALUES ('C:\\Uebung\\Etude.mp3', 't', 'x', 'x', 1, 12.5, 20)",
                  "INSERT INTO music VALUES ('/m/b.mp3', 't', 'x', 'x', 1, ' 12,5 ', '-1')",
                  "INSERT INTO music VALUES (42, 't', 'x', 'x', 1, 0, 1.5)",
                  "INSERT INTO music VALUES (12.0, 't', 'x', 'x', 1, 1, 2)",
                  "INSERT INTO music VALUES (X'2F6D2F632E6D7033', 't', 'x', 'x', 1, 3, 4)",  // /m/c.mp3 as bytes
                  "INSERT INTO music VALUES ('D:\\Archiv\\Etude.mp3', NULL, NULL, NULL, NULL, '1e1', 30.25)",
                  "INSERT INTO music VALUES (NULL, 't', 'x', 'x', 1, 1, 2)",
                  "INSERT INTO music VALUES ('', 't', 'x', 'x', 1, 1, 2)",
                  "INSERT INTO music VALUES (' \t', 't', 'x', 'x', 1, 1, 2)",
                  "INSERT INTO music VALUES ('n.mp3', 't', 'x', 'x', 1, NULL, 2)",
                  "INSERT INTO music VALUES ('n.mp3', 't', 'x', 'x', 1, 1, X'3132')",
                  "INSERT INTO music VALUES ('n.mp3', 't', 'x', 'x', 1, 'zwölf', 2)",
                  "INSERT INTO music VALUES ('n.mp3', 't', 'x', 'x', 1, '1.234,5', 2)"});
    const QString output = saveAs("out.json");

    const std::optional<DravikDbConversionResult> result = converter.convertDravikDbToLoopJson();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->outputPath, output);
    EXPECT_EQ(result->converted, 6);
    EXPECT_EQ(result->skipped, 7);
    test::expectEntries(readWritten("out.json"), {
                                                     {"fs:1:Etude.mp3", 12.5, 20.0},
                                                     {"fs:1:b.mp3", 12.5, -1.0},
                                                     {"fs:1:42", 0.0, 1.5},
                                                     {"fs:1:12", 1.0, 2.0},
                                                     {"fs:1:c.mp3", 3.0, 4.0},
                                                     {"fs:1:Etude.mp3", 10.0, 30.25},
                                                 });
    expectDialogs({{Request::openFiles, "dravik.db wählen", {"db", "sqlite", "sqlite3"}, false, {}},
                   {Request::saveFile, "Loop-JSON speichern", {"json"}, false, "dravik_loop_db.json"}});
}

TEST_F(DravikConverterTest, ALoopPointThatIsNotFiniteSkipsOnlyItsRow)
{
    // SQLite reads 9e999 as infinity and can store it, but it turns a real NaN into NULL, so NaN
    // can only arrive as text.
    pickDatabase({kMusic7, "INSERT INTO music VALUES ('a.mp3', 't', 'x', 'x', 1, 9e999, 2)",
                  "INSERT INTO music VALUES ('b.mp3', 't', 'x', 'x', 1, 1, -9e999)",
                  "INSERT INTO music VALUES ('c.mp3', 't', 'x', 'x', 1, 'NaN', 2)",
                  "INSERT INTO music VALUES ('d.mp3', 't', 'x', 'x', 1, 1, 'Infinity')",
                  "INSERT INTO music VALUES ('e.mp3', 't', 'x', 'x', 1, 1, 2)"});
    saveAs("out.json");

    const std::optional<DravikDbConversionResult> result = converter.convertDravikDbToLoopJson();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->converted, 1);
    EXPECT_EQ(result->skipped, 4);
    test::expectEntries(readWritten("out.json"), {{"fs:1:e.mp3", 1.0, 2.0}});
}

TEST_F(DravikConverterTest, UsesColumnsOneSixAndSevenOfWiderTables)
{
    // Columns count by position, whatever their names. The REAL column converts 7 to 7.0 but keeps
    // '2,5' as text, because SQLite does not take a comma for a decimal point; the converter has
    // to parse it even in a numeric column.
    pickDatabase({"CREATE TABLE music(p TEXT, c2, c3, c4, c5, a REAL, b REAL, c8 TEXT, c9)",
                  "INSERT INTO music VALUES ('x.mp3', 9, 9, 9, 9, '2,5', 7, 'nein', 9)"});
    saveAs("out.json");

    ASSERT_TRUE(converter.convertDravikDbToLoopJson());
    test::expectEntries(readWritten("out.json"), {{"fs:1:x.mp3", 2.5, 7.0}});
}

TEST_F(DravikConverterTest, AnEmptyTableGivesAnEmptyLoopFile)
{
    pickDatabase({kMusic7});
    saveAs("out.json");

    const std::optional<DravikDbConversionResult> result = converter.convertDravikDbToLoopJson();

    // A table without rows is a valid result, unlike a missing table.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->converted, 0);
    EXPECT_EQ(result->skipped, 0);
    EXPECT_NE(test::readFile(dir / "out.json").find("\"count\": 0,\n  \"loops\": []"), std::string::npos);
}

TEST_F(DravikConverterTest, RejectedDatabasesShowTheirMessageAndLeaveNothingOpen)
{
    // The columns are checked whether or not the table has rows. The name has to match exactly, so
    // Music is refused although SQLite itself ignores case in table names, and a view called music
    // does not count as a table. The case without statements is a database with no tables at all.
    const struct {
        std::initializer_list<const char*> statements;
        const char* message;
    } cases[] = {
        {{"CREATE TABLE music(path, b, c, d, e, a)"},
         "format: Die Tabelle \"music\" hat nur 6 Spalten, benötigt werden mindestens 7."},
        {{"CREATE TABLE music(path, b, c, d, e)", "INSERT INTO music VALUES (1, 2, 3, 4, 5)"},
         "format: Die Tabelle \"music\" hat nur 5 Spalten, benötigt werden mindestens 7."},
        {{"CREATE TABLE Music(path, title, artist, album, length, a, b)"},
         "format: Die SQLite-Datei enthält keine Tabelle \"music\"."},
        {{"CREATE TABLE songs(path, title, artist, album, length, a, b)",
          "CREATE VIEW music AS SELECT * FROM songs"},
         "format: Die SQLite-Datei enthält keine Tabelle \"music\"."},
        {{}, "format: Die SQLite-Datei enthält keine Tabelle \"music\"."},
    };
    for (const auto& c : cases) {
        // Every case uses the same file name, so the previous database has to go first.
        fs::remove(dir / "dravik.db");
        // Taken before the database is built, so a connection left open by either the helper or
        // the converter would show as a higher count below.
        const int openBefore = openFileDescriptors();
        pickDatabase(c.statements);
        EXPECT_EQ(failureMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(openFileDescriptors(), openBefore) << c.message;
    }
    EXPECT_TRUE(dialogs.scriptDone());
    EXPECT_EQ(dialogs.requests().back().kind, Request::openFiles);  // no save dialog
}

TEST_F(DravikConverterTest, AFileThatIsNotADatabaseShowsSqlitesMessage)
{
    const int openBefore = openFileDescriptors();
    pickFileWith("notes.db", "Pfad;Titel\nC:\\a.mp3;x\n");
    // This text is SQLite's own and stays English, while the format messages above are German.
    EXPECT_EQ(failureMessage(), "sqlite: file is not a database");
    EXPECT_EQ(openFileDescriptors(), openBefore);
}

TEST_F(DravikConverterTest, AVanishedFileIsNeverCreated)
{
    // A plain sqlite3_open would create the missing file and then find an empty database, so both
    // the message and the absent file matter here.
    const fs::path path = dir / "weg.db";
    dialogs.answer(q(path));
    EXPECT_EQ(failureMessage(), "sqlite: unable to open database file");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DravikConverterTest, ALeftoverWriteAheadLogIsReadButNotFoldedIntoTheFile)
{
    const fs::path path = dir / "dravik.db";
    makeDatabase(path, {"PRAGMA journal_mode=WAL", kMusic7, "INSERT INTO music VALUES ('w.mp3', 't', 'x', 'x', 1, 1, 2)"},
                 true);
    // Without the log the rest would prove nothing. These few pages are too little to trigger an
    // automatic checkpoint, so the table and its row exist only in the log, and a reader that
    // ignored it would find no music table.
    ASSERT_TRUE(fs::exists(dir / "dravik.db-wal"));
    const std::string fileBefore = test::readFile(path);
    const std::string logBefore = test::readFile(dir / "dravik.db-wal");
    dialogs.answer(q(path));
    saveAs("out.json");

    ASSERT_TRUE(converter.convertDravikDbToLoopJson());

    test::expectEntries(readWritten("out.json"), {{"fs:1:w.mp3", 1.0, 2.0}});
    // Closing an ordinary connection could fold the log into the file and delete it. Comparing
    // both byte for byte shows that the conversion left the user's data as it found it.
    EXPECT_EQ(test::readFile(path), fileBefore);
    EXPECT_EQ(test::readFile(dir / "dravik.db-wal"), logBefore);
}

TEST_F(DravikConverterTest, CancellingEitherDialogWritesNothing)
{
    dialogs.cancel();
    EXPECT_FALSE(converter.convertDravikDbToLoopJson());

    pickDatabase({kMusic7, "INSERT INTO music VALUES ('a.mp3', 't', 'x', 'x', 1, 1, 2)"});
    dialogs.cancel();
    EXPECT_FALSE(converter.convertDravikDbToLoopJson());

    // The first run stops after one dialog, the second after two.
    EXPECT_EQ(dialogs.requests().size(), 3u);
    // Only dravik.db remains: no output and no side file of SQLite's.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace orvanta
