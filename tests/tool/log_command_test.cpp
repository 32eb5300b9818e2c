/*
 * Runs the tool's log command over folders of practice records and checks the text, the error text
 * and the exit status it gives. practise writes sessions through the storage and log services and
 * closes the store again; runLog then reads the same folder through the command. The tests work
 * below a temporary folder held by the fixture.
 */
#include "services/practice_log_service.h"
#include "services/storage_service.h"
#include "temp_dir.h"
#include "tool_run.h"

#include "argument_dialogs.h"

#include <tarnel/tarnel.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta::tool {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

ToolRun runLog(const fs::path& folder)
{
    return run({"log", q(folder)});
}

class LogCommandTest : public testing::Test {
protected:
    // The player's boxes, with practice recorded the way the player records it.
    void practise(const std::vector<std::tuple<int, const char*, int>>& sessions)
    {
        // Store and storage end with this function, so the folder is released before a test runs
        // the command; a folder still held open makes it fail with status 1.
        tarnel::TarnelImpl store;
        StorageService storage(store);
        storage.initialize(q(boxes()));
        ArgumentDialogs noDialogs({}, {});
        for (const auto& [daysAgo, trackKey, spent] : sessions) {
            const QDateTime at(QDate::currentDate().addDays(-daysAgo), QTime(12, 0));
            // The service takes its time from the clock it is given, so each session gets a
            // service of its own, fixed at noon of its day.
            PracticeLogService(storage, noDialogs, [at] { return at; }).recordPractice(trackKey, seconds(spent));
        }
    }

    fs::path boxes() const { return dir / "boxes"; }

    test::TempDir dir;
};

TEST_F(LogCommandTest, PrintsTheTotalsThenEachPieceMostPractisedFirst)
{
    // Eight days back is always in an earlier week; today always in this one.
    practise({{0, "fs:1:Etude.mp3", 1500},
              {0, "file:2:Etude.mp3:10:20", 300},
              {8, "fs:1:Walzer.flac", 7200},
              {8, "fs:1:Etude.mp3", 45},
              {400, "fs:3:Blues: in F.mp3", 90}});
    const ToolRun run = runLog(boxes());
    EXPECT_EQ(run.status, 0) << run.err;
    // This week is 1500 + 300 = 1800 s, and everything together is 9135 s, shown as 2 h 32 min.
    // Etude.mp3 adds up both of its keys to 1845 s, which is 30.75 min and rounds to 31.
    EXPECT_EQ(run.out, "Heute: 30 min\n"
                       "Diese Woche: 30 min\n"
                       "Gesamt: 2 h 32 min\n"
                       "Walzer.flac: diese Woche 0 s, gesamt 2 h 00 min\n"
                       "Etude.mp3: diese Woche 30 min, gesamt 31 min\n"
                       "Blues: in F.mp3: diese Woche 0 s, gesamt 2 min\n");
}

TEST_F(LogCommandTest, AFolderWithoutPracticeGetsZeroTotalsAndNoNewFile)
{
    // Sets the folder up without a session; a folder with nothing in it would be refused instead
    // of giving zeros.
    practise({});
    const ToolRun run = runLog(boxes());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Heute: 0 s\nDiese Woche: 0 s\nGesamt: 0 s\n");
    EXPECT_FALSE(fs::exists(boxes() / "practicelog.tarnel"));
}

TEST_F(LogCommandTest, RefusesWhatTheOtherCommandsRefuse)
{
    practise({{0, "fs:1:Etude.mp3", 60}});
    fs::create_directory(dir / "typo");
    const ToolRun typo = runLog(dir / "typo");
    EXPECT_EQ(typo.status, 1);
    EXPECT_NE(typo.err.find("holds no box file"), std::string::npos) << typo.err;
    EXPECT_TRUE(fs::is_empty(dir / "typo"));

    tarnel::TarnelImpl player;
    StorageService open(player);
    open.initialize(q(boxes()));
    // The storage above stays open during this run, which is what makes the command fail.
    const ToolRun held = runLog(boxes());
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(held.out, "");

    const ToolRun misused = run({"log"});
    EXPECT_EQ(misused.status, 2);
    EXPECT_EQ(misused.err, "usage: orvanta-tool log BOXDIR\n");
}

}  // namespace
}  // namespace orvanta::tool
