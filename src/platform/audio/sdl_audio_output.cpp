/*
 * Plays a renderer through an SDL audio device and estimates how many frames have been heard.
 * start() opens the device when needed, hands over the renderer and unpauses; SDL's audio thread
 * then calls fill(), which renders a buffer and publishes the running total with the time.
 * playedFrames() takes from that total what the device probably still holds, and stop() freezes
 * the result until the next start().
 */
#include "platform/audio/sdl_audio_output.h"

#include "platform/audio/audio_component.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace orvanta {
namespace {

// About 20 ms per callback, as a power of two.
Uint16 bufferFramesFor(int sampleRate)
{
    // Doubles until a fiftieth of a second fits: 48000 Hz needs 960 frames, so 256, 512, 1024.
    Uint16 frames = 256;
    while (frames < sampleRate / 50)
        frames = static_cast<Uint16>(frames * 2);
    return frames;
}

std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

class SdlAudioOutput::Impl {
public:
    ~Impl() { close(); }

    void start(AudioRenderer& renderer, const AudioFormat& format)
    {
        // An open device keeps its format, so another format needs a new device; the same format
        // resumes the paused one.
        if (device_ != 0 && format != format_)
            close();
        if (device_ == 0)
            open(format);
        // Stored before unpausing, so the first callback already finds the renderer.
        renderer_.store(&renderer, std::memory_order_release);
        SDL_PauseAudioDevice(device_, 0);
        running_ = true;
    }

    void stop()
    {
        if (!running_)
            return;
        // Returns once a callback in flight has finished.
        SDL_PauseAudioDevice(device_, 1);
        // Taken while running_ is still true, since playedFrames() would otherwise return the old
        // held_.
        held_ = playedFrames();
        running_ = false;
    }

    void release()
    {
        // Pausing first ends the callbacks, so the renderer may go afterwards and publish() has no
        // second writer.
        stop();
        renderer_.store(nullptr, std::memory_order_release);
        publish(0, nowNanoseconds());
        held_ = 0;
    }

    std::int64_t playedFrames() const
    {
        if (!running_)
            return held_;
        std::int64_t pulled = 0;
        std::int64_t at = 0;
        read(pulled, at);
        const double elapsed = static_cast<double>(nowNanoseconds() - at) * 1e-9 * format_.sampleRate;
        // The last buffer is taken to drain in real time: with 4096 pulled, a 1024-frame buffer
        // and 10 ms gone at 48000 Hz, 544 are still held and 3552 heard. The lower bound held_
        // keeps the position from falling behind the one shown during the pause.
        const auto stillHeld = std::max<std::int64_t>(bufferFrames_ - static_cast<std::int64_t>(elapsed), 0);
        return std::max<std::int64_t>(pulled - stillHeld, held_);
    }

private:
    static void SDLCALL fill(void* userdata, Uint8* stream, int bytes)
    {
        static_cast<Impl*>(userdata)->fill(reinterpret_cast<float*>(stream), bytes);
    }

    void fill(float* stream, int bytes) noexcept
    {
        const int frames = bytes / static_cast<int>(sizeof(float)) / format_.channels;
        AudioRenderer* renderer = renderer_.load(std::memory_order_acquire);
        if (renderer != nullptr)
            renderer->render(stream, frames, Pacing::realTime);
        else
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
        std::int64_t pulled = 0;
        std::int64_t at = 0;
        read(pulled, at);
        publish(pulled + frames, nowNanoseconds());
    }

    // The callback writes the pair (frames pulled, when) under a sequence
    // number, so a reader never mixes two callbacks and nobody waits.
    void publish(std::int64_t pulled, std::int64_t at) noexcept
    {
        const std::uint64_t sequence = sequence_.load(std::memory_order_relaxed);
        // An odd number marks a write in progress: 4 becomes 5, then 6 once both values are
        // stored. The fence keeps the values from becoming visible ahead of the odd number.
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        pulled_.store(pulled, std::memory_order_relaxed);
        pulledAt_.store(at, std::memory_order_relaxed);
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    void read(std::int64_t& pulled, std::int64_t& at) const noexcept
    {
        while (true) {
            const std::uint64_t before = sequence_.load(std::memory_order_acquire);
            pulled = pulled_.load(std::memory_order_relaxed);
            at = pulledAt_.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            // An odd or changed number means the pair may be mixed, so it is read again.
            if (before % 2 == 0 && sequence_.load(std::memory_order_relaxed) == before)
                return;
        }
    }

    void open(const AudioFormat& format)
    {
        if (!subsystemStarted_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                throw AudioError(SDL_GetError());
            subsystemStarted_ = true;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = format.sampleRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = bufferFramesFor(format.sampleRate);
        wanted.callback = &Impl::fill;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the hardware wants.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ == 0)
            throw AudioError(SDL_GetError());
        // SDL opens devices paused, so no callback runs before format_ is set.
        format_ = format;
        bufferFrames_ = obtained.samples;
    }

    void close()
    {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_);
        device_ = 0;
        running_ = false;
        // SDL counts subsystem starts, so this gives back exactly the one open() took.
        if (subsystemStarted_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }

    bool subsystemStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
    AudioFormat format_;
    std::int64_t bufferFrames_ = 0;
    bool running_ = false;
    std::int64_t held_ = 0;  // what playedFrames() says while the device is paused
    std::atomic<AudioRenderer*> renderer_{nullptr};
    std::atomic<std::uint64_t> sequence_{0};
    std::atomic<std::int64_t> pulled_{0};
    std::atomic<std::int64_t> pulledAt_{0};
};

SdlAudioOutput::SdlAudioOutput() : impl_(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
SdlAudioOutput::~SdlAudioOutput() = default;

void SdlAudioOutput::start(AudioRenderer& renderer, const AudioFormat& format)
{
    impl_->start(renderer, format);
}

void SdlAudioOutput::stop()
{
    impl_->stop();
}

void SdlAudioOutput::release()
{
    impl_->release();
}

std::int64_t SdlAudioOutput::playedFrames() const
{
    return impl_->playedFrames();
}

}  // namespace orvanta
