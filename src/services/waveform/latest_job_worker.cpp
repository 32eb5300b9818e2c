#include "services/waveform/latest_job_worker.h"

#include "utils/guard.h"

namespace orvanta {

LatestJobWorker::LatestJobWorker() : thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

LatestJobWorker::~LatestJobWorker()
{
    cancel();
    thread_.request_stop();
    thread_.join();
}

void LatestJobWorker::post(Job job)
{
    {
        const std::lock_guard lock(mutex_);
        running_.request_stop();
        waiting_ = std::move(job);
    }
    wake_.notify_one();
}

void LatestJobWorker::cancel()
{
    const std::lock_guard lock(mutex_);
    running_.request_stop();
    waiting_.reset();
}

bool LatestJobWorker::idle() const
{
    const std::lock_guard lock(mutex_);
    return !busy_ && !waiting_;
}

void LatestJobWorker::run(std::stop_token threadStop)
{
    // The thread's own stop reaches the running job through its token as well.
    const std::stop_callback stopJobs(threadStop, [this] {
        const std::lock_guard lock(mutex_);
        running_.request_stop();
    });
    while (true) {
        Job job;
        std::stop_token token;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            if (!wake_.wait(lock, threadStop, [this] { return waiting_.has_value(); }))
                return;
            job = std::move(*waiting_);
            waiting_.reset();
            running_ = std::stop_source();
            token = running_.get_token();
            busy_ = true;
        }
        // An escaping error would end the thread: it is reported, and the next job runs.
        guarded([&] { job(token); });
    }
}

}  // namespace orvanta
