// The time practised, as the controller hands it to the practice log: what reaches the
// box file at pause, stop, track change, exit and once a minute while playing.
#include "controller_fixture.h"

#include "services/practice_log_box.h"

#include <filesystem>
#include <map>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

using Recorded = std::map<std::pair<QString, QString>, double>;  // (day, track key) -> seconds

class PracticeTimeTest : public ControllerTest {
public:
    // What a crash right now would leave: the box file as it is on disk, read by a
    // store of its own.
    Recorded onDisk()
    {
        const fs::path file = dir / "documents" / "practicelog.tarnel";
        if (!fs::exists(file))
            return {};
        TempDir copy;
        fs::copy_file(file, copy / "practicelog.tarnel");
        tarnel::TarnelImpl store;
        store.init(copy.path().string());
        Recorded recorded;
        PracticeLogBox(store.openBox("practicelog")).forEachEntry([&](QDate day, const std::string& key, double seconds) {
            recorded[{day.toString(Qt::ISODate), QString::fromStdString(key)}] += seconds;
        });
        return recorded;
    }

    double onDisk(const QString& day, const QString& trackKey)
    {
        const Recorded recorded = onDisk();
        const auto found = recorded.find({day, trackKey});
        return found == recorded.end() ? 0.0 : found->second;
    }

    // Two tracks in slot 1, the first one loaded.
    void loadTwoTracks()
    {
        fillFolderSlot(1, {"etude.mp3", "walzer.flac"});
        controller->selectTrack(0, 1);
        flush();
    }

    const QString today = QStringLiteral("2026-03-10");
    const QString etude = QStringLiteral("fs:1:etude.mp3");
    const QString walzer = QStringLiteral("fs:1:walzer.flac");
};

TEST_F(PracticeTimeTest, PlayingTimeReachesTheLogAtPauseStopTrackChangeAndExit)
{
    loadTwoTracks();
    playing();
    time->advance(seconds(3));
    controller->pause();
    flush();
    EXPECT_DOUBLE_EQ(onDisk(today, etude), 3.0) << "pause";

    time->advance(seconds(5));  // paused: not practice
    playing();
    time->advance(seconds(2));
    controller->stop();
    flush();
    EXPECT_DOUBLE_EQ(onDisk(today, etude), 5.0) << "stop";

    playing();
    time->advance(seconds(7));
    controller->selectTrack(1, 1);
    flush();
    EXPECT_DOUBLE_EQ(onDisk(today, etude), 12.0) << "track change: the time belongs to the outgoing track";
    EXPECT_DOUBLE_EQ(onDisk(today, walzer), 0.0);

    playing();
    time->advance(seconds(4));
    controller->dispose();
    EXPECT_DOUBLE_EQ(onDisk(today, walzer), 4.0) << "exit";
    EXPECT_DOUBLE_EQ(onDisk(today, etude), 12.0);
}

TEST_F(PracticeTimeTest, TheEndOfTheTrackAndLoopJumpsCountAsTheStopwatchDoes)
{
    loadOneTrack();
    controller->updateLoop(10.0, 20.0, true);
    playing();
    time->advance(seconds(1));
    audio->reportPosition(seconds(20));  // a loop jump: playing goes on
    flush();
    time->advance(seconds(2));
    audio->finish(seconds(185));
    flush();
    EXPECT_DOUBLE_EQ(onDisk(today, QStringLiteral("fs:1:song.mp3")), 3.0);
    time->advance(seconds(90));  // the track stands at its end
    controller->stop();
    flush();
    EXPECT_DOUBLE_EQ(onDisk(today, QStringLiteral("fs:1:song.mp3")), 3.0);
}

TEST_F(PracticeTimeTest, ACrashLosesAtMostTheLastMinute)
{
    loadOneTrack();
    playing();
    const QString song = QStringLiteral("fs:1:song.mp3");
    milliseconds played{0};
    // Crash moments across several minutes, also just before and after a minute's write.
    for (const milliseconds step : {milliseconds(30'000), milliseconds(29'800), milliseconds(400),
                                    milliseconds(59'000), milliseconds(61'000), milliseconds(300'000)}) {
        time->advance(step);
        played += step;
        const double recorded = onDisk(today, song);
        const double playedSeconds = static_cast<double>(played.count()) / 1000.0;
        EXPECT_LE(recorded, playedSeconds) << "after " << playedSeconds << " s";
        EXPECT_GE(recorded, playedSeconds - 60.0) << "after " << playedSeconds << " s";
    }
}

TEST_F(PracticeTimeTest, WhilePlayingTheLogIsWrittenOnceAMinute)
{
    loadOneTrack();
    playing();
    const fs::path file = dir / "documents" / "practicelog.tarnel";
    std::vector<std::uintmax_t> sizes;
    for (int second = 1; second <= 300; ++second) {
        time->advance(seconds(1));
        const std::uintmax_t size = fs::exists(file) ? fs::file_size(file) : 0;
        if (sizes.empty() || sizes.back() != size)
            sizes.push_back(size);
    }
    // No file at first, then one more record after each of the five minutes.
    EXPECT_EQ(sizes.size(), 6u);
    EXPECT_DOUBLE_EQ(onDisk(today, QStringLiteral("fs:1:song.mp3")), 300.0);
}

TEST_F(PracticeTimeTest, ADayBoundaryDuringPlaybackSplitsTheTime)
{
    wallStart = QDateTime(QDate(2026, 3, 10), QTime(23, 58, 30));
    loadOneTrack();
    playing();
    time->advance(seconds(180));  // 23:58:30 to 00:01:30, with writes each minute
    controller->pause();
    flush();
    const QString song = QStringLiteral("fs:1:song.mp3");
    EXPECT_DOUBLE_EQ(onDisk(QStringLiteral("2026-03-10"), song), 90.0);
    EXPECT_DOUBLE_EQ(onDisk(QStringLiteral("2026-03-11"), song), 90.0);
}

TEST_F(PracticeTimeTest, NothingPlayedWritesNoLogAndOpensNoBox)
{
    loadTwoTracks();
    controller->selectTrack(1, 1);
    controller->stop();
    flush();
    time->advance(seconds(120));
    controller->dispose();
    EXPECT_FALSE(fs::exists(dir / "documents" / "practicelog.tarnel"));
}

TEST_F(PracticeTimeTest, TheHistoryIncludesTheTimeCountedSoFar)
{
    loadOneTrack();
    playing();
    time->advance(seconds(42));
    const PracticeHistory history = controller->practiceHistory();
    ASSERT_EQ(history.days().size(), 1u);
    EXPECT_EQ(history.today(), QDate(2026, 3, 10));
    EXPECT_EQ(history.pieces(), QStringList{QStringLiteral("song.mp3")});
    EXPECT_DOUBLE_EQ(history.totals().today, 42.0);
    time->advance(seconds(18));
    controller->pause();
    flush();
    EXPECT_DOUBLE_EQ(onDisk(today, QStringLiteral("fs:1:song.mp3")), 60.0) << "nothing counted twice";
}

}  // namespace
}  // namespace orvanta::test
