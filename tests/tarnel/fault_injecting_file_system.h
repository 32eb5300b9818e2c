#pragma once

#include "tarnel/file_system.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnel::test {

// Thrown by every operation from the simulated crash on: the process is gone.
class SimulatedCrash : public std::runtime_error {
public:
    SimulatedCrash() : std::runtime_error("simulated crash") {}
};

// A file system over the real one that fails chosen operations. Mutating operations
// (writes, truncations, flushes, renames, deletions, folder flushes, creating or
// emptying a file) are counted from 1 and logged as "<operation> <file name>".
class FaultInjectingFileSystem : public FileSystem {
public:
    explicit FaultInjectingFileSystem(std::shared_ptr<FileSystem> inner = makeNativeFileSystem());

    // The n-th write from now writes its first `bytesWritten` bytes, then fails with EIO.
    void failWrite(int n, std::size_t bytesWritten = 0);
    // Writes fail with ENOSPC once `bytesLeft` more bytes have been written; the write
    // that crosses the limit writes what fits first.
    void diskFull(std::uint64_t bytesLeft);
    // The next operation of this kind ("rename", "sync", "open", ...) fails with EIO.
    void failNext(const std::string& operation);
    // The n-th mutation from now is cut short (a write writes half its bytes, anything
    // else does nothing) and throws SimulatedCrash, as does every operation after it.
    void crashAtMutation(int n);

    int mutations() const { return mutations_; }
    const std::vector<std::string>& log() const { return log_; }

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
    std::unique_ptr<File> openLocked(const std::string& path) override;
    bool exists(const std::string& path) override;
    void createDirectories(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    void syncDirectory(const std::string& path) override;

    // Called by the files it hands out.
    void beforeRead();
    // How many of `count` bytes a write may write; throws after writing them when it fails.
    std::size_t admitWrite(const std::string& path, std::size_t count, bool& fails, int& error);
    void beforeMutation(const std::string& operation, const std::string& path);

private:
    void checkAlive() const;
    bool takeFailure(const std::string& operation);

    std::shared_ptr<FileSystem> inner_;
    int mutations_ = 0;
    int writes_ = 0;
    std::vector<std::string> log_;
    std::optional<int> failingWrite_;
    std::size_t failingWriteBytes_ = 0;
    std::optional<std::uint64_t> bytesLeft_;
    std::vector<std::string> failNext_;
    std::optional<int> crashAt_;
    bool crashed_ = false;
};

}  // namespace tarnel::test
