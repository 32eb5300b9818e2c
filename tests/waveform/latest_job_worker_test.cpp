/*
 * Checks how a LatestJobWorker starts, replaces, cancels and outlives its jobs. The jobs mostly
 * come from Journal, which notes when each starts and stops, so a test compares the noted events
 * with the expected order. Jobs run apart from the test, which therefore polls with eventually
 * before it looks at a result.
 */
#include "services/waveform/latest_job_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Polls a condition for up to ten seconds.
template <typename Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Jobs that run until they are told to stop, and record what happened to them.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> events;
    std::atomic<int> running{0};
    // While set, a stopped job does not return yet.
    std::atomic<bool> holdOn{false};

    // The job keeps a pointer to this journal, so a journal must be declared before the worker and
    // be destroyed after it.
    LatestJobWorker::Job untilStopped(std::string name)
    {
        return [this, name](std::stop_token stop) {
            note(name + " started");
            ++running;
            // A stop request alone does not end the loop while holdOn is set, which keeps a
            // stopped job in place for as long as a test needs.
            while (!stop.stop_requested() || holdOn)
                std::this_thread::sleep_for(100us);
            // The count falls before the note is written, so a count of 0 alone does not prove
            // that the stop is in the journal.
            --running;
            note(name + " stopped");
        };
    }
    void note(const std::string& event)
    {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> seen()
    {
        const std::lock_guard lock(mutex);
        return events;
    }
};

TEST(LatestJobWorker, ANewJobStopsTheRunningOneAndReplacesTheWaitingOne)
{
    Journal journal;
    LatestJobWorker worker;
    EXPECT_TRUE(worker.idle());
    journal.holdOn = true;
    worker.post(journal.untilStopped("first"));
    ASSERT_TRUE(eventually([&] { return journal.running == 1; }));
    // Two posts while the first is still finishing: the third replaces the second.
    worker.post(journal.untilStopped("second"));
    worker.post(journal.untilStopped("third"));
    journal.holdOn = false;
    // The second job would add events of its own if it ever ran, so exactly three events show that
    // it was dropped.
    ASSERT_TRUE(eventually([&] { return journal.seen().size() == 3; }));
    EXPECT_EQ(journal.seen(), (std::vector<std::string>{"first started", "first stopped", "third started"}));
    EXPECT_FALSE(worker.idle());

    worker.cancel();
    ASSERT_TRUE(eventually([&] { return worker.idle(); }));
    EXPECT_EQ(journal.running, 0) << "no job is left running";
    EXPECT_EQ(journal.seen().back(), "third stopped");
}

TEST(LatestJobWorker, GoingAwayStopsTheRunningJobAndWaitsForIt)
{
    Journal journal;
    {
        LatestJobWorker worker;
        worker.post(journal.untilStopped("only"));
        ASSERT_TRUE(eventually([&] { return journal.running == 1; }));
    }
    EXPECT_EQ(journal.running, 0);
    EXPECT_EQ(journal.seen(), (std::vector<std::string>{"only started", "only stopped"}));
}

TEST(LatestJobWorker, AFailingJobIsReportedAndTheNextOneRuns)
{
    LatestJobWorker worker;
    // Capturing begins before the post because the job may fail at once.
    testing::internal::CaptureStderr();
    worker.post([](std::stop_token) { throw std::runtime_error("broken file"); });
    ASSERT_TRUE(eventually([&] { return worker.idle(); }));
    std::atomic<bool> ran{false};
    worker.post([&](std::stop_token) { ran = true; });
    ASSERT_TRUE(eventually([&] { return ran.load(); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unhandled exception: broken file\n");
}

}  // namespace
}  // namespace orvanta
