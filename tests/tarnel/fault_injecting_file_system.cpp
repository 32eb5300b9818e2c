/*
 * Wraps another file system so that tests can make a chosen operation fail, fill the disk or crash
 * partway. Calls pass a gate before they reach the inner file system: beforeRead for reads,
 * beforeMutation for changes, admitWrite for writes. Files handed out keep a reference to the file
 * system that opened them, so they share its counters, log and planned faults, and it must outlive
 * them. Once crashed_ is set the gates throw on each later call.
 */
#include "fault_injecting_file_system.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tarnel::test {

namespace {

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

class FaultInjectingFile : public File {
public:
    FaultInjectingFile(FaultInjectingFileSystem& owner, std::unique_ptr<File> inner, std::string path)
        : owner_(owner), inner_(std::move(inner)), path_(std::move(path))
    {
    }

    std::uint64_t size() override
    {
        owner_.beforeRead();
        return inner_->size();
    }

    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) override
    {
        owner_.beforeRead();
        return inner_->readAt(offset, into, count);
    }

    void writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override
    {
        bool fails = false;
        int error = 0;
        const std::size_t admitted = owner_.admitWrite(path_, count, fails, error);
        // The admitted bytes go to the file before the failure is thrown, so the file really ends
        // in a torn write.
        if (admitted > 0)
            inner_->writeAt(offset, bytes, admitted);
        if (fails) {
            // With fails set, error 0 is admitWrite's sign for the simulated crash; anything else
            // is an errno value.
            if (error == 0)
                throw SimulatedCrash();
            throw std::system_error(error, std::generic_category(), "Cannot write " + path_);
        }
    }

    void truncate(std::uint64_t length) override
    {
        owner_.beforeMutation("truncate", path_);
        inner_->truncate(length);
    }

    void sync() override
    {
        owner_.beforeMutation("sync", path_);
        inner_->sync();
    }

private:
    FaultInjectingFileSystem& owner_;
    std::unique_ptr<File> inner_;
    std::string path_;
};

}  // namespace

FaultInjectingFileSystem::FaultInjectingFileSystem(std::shared_ptr<FileSystem> inner) : inner_(std::move(inner)) {}

void FaultInjectingFileSystem::failWrite(int n, std::size_t bytesWritten)
{
    // Relative to the writes so far: after 3 writes, failWrite(2) hits the fifth. It fires once,
    // since writes_ only grows.
    failingWrite_ = writes_ + n;
    failingWriteBytes_ = bytesWritten;
}

void FaultInjectingFileSystem::diskFull(std::uint64_t bytesLeft) { bytesLeft_ = bytesLeft; }

void FaultInjectingFileSystem::failNext(const std::string& operation) { failNext_.push_back(operation); }

void FaultInjectingFileSystem::crashAtMutation(int n) { crashAt_ = mutations_ + n; }

void FaultInjectingFileSystem::checkAlive() const
{
    if (crashed_)
        throw SimulatedCrash();
}

bool FaultInjectingFileSystem::takeFailure(const std::string& operation)
{
    const auto planned = std::find(failNext_.begin(), failNext_.end(), operation);
    if (planned == failNext_.end())
        return false;
    // Each plan is used up by one failure, so naming an operation twice fails it twice.
    failNext_.erase(planned);
    return true;
}

void FaultInjectingFileSystem::beforeRead() { checkAlive(); }

void FaultInjectingFileSystem::beforeMutation(const std::string& operation, const std::string& path)
{
    checkAlive();
    ++mutations_;
    // Logged before any fault is raised, so log()[n - 1] names mutation n even when that one
    // fails.
    log_.push_back(operation + " " + fileName(path));
    if (crashAt_ && mutations_ == *crashAt_) {
        crashed_ = true;
        throw SimulatedCrash();
    }
    if (takeFailure(operation))
        throw std::system_error(EIO, std::generic_category(), "Cannot " + operation + " " + path);
}

std::size_t FaultInjectingFileSystem::admitWrite(const std::string& path, std::size_t count, bool& fails, int& error)
{
    checkAlive();
    ++mutations_;
    ++writes_;
    log_.push_back("write " + fileName(path));
    // The crash is tested first, so it wins over a failed write or a full disk planned for the
    // same write.
    if (crashAt_ && mutations_ == *crashAt_) {
        crashed_ = true;
        fails = true;
        error = 0;
        // Rounds down: 12 bytes of a 25-byte write, none of a 1-byte one.
        return count / 2;
    }
    if (failingWrite_ && writes_ == *failingWrite_) {
        fails = true;
        error = EIO;
        return std::min(count, failingWriteBytes_);
    }
    if (takeFailure("write")) {
        fails = true;
        error = EIO;
        return 0;
    }
    if (bytesLeft_) {
        // With 10 bytes left, a 25-byte write admits 10 and fails, and later non-empty writes
        // admit nothing. error is set even when the write fits, so callers must look at fails
        // first.
        const std::uint64_t admitted = std::min<std::uint64_t>(count, *bytesLeft_);
        *bytesLeft_ -= admitted;
        fails = admitted < count;
        error = ENOSPC;
        return static_cast<std::size_t>(admitted);
    }
    return count;
}

std::unique_ptr<File> FaultInjectingFileSystem::open(const std::string& path, OpenMode mode)
{
    // Opening an existing file for reading and writing changes nothing on disk, so it is not
    // counted; creating or emptying one is.
    if (mode == OpenMode::createTruncate || (mode == OpenMode::readWrite && !inner_->exists(path)))
        beforeMutation("create", path);
    else
        checkAlive();
    if (takeFailure("open"))
        throw std::system_error(EIO, std::generic_category(), "Cannot open " + path);
    return std::make_unique<FaultInjectingFile>(*this, inner_->open(path, mode), path);
}

std::unique_ptr<File> FaultInjectingFileSystem::openLocked(const std::string& path)
{
    checkAlive();
    return std::make_unique<FaultInjectingFile>(*this, inner_->openLocked(path), path);
}

bool FaultInjectingFileSystem::exists(const std::string& path)
{
    checkAlive();
    return inner_->exists(path);
}

void FaultInjectingFileSystem::createDirectories(const std::string& path)
{
    beforeMutation("mkdir", path);
    inner_->createDirectories(path);
}

void FaultInjectingFileSystem::rename(const std::string& from, const std::string& to)
{
    beforeMutation("rename", from);
    inner_->rename(from, to);
}

void FaultInjectingFileSystem::remove(const std::string& path)
{
    beforeMutation("remove", path);
    inner_->remove(path);
}

void FaultInjectingFileSystem::syncDirectory(const std::string& path)
{
    beforeMutation("syncdir", path);
    inner_->syncDirectory(path);
}

}  // namespace tarnel::test
