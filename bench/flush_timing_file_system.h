/*
 * Passes file operations through to the native file system and measures the flushes among them. A
 * file from open comes back wrapped, and its sync and the directory sync both run through one
 * flush method, which keeps shared totals of count and time. Each wrapped file refers back to the
 * file system that opened it, so that object has to outlive its files.
 */
#pragma once

#include <tarnel/file_system.h>

#include <chrono>
#include <memory>
#include <string>

namespace orvanta::bench {

// The native file system, timing its flushes to the device, or leaving them out where a
// figure is to show the store without them.
class FlushTimingFileSystem : public tarnel::FileSystem {
public:
    explicit FlushTimingFileSystem(bool flushes = true) : flushes_(flushes) {}

    // Stays 0 when flushes are left out, while flushCount still grows: two syncs of 4 ms and 6 ms
    // give 0.010 and 2, or 0 and 2 with flushes off.
    double flushSeconds = 0;
    int flushCount = 0;

    std::unique_ptr<tarnel::File> open(const std::string& path, tarnel::OpenMode mode) override
    {
        return std::make_unique<TimedFile>(*this, inner_->open(path, mode));
    }
    // The locked file is handed out unwrapped, so its syncs are neither counted nor timed,
    // whatever flushes_ says.
    std::unique_ptr<tarnel::File> openLocked(const std::string& path) override { return inner_->openLocked(path); }
    bool exists(const std::string& path) override { return inner_->exists(path); }
    void createDirectories(const std::string& path) override { inner_->createDirectories(path); }
    void rename(const std::string& from, const std::string& to) override { inner_->rename(from, to); }
    void remove(const std::string& path) override { inner_->remove(path); }
    void syncDirectory(const std::string& path) override
    {
        flush([&] { inner_->syncDirectory(path); });
    }
    void closeReplaced(std::unique_ptr<tarnel::File> file) override
    {
        // The cast is unchecked, so the file must come from open, not from openLocked. The inner
        // file system gets back the file it made itself, not the wrapper.
        inner_->closeReplaced(static_cast<TimedFile&>(*file).takeInner());
    }

private:
    template <typename F> void flush(F&& toDevice)
    {
        ++flushCount;
        if (!flushes_)
            return;
        const auto start = std::chrono::steady_clock::now();
        toDevice();
        flushSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    class TimedFile : public tarnel::File {
    public:
        TimedFile(FlushTimingFileSystem& owner, std::unique_ptr<tarnel::File> inner)
            : owner_(owner), inner_(std::move(inner))
        {
        }
        std::unique_ptr<tarnel::FileImage> readWhole() override { return inner_->readWhole(); }
        std::uint64_t size() override { return inner_->size(); }
        std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) override
        {
            return inner_->readAt(offset, into, count);
        }
        void writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override
        {
            inner_->writeAt(offset, bytes, count);
        }
        void truncate(std::uint64_t length) override { inner_->truncate(length); }
        // Leaves inner_ empty, so no other call may follow on this file.
        std::unique_ptr<tarnel::File> takeInner() { return std::move(inner_); }
        void sync() override
        {
            owner_.flush([&] { inner_->sync(); });
        }

    private:
        FlushTimingFileSystem& owner_;
        std::unique_ptr<tarnel::File> inner_;
    };

    bool flushes_;
    std::shared_ptr<tarnel::FileSystem> inner_ = tarnel::makeNativeFileSystem();
};

}  // namespace orvanta::bench
