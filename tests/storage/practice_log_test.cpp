// The practice log below the controller: its box, the split at midnight, the pieces,
// and the CSV export.
#include "reopened_storage_test.h"
#include "scripted_dialogs.h"

#include "services/practice_log_csv.h"
#include "services/practice_log_service.h"

#include <tarnel/tarnel.h>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Six hours from the nearest midnight, so the short spans recorded at this time fall on 2026-03-10
// alone.
const QDateTime kEvening(QDate(2026, 3, 10), QTime(18, 0));

// Adds up the pieces of each day under its ISO date, for tests that care about how time falls on
// days and not about which piece it belongs to.
std::map<QString, double> byDay(const PracticeHistory& history)
{
    std::map<QString, double> days;
    for (const PracticeDay& day : history.days())
        days[day.date.toString(Qt::ISODate)] = day.totalSeconds();
    return days;
}

// A storage over its own engine and file system, and the practice log on it with a
// clock the test sets.
class PracticeLogTest : public ReopenedStorageTest {
protected:
    // The log is built on *storage, so reopen() must drop it before it destroys that storage.
    void dropServices() override { log.reset(); }
    void makeServices() override
    {
        // The clock reads the member each time it is called, so a test moves time by assigning to
        // now, also after the service has been built.
        log = std::make_unique<PracticeLogService>(*storage, dialogs, [this] { return now; });
    }

    fs::path logFile() const { return folder() / "practicelog.tarnel"; }

    test::ScriptedDialogs dialogs;
    // Not reset by reopen(): a restart in the middle of a test happens at the time the test set
    // last.
    QDateTime now = kEvening;
    // Declared last, so it is destroyed before the dialogs it refers to; the storage in the base
    // class outlives both.
    std::unique_ptr<PracticeLogService> log;
};

TEST_F(PracticeLogTest, TheBoxOpensOnFirstUseAndKeepsOneMapOfSecondsPerDay)
{
    EXPECT_FALSE(fs::exists(logFile())) << "opening the storage leaves the practice log closed";
    log->recordPractice("fs:1:Etude.mp3", seconds(90));
    EXPECT_TRUE(fs::exists(logFile()));
    log->recordPractice("file:2:Walzer.flac:2048:1700000000000", milliseconds(2500));
    // Same key and same day as the first call, so its 30 seconds are added to the 90 and the entry
    // keeps its first place.
    log->recordPractice("fs:1:Etude.mp3", seconds(30));

    reopen();
    // The engine is new after reopen(), so the box is opened again and the record comes from the
    // file, not from memory.
    const tarnel::Value* record = store->openBox("practicelog").get("2026-03-10");
    ASSERT_NE(record, nullptr);
    const tarnel::ValueMap expected{{"fs:1:Etude.mp3", 120.0}, {"file:2:Walzer.flac:2048:1700000000000", 2.5}};
    EXPECT_EQ(*record, tarnel::Value(expected)) << "seconds as doubles, also when whole, in first-practised order";
    EXPECT_EQ(store->box("practicelog").length(), 1u);
}

TEST_F(PracticeLogTest, ASpanIsSplitAtEachMidnightItReachesBackOver)
{
    const QTimeZone berlin("Europe/Berlin");
    // A machine without this zone in its time zone data stops here instead of failing with
    // misleading day totals.
    ASSERT_TRUE(berlin.isValid());
    struct Case {
        const char* what;
        QDateTime end;
        microseconds span;
        std::map<QString, double> expected;
    };
    // The split works backwards from the end. For 50.5 seconds ending at 00:00:20, 20 belong to
    // the 11th and the other 30.5 to the 10th. The 26 hours ending at 01:00 give 1 hour, a full
    // day of 24 and 1 hour more. A span that ends exactly at midnight leaves no entry of zero
    // seconds for the new day.
    const Case cases[] = {
        {"within one day", QDateTime(QDate(2026, 3, 10), QTime(0, 1)), seconds(60), {{"2026-03-10", 60.0}}},
        {"over midnight", QDateTime(QDate(2026, 3, 11), QTime(0, 0, 20)), milliseconds(50'500),
         {{"2026-03-10", 30.5}, {"2026-03-11", 20.0}}},
        {"ending at midnight", QDateTime(QDate(2026, 3, 11), QTime(0, 0)), seconds(45), {{"2026-03-10", 45.0}}},
        {"over two midnights", QDateTime(QDate(2026, 3, 12), QTime(1, 0)), std::chrono::hours(26),
         {{"2026-03-10", 3600.0}, {"2026-03-11", 86400.0}, {"2026-03-12", 3600.0}}},
        // The night the clocks go forward: 00:00 to 04:00 local is three real hours.
        {"a short night", QDateTime(QDate(2026, 3, 29), QTime(4, 0), berlin), std::chrono::hours(4),
         {{"2026-03-28", 3600.0}, {"2026-03-29", 10800.0}}},
    };
    for (const Case& c : cases) {
        // The folder stays the same across a restart, so the previous case's days are still there
        // and have to be cleared below.
        reopen();
        // Called for its effect alone: it opens the box, which the next line then fetches from the
        // engine with box() and not openBox().
        storage->practiceLog();
        store->box("practicelog").clear();
        now = c.end;
        log->recordPractice("fs:1:a.mp3", c.span);
        EXPECT_EQ(byDay(log->history()), c.expected) << c.what;
    }
}

TEST_F(PracticeLogTest, AFailedWriteRecordsNoPartOfTheSpan)
{
    log->recordPractice("fs:1:a.mp3", seconds(10));
    // The 60 seconds that end at 00:00:30 fall half on the 10th and half on the 11th. After the
    // failed write neither half may show, so the 10th stays at 10.0 and does not become 40.0.
    now = QDateTime(QDate(2026, 3, 11), QTime(0, 0, 30));
    files->failWrite(1);
    EXPECT_ANY_THROW(log->recordPractice("fs:1:a.mp3", seconds(60)));
    EXPECT_EQ(byDay(log->history()), (std::map<QString, double>{{"2026-03-10", 10.0}}));
    // The first check reads the running service, this one what reached the disk; a half-recorded
    // span could show in either.
    reopen();
    EXPECT_EQ(byDay(log->history()), (std::map<QString, double>{{"2026-03-10", 10.0}}));
}

TEST_F(PracticeLogTest, PiecesAreTheFileNamesOfTheTrackKeys)
{
    // The slot number, and in file keys also the size and the time, do not tell pieces apart. The
    // three song.mp3 keys of this day therefore add up to 60 + 30 + 10 = 100 seconds.
    log->recordPractice("fs:1:song.mp3", seconds(60));
    log->recordPractice("fs:3:other.mp3", seconds(5));
    log->recordPractice("file:2:song.mp3:100:1700000000000", seconds(30));
    log->recordPractice("file:2:song.mp3:100:1800000000000", seconds(10));  // re-dated
    now = now.addDays(1);
    // Another slot on another day, yet still the same piece, so the list of pieces does not grow.
    log->recordPractice("fs:2:song.mp3", seconds(7));

    const PracticeHistory history = log->history();
    EXPECT_EQ(history.pieces(), (QStringList{"song.mp3", "other.mp3"}));
    ASSERT_EQ(history.days().size(), 2u);
    ASSERT_EQ(history.days()[0].pieces.size(), 2u);
    // A day refers to its piece by index into history.pieces(), here song.mp3; the names are held
    // once for the whole history.
    EXPECT_EQ(history.days()[0].pieces[0].piece, 0);
    EXPECT_DOUBLE_EQ(history.days()[0].pieces[0].seconds, 100.0);
    EXPECT_DOUBLE_EQ(history.days()[0].pieces[1].seconds, 5.0);
    EXPECT_DOUBLE_EQ(history.days()[1].pieces[0].seconds, 7.0);
    // Follows the clock given to the service, not the machine's date.
    EXPECT_EQ(history.today(), QDate(2026, 3, 11));
}

TEST_F(PracticeLogTest, WhatOtherSoftwareWroteCountsAsNoPracticeAndStays)
{
    tarnel::BoxImpl& box = store->openBox("practicelog");
    box.put("Notizen", "kein Tag");
    box.put("2026-03-01", "keine Karte");
    // Without the padding zeros this key is not taken for a day, so its 9 seconds do not turn up
    // under 2026-03-02.
    box.put("2026-3-2", tarnel::ValueMap{{"fs:1:a.mp3", 9.0}});
    // Of these four entries only the integer 7 counts. The text, the negative number and the entry
    // whose key is not a text are passed over.
    box.put("2026-03-02", tarnel::ValueMap{{"fs:1:a.mp3", "x"},
                                           {"fs:1:b.mp3", -5.0},
                                           {"fs:1:c.mp3", std::int64_t{7}},
                                           {std::int64_t{5}, 3.0}});
    const PracticeHistory history = log->history();
    EXPECT_EQ(history.pieces(), QStringList{"c.mp3"});
    EXPECT_EQ(byDay(history), (std::map<QString, double>{{"2026-03-02", 7.0}}));

    now = QDateTime(QDate(2026, 3, 2), QTime(12, 0));
    // The unusable "x" under this key counts as nothing, so the new value is 4.0. It takes the
    // place of the old one, and the other three entries stay in the record.
    log->recordPractice("fs:1:a.mp3", seconds(4));
    const tarnel::ValueMap* day = box.get("2026-03-02")->get<tarnel::ValueMap>();
    ASSERT_NE(day, nullptr);
    EXPECT_EQ((*day)[0], (std::pair<tarnel::Value, tarnel::Value>{"fs:1:a.mp3", 4.0}));
    EXPECT_EQ(day->size(), 4u);
    EXPECT_EQ(*box.get("Notizen"), tarnel::Value("kein Tag"));
}

TEST(PracticeLogCsv, OneRowPerDayAndPieceInWholeSeconds)
{
    struct Case {
        const char* what;
        QStringList pieces;
        std::vector<PracticeDay> days;
        std::string expected;
        int rows;
    };
    const QDate first(2026, 3, 9);
    // Seconds are rounded per piece: 59.5 becomes 60 and 120.4 becomes 120. The 0.4 rounds to 0
    // and gets no row, which is why four entries make three rows. Within a day the names decide
    // the order, not the indices. A name with a semicolon or a quote is put in quotes, and each
    // quote inside it is doubled.
    const Case cases[] = {
        {"empty", {}, {}, "Datum;Datei;Sekunden\n", 0},
        {"days ascending, pieces by name, rounded",
         {"Walzer.flac", "Etude.mp3"},
         {{first, {{0, 59.5}, {1, 120.4}}}, {first.addDays(1), {{1, 0.4}, {0, 3600.0}}}},
         "Datum;Datei;Sekunden\n2026-03-09;Etude.mp3;120\n2026-03-09;Walzer.flac;60\n"
         "2026-03-10;Walzer.flac;3600\n",
         3},
        {"names a spreadsheet would split are quoted",
         {"Lied; zweite Fassung.mp3", "\"Air\" (Bach).mp3", "Über den Wolken.ogg"},
         {{first, {{0, 10.0}, {1, 20.0}, {2, 30.0}}}},
         "Datum;Datei;Sekunden\n2026-03-09;\"\"\"Air\"\" (Bach).mp3\";20\n"
         "2026-03-09;\"Lied; zweite Fassung.mp3\";10\n2026-03-09;Über den Wolken.ogg;30\n",
         3},
    };
    for (const Case& c : cases) {
        const PracticeCsv csv = practiceLogCsv(PracticeHistory(c.pieces, c.days, first));
        EXPECT_EQ(csv.text, c.expected) << c.what;
        EXPECT_EQ(csv.rows, c.rows) << c.what;
    }
}

// A CSV line split at the separator, quoted fields unquoted.
QStringList csvFields(const QString& line)
{
    // Starts with one empty field, so fields.last() is valid from the first character on.
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Has to come before the plain quote check, which would toggle twice on a doubled quote
        // and lose it. For """Air"".flac" the first quote opens the field, each pair gives one
        // quote, and the last one closes it, leaving "Air".flac with its quotes.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.last() += c;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            fields.append(QString());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

TEST_F(PracticeLogTest, TheExportedCsvReadsBackAsTheLog)
{
    // The names bring in a separator, quotes and a letter outside ASCII, so both the quoting and
    // the encoding have to survive the round trip.
    const QStringList keys{"fs:1:Étude; Nr. 3.mp3", "file:2:\"Air\".flac:10:20", "fs:3:Blues in F.mp3"};
    for (int day = 0; day < 20; ++day) {
        now = kEvening.addDays(day);
        for (int k = 0; k < keys.size(); ++k) {
            // Leaves out one of the three keys each day, a different one from day to day, so every
            // day has two pieces. The 250 ms per day add fractions that need rounding: the first
            // key on day 2 has 60.5 seconds.
            if ((day + k) % 3 != 0)
                log->recordPractice(keys[k], milliseconds(60'000 * (k + 1) + 250 * day));
        }
    }
    const fs::path target = dir / "export" / "log.csv";
    fs::create_directories(target.parent_path());
    // The answer is queued beforehand, because exportCsv() asks for the target file while it runs.
    dialogs.answer(QString::fromStdString(target.string()));
    const std::optional<PracticeExportResult> result = log->exportCsv();
    ASSERT_TRUE(result);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].kind, test::ScriptedDialogs::Request::saveFile);
    EXPECT_EQ(dialogs.requests()[0].extensions, QStringList{"csv"});

    const std::string bytes = test::readFile(target);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << "no byte order mark";
    EXPECT_EQ(bytes.find('\r'), std::string::npos) << "LF line ends";
    QStringList lines = QString::fromStdString(bytes).split('\n');
    // Splitting text that ends in a line break leaves an empty last element. Taking it off, and
    // then the header, leaves the data rows that result->rows counts.
    EXPECT_EQ(lines.takeLast(), QString()) << "the last line ends too";
    EXPECT_EQ(lines.takeFirst(), "Datum;Datei;Sekunden");
    EXPECT_EQ(lines.size(), result->rows);

    std::map<std::pair<QString, QString>, long long> fromCsv;
    QString previousDay;
    for (const QString& line : lines) {
        const QStringList fields = csvFields(line);
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        // ISO dates sort as text in the same order as the days they name, so comparing strings is
        // enough.
        EXPECT_GE(fields[0], previousDay) << "days ascending";
        previousDay = fields[0];
        fromCsv[{fields[0], fields[1]}] = fields[2].toLongLong();
    }
    // Built from the history in the same shape, date and name to whole seconds. Both sides are
    // sorted maps, so the order of rows plays no part in this comparison; the order of days is
    // checked in the loop above.
    std::map<std::pair<QString, QString>, long long> fromLog;
    const PracticeHistory history = log->history();
    for (const PracticeDay& day : history.days()) {
        for (const PieceTime& entry : day.pieces)
            fromLog[{day.date.toString(Qt::ISODate), history.pieces()[entry.piece]}] = std::llround(entry.seconds);
    }
    EXPECT_EQ(fromCsv, fromLog);
}

TEST_F(PracticeLogTest, ACancelledExportWritesNothing)
{
    // Gives the export something to write, so that the missing file is due to the cancelled dialog
    // and not to an empty log.
    log->recordPractice("fs:1:a.mp3", seconds(60));
    dialogs.cancel();
    EXPECT_FALSE(log->exportCsv());
    // Searches the whole temporary folder, since a cancelled dialog names no path to look at.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".csv") << entry.path();
}

}  // namespace
}  // namespace orvanta
