#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarnel {

// The bytes of a whole file at one moment, held in memory.
class FileImage {
public:
    virtual ~FileImage() = default;
    std::span<const std::uint8_t> bytes() const { return bytes_; }

protected:
    std::span<const std::uint8_t> bytes_;
};

// An open file. Reads and writes name their offset, so one handle serves both.
// Failures throw (std::system_error for the platform's errors).
class File {
public:
    virtual ~File() = default;

    // The whole file in one piece. This reads it into a buffer; a file system may map
    // it instead, as long as nobody shortens the file while the image lives.
    virtual std::unique_ptr<FileImage> readWhole();

    virtual std::uint64_t size() = 0;
    // Reads up to count bytes at offset; fewer only at the end of the file.
    virtual std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) = 0;
    // Writes all count bytes at offset or throws; some of them may have reached the file then.
    virtual void writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) = 0;
    virtual void truncate(std::uint64_t length) = 0;
    // Forces the file's contents onto the storage device.
    virtual void sync() = 0;
};

enum class OpenMode {
    read,            // existing file, reading only
    readWrite,       // existing file, or a new empty one
    createTruncate,  // a new or emptied file, reading and writing
};

// The few file-system operations the store needs; tests put a fault-injecting one in.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
    // Opens (creating it when missing, never emptying it) the file at path and takes
    // an exclusive lock on the whole file without waiting: throws at once when another
    // holder has it. The lock lasts as long as the returned handle.
    virtual std::unique_ptr<File> openLocked(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual void createDirectories(const std::string& path) = 0;
    // Replaces `to` atomically when it exists.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    // Makes the folder's entries (names created, renamed, removed) durable.
    virtual void syncDirectory(const std::string& path) = 0;
    // Closes a handle, opened here, whose file a rename has replaced. Nothing waits for
    // the close, so a file system may finish it later on another thread: closing the
    // last handle of a replaced file frees its cached pages and its blocks, which takes
    // milliseconds for a box of some megabytes, and a compaction need not wait for that.
    virtual void closeReplaced(std::unique_ptr<File> file) { file.reset(); }
};

// The operating system's file system.
std::shared_ptr<FileSystem> makeNativeFileSystem();

}  // namespace tarnel
