/*
 * Runs a WaveformService on real WAV files and checks the overviews and peaks it hands out, its
 * cache and how it drops old work. The fixture records each overview in the order of arrival, and
 * completeOverviewOf loads a file and waits for the complete one. Waiting goes through QTest,
 * which processes events meanwhile. Tests that look at the cache file first wait until the service
 * is idle. Calling makeService again stands for a new start of the program on the same cache
 * folder.
 */
#include "waveform_test_support.h"

#include "platform/file_facts.h"
#include "services/waveform/waveform_service.h"

#include "path_text.h"
#include "temp_dir.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// Frames per second in most files here, so 20 * kRate frames last 20 seconds.
constexpr int kRate = 8000;

// A service on a cache folder of its own, with every overview it hands out recorded.
class WaveformServiceTest : public testing::Test {
public:
    void SetUp() override { makeService(); }

    void makeService()
    {
        service = std::make_unique<WaveformService>(qstr(dir / "cache"));
        // Cleared after the assignment has destroyed the former service, so what that one handed
        // out is not counted for the new one.
        overviews.clear();
        service->setOnOverview([this](PeakSpanPtr span) { overviews.push_back(std::move(span)); });
    }

    // Loads the file and waits for its complete overview.
    PeakSpanPtr completeOverviewOf(const fs::path& path)
    {
        // Without this a complete overview from an earlier load would end the wait at once.
        overviews.clear();
        service->load(qstr(path));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !overviews.empty() && overviews.back()->complete(); }, 20'000));
        // After a timeout this is the newest incomplete overview, or null if none came; the
        // failure is already recorded by then.
        return overviews.empty() ? nullptr : overviews.back();
    }

    fs::path writeSignal(const std::string& name, const Signal& signal, std::int64_t frames, int channels = 1,
                         int rate = kRate)
    {
        const fs::path path = dir / name;
        writeWav(path, signal, frames, rate, channels);
        return path;
    }

    // Three million frames (12 MB) at a low rate: a long while for the overview, which
    // is far from done when the test goes on.
    fs::path writeLongFile()
    {
        // At 2000 frames a second this lasts 25 minutes.
        constexpr std::int64_t kLong = 3'000'000;
        return writeSignal("long.wav", ramp(kLong), kLong, 1, 2000);
    }

    // Declared first and so destroyed last: the folder stays until the service is gone.
    TempDir dir;
    std::unique_ptr<WaveformService> service;
    std::vector<PeakSpanPtr> overviews;
};

TEST_F(WaveformServiceTest, TheOverviewGrowsFromTheLeftAndEndsExact)
{
    constexpr std::int64_t kFrames = 300 * kRate;  // five minutes: long enough to be seen growing
    const Signal signal = ramp(kFrames);
    const fs::path path = writeSignal("ramp.wav", signal, kFrames);
    const PeakSpanPtr overview = completeOverviewOf(path);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->columnCount, WaveformService::kOverviewColumns);
    EXPECT_GE(overview->columnCount, 2000);
    EXPECT_EQ(overview->endFrame, kFrames);
    EXPECT_EQ(overview->sampleRate, kRate);
    EXPECT_EQ(overview->columns, expectedPeaks(signal, 0, kFrames, overview->columnCount));

    ASSERT_GE(overviews.size(), 2U) << "handed over while it grew";
    // Each overview is compared with the one before it: it must have more columns and begin with
    // the same ones.
    for (std::size_t i = 1; i < overviews.size(); ++i) {
        EXPECT_GT(overviews[i]->columns.size(), overviews[i - 1]->columns.size());
        const auto& earlier = overviews[i - 1]->columns;
        EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), overviews[i]->columns.begin()))
            << "columns once handed over never change";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->idle(); }));
}

TEST_F(WaveformServiceTest, AShortFileHasAColumnPerFrame)
{
    // 500 frames are fewer than the columns of a full overview, so the count falls to one column
    // per frame.
    const PeakSpanPtr overview = completeOverviewOf(writeSignal("short.wav", square(3), 500, 2));
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->columnCount, 500);
    EXPECT_EQ(overview->columns, expectedPeaks(square(3), 0, 500, 500));
}

TEST_F(WaveformServiceTest, TheCacheServesTheNextLoadWholeUntilTheFileChanges)
{
    const fs::path path = writeSignal("song.wav", square(40), 20 * kRate, 2);
    const PeakSpanPtr computed = completeOverviewOf(path);
    ASSERT_NE(computed, nullptr);
    // The complete overview can arrive before the work is over, so the cache file is looked for
    // only once the service is idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->idle(); }));
    EXPECT_TRUE(QFile::exists(service->cache().fileFor(qstr(path))));

    // The audio is spoilt but keeps its size and time: only the cache can answer now.
    const auto written = fs::last_write_time(path);
    const auto size = fs::file_size(path);
    // Shrinking to nothing and growing again leaves only zero bytes. The time is put back last,
    // because resizing changes it.
    fs::resize_file(path, 0);
    fs::resize_file(path, size);
    fs::last_write_time(path, written);
    makeService();
    const PeakSpanPtr cached = completeOverviewOf(path);
    ASSERT_NE(cached, nullptr);
    // A computed overview of a long enough file arrives in several steps, while one from the cache
    // comes as a single complete span.
    EXPECT_EQ(overviews.size(), 1U) << "whole at once";
    EXPECT_EQ(cached->columns, computed->columns);

    // Written anew with another signal: computed again, and cached again.
    writeSignal("song.wav", ramp(10 * kRate), 10 * kRate, 2);
    // A full second later than before, so the change shows even where file times are coarse.
    fs::last_write_time(path, written + std::chrono::seconds(1));
    const PeakSpanPtr changed = completeOverviewOf(path);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->columns, expectedPeaks(ramp(10 * kRate), 0, 10 * kRate, WaveformService::kOverviewColumns));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->idle(); }));
    makeService();
    const PeakSpanPtr again = completeOverviewOf(path);
    // The new service finds the second version in the cache, so the entry for the old one was
    // replaced.
    EXPECT_EQ(overviews.size(), 1U);
    EXPECT_EQ(again->columns, changed->columns);
}

TEST_F(WaveformServiceTest, ADamagedCacheFileIsNotTrustedButReplaced)
{
    const fs::path path = writeSignal("song.wav", ramp(5 * kRate), 5 * kRate);
    const PeakSpanPtr computed = completeOverviewOf(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->idle(); }));
    const QString cacheFile = service->cache().fileFor(qstr(path));
    {
        QFile file(cacheFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The columns take up most of the file, so its middle lies among them and the header stays
        // intact.
        file.seek(file.size() / 2);
        file.write("damage");
    }
    // A new service has nothing in memory and must turn to the damaged file.
    makeService();
    const PeakSpanPtr recomputed = completeOverviewOf(path);
    ASSERT_NE(recomputed, nullptr);
    EXPECT_EQ(recomputed->columns, computed->columns);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->idle(); }));
    // Asks the cache directly with the facts of the file as it is now, so the answer cannot come
    // from a new computation.
    EXPECT_NE(service->cache().load(qstr(path), *regularFileFacts(qstr(path))), nullptr) << "written anew";
}

TEST_F(WaveformServiceTest, ANewLoadStopsTheOlderAtOnceAndLeavesNoWorkBehind)
{
    const fs::path longFile = writeLongFile();
    const fs::path shortFile = writeSignal("short.wav", square(7), 2 * kRate);
    service->load(qstr(longFile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overviews.empty(); }, 20'000)) << "the long one started";
    // The long file must still be in work here, or the next load would have nothing to stop.
    ASSERT_FALSE(overviews.back()->complete());

    const PeakSpanPtr shortOverview = completeOverviewOf(shortFile);
    ASSERT_NE(shortOverview, nullptr);
    // The list was cleared just before the new load, so a late span of the long file would show by
    // its end of 3'000'000 frames instead of 16'000.
    for (const PeakSpanPtr& span : overviews)
        EXPECT_EQ(span->endFrame, 2 * kRate) << "nothing of the long file after the new load";
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->idle(); }, 5000)) << "no work left behind";
    // Processes events a little longer, to give a late delivery the chance to appear.
    QTest::qWait(50);
    EXPECT_EQ(overviews.back(), shortOverview) << "and nothing arrives later";
    EXPECT_FALSE(QFile::exists(service->cache().fileFor(qstr(longFile)))) << "a stopped overview is not cached";
}

TEST_F(WaveformServiceTest, GoingAwayInTheMiddleStopsAtOnce)
{
    const fs::path longFile = writeLongFile();
    service->load(qstr(longFile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overviews.empty(); }, 20'000));
    const auto before = std::chrono::steady_clock::now();
    // Destroys the service while the long overview is being computed. The two seconds leave room
    // for a slow machine.
    service.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

TEST_F(WaveformServiceTest, PeaksOfAStretchAreExactAndOnlyTheNewestRequestIsAnswered)
{
    constexpr std::int64_t kFrames = 30 * kRate;
    const Signal signal = ramp(kFrames);
    const fs::path path = writeSignal("song.wav", signal, kFrames, 2);
    // A request names no file and refers to the one loaded last, so the load comes first.
    completeOverviewOf(path);

    std::vector<std::pair<int, PeakSpanPtr>> answers;
    // Both requests are made without processing events in between, so the second replaces the
    // first before an answer can be delivered.
    service->requestPeaks(1.0, 2.0, 100, [&](PeakSpanPtr span) { answers.emplace_back(1, span); });
    service->requestPeaks(12.5, 12.75, 500, [&](PeakSpanPtr span) { answers.emplace_back(2, span); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10'000));
    QTest::qWait(50);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].first, 2);
    const PeakSpan& peaks = *answers[0].second;
    // 12.5 seconds at 8000 frames a second is frame 100'000 and 12.75 is frame 102'000, which
    // gives four frames to each of the 500 columns.
    EXPECT_EQ(peaks.startFrame, 100'000);
    EXPECT_EQ(peaks.endFrame, 102'000);
    EXPECT_EQ(peaks.columns, expectedPeaks(signal, 100'000, 102'000, 500));

    // More columns than frames, and a stretch reaching past the end.
    answers.clear();
    service->requestPeaks(29.99, 40.0, 1000, [&](PeakSpanPtr span) { answers.emplace_back(3, span); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10'000));
    EXPECT_EQ(answers[0].second->endFrame, kFrames);
    // From 29.99 seconds to the end at 30 there are 80 frames, so 80 columns are left of the 1000
    // asked for.
    EXPECT_EQ(answers[0].second->columnCount, 80);

    // A new load: an open request goes unanswered.
    answers.clear();
    service->requestPeaks(1.0, 2.0, 100, [&](PeakSpanPtr span) { answers.emplace_back(4, span); });
    // The new load follows without waiting for request 4, and its complete overview shows that the
    // service has moved on.
    completeOverviewOf(writeSignal("other.wav", silence, kRate));
    QTest::qWait(50);
    EXPECT_TRUE(answers.empty());
}

TEST_F(WaveformServiceTest, AFileWithoutAudioGetsNoPeaks)
{
    const fs::path path = dir.write("fake.mp3", "not really audio");
    service->load(qstr(path));
    // The request must stay without any answer, even an empty one, since the callback fails the
    // test whenever it is called.
    service->requestPeaks(0.0, 1.0, 10, [](PeakSpanPtr) { ADD_FAILURE() << "no peaks for it"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->idle(); }, 5000));
    QTest::qWait(20);
    EXPECT_TRUE(overviews.empty());
    // A path without a file must end the same way: the service becomes idle and hands out nothing.
    service->load(qstr(dir / "missing.wav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->idle(); }, 5000));
    EXPECT_TRUE(overviews.empty());
}

}  // namespace
}  // namespace orvanta::test
