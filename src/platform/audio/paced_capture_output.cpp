/*
 * Renders fixed periods on a background thread against a steady clock and appends each one to a
 * growing buffer, which captured() copies out under a mutex. The renderer passed to start() must
 * outlive the thread, which ends in stop(), release() or the destructor.
 */
#include "platform/audio/paced_capture_output.h"

#include <chrono>

namespace orvanta {
namespace {

// What a device asks for per callback at 44.1 or 48 kHz.
constexpr int kPeriodFrames = 512;

}  // namespace

PacedCaptureOutput::~PacedCaptureOutput()
{
    stop();
}

void PacedCaptureOutput::start(AudioRenderer& renderer, const AudioFormat& format)
{
    stop();
    // The capture and frame count carry on across stop() and start() with the same renderer;
    // another renderer, or release() in between, resets both.
    if (renderer_ != &renderer) {
        pulled_.store(0, std::memory_order_release);
        const std::lock_guard lock(captureMutex_);
        captured_.clear();
    }
    renderer_ = &renderer;
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this, &renderer, format] { run(renderer, format); });
}

void PacedCaptureOutput::stop()
{
    running_.store(false, std::memory_order_release);
    if (thread_.joinable())
        thread_.join();
}

void PacedCaptureOutput::release()
{
    stop();
    renderer_ = nullptr;
}

std::vector<float> PacedCaptureOutput::captured() const
{
    const std::lock_guard lock(captureMutex_);
    return captured_;
}

void PacedCaptureOutput::run(AudioRenderer& renderer, AudioFormat format)
{
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(kPeriodFrames) / format.sampleRate));
    std::vector<float> buffer(static_cast<std::size_t>(kPeriodFrames * format.channels));
    auto due = std::chrono::steady_clock::now();
    while (running_.load(std::memory_order_acquire)) {
        renderer.render(buffer.data(), kPeriodFrames, Pacing::realTime);
        {
            const std::lock_guard lock(captureMutex_);
            captured_.insert(captured_.end(), buffer.begin(), buffer.end());
        }
        pulled_.fetch_add(kPeriodFrames, std::memory_order_acq_rel);
        // Advancing the previous deadline keeps render time from adding up as drift. After a late
        // render the sleep returns at once, so the loop catches up.
        due += period;
        std::this_thread::sleep_until(due);
    }
}

}  // namespace orvanta
