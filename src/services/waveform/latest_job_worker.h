#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace orvanta {

// One background thread that runs the newest job it is given. Posting a job asks the
// running one to stop (through its stop token) and replaces any job still waiting, so
// at most one job runs and at most one waits. Jobs must check their token often and
// return soon after it asks them to stop.
//
// Posting and cancelling never wait for the thread. The destructor cancels and
// joins: it waits only as long as the running job takes to notice its token.
class LatestJobWorker {
public:
    using Job = std::function<void(std::stop_token)>;

    LatestJobWorker();
    ~LatestJobWorker();
    LatestJobWorker(const LatestJobWorker&) = delete;
    LatestJobWorker& operator=(const LatestJobWorker&) = delete;

    void post(Job job);
    // Stops the running job and drops the waiting one.
    void cancel();
    // No job runs or waits.
    bool idle() const;

private:
    void run(std::stop_token threadStop);

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Job> waiting_;
    std::stop_source running_;
    bool busy_ = false;
    std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace orvanta
