#ifndef _WIN32

#include "tarnel/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tarnel {

namespace {

[[noreturn]] void throwErrno(const std::string& what, const std::string& path)
{
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

// A file mapped read-only and populated at once: a page fault per page of a copied
// buffer costs far more than mapping the pages the kernel already caches.
class MappedImage : public FileImage {
public:
    MappedImage(void* address, std::size_t size) : address_(address), size_(size)
    {
        bytes_ = {static_cast<const std::uint8_t*>(address), size};
    }
    ~MappedImage() override { ::munmap(address_, size_); }
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;

private:
    void* address_;
    std::size_t size_;
};

class PosixFile : public File {
public:
    PosixFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    ~PosixFile() override
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    std::unique_ptr<FileImage> readWhole() override
    {
        const std::uint64_t length = size();
        if (length == 0)
            return File::readWhole();
        void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor_, 0);
        if (address == MAP_FAILED)
            return File::readWhole();
        return std::make_unique<MappedImage>(address, length);
    }

    std::uint64_t size() override
    {
        struct stat status {};
        if (::fstat(descriptor_, &status) != 0)
            throwErrno("Cannot read the size of", path_);
        return static_cast<std::uint64_t>(status.st_size);
    }

    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t read = ::pread(descriptor_, into + done, count - done, static_cast<off_t>(offset + done));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                throwErrno("Cannot read", path_);
            if (read == 0)
                break;
            done += static_cast<std::size_t>(read);
        }
        return done;
    }

    void writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t written =
                ::pwrite(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                throwErrno("Cannot write", path_);
            done += static_cast<std::size_t>(written);
        }
    }

    void truncate(std::uint64_t length) override
    {
        if (::ftruncate(descriptor_, static_cast<off_t>(length)) != 0)
            throwErrno("Cannot truncate", path_);
    }

    void sync() override
    {
#ifdef __linux__
        const int result = ::fdatasync(descriptor_);
#else
        const int result = ::fsync(descriptor_);
#endif
        if (result != 0)
            throwErrno("Cannot flush", path_);
    }

    int descriptor() const { return descriptor_; }
    // The descriptor, which the caller closes from now on.
    int releaseDescriptor() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
    std::string path_;
};

// Replaced files from this size on are closed on a thread of their own: freeing a few
// megabytes of cached pages takes milliseconds (2.5 ms for 5 MB here), starting a
// thread some tens of microseconds, more than closing a small file takes.
constexpr std::uint64_t kCloseAsideFrom = std::uint64_t{1} << 20;

// How often the lock file may be replaced under us before we give up.
constexpr int kLockAttempts = 100;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

class PosixFileSystem : public FileSystem {
public:
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override
    {
        int flags = O_CLOEXEC;
        switch (mode) {
        case OpenMode::read:
            flags |= O_RDONLY;
            break;
        case OpenMode::readWrite:
            flags |= O_RDWR | O_CREAT;
            break;
        case OpenMode::createTruncate:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        }
        const int descriptor = ::open(path.c_str(), flags, 0666);
        if (descriptor < 0)
            throwErrno("Cannot open", path);
        return std::make_unique<PosixFile>(descriptor, path);
    }

    // flock belongs to the open file description: unlike fcntl record locks it is not
    // lost when this process closes some other descriptor of the same file, and a
    // second open in this process conflicts like another process would. A holder
    // deletes the lock file while still holding it, so after taking the lock check
    // that the path still names the locked file; if not, take the new one.
    std::unique_ptr<File> openLocked(const std::string& path) override
    {
        for (int attempt = 0;; ++attempt) {
            auto file = open(path, OpenMode::readWrite);
            const int descriptor = static_cast<PosixFile&>(*file).descriptor();
            int result;
            do {
                result = ::flock(descriptor, LOCK_EX | LOCK_NB);
            } while (result != 0 && errno == EINTR);
            if (result != 0)
                throwErrno("Cannot lock", path);
            struct stat locked {};
            struct stat named {};
            if (::fstat(descriptor, &locked) != 0)
                throwErrno("Cannot lock", path);
            if (::stat(path.c_str(), &named) == 0 && sameFile(locked, named))
                return file;
            if (attempt == kLockAttempts) {
                errno = EWOULDBLOCK;
                throwErrno("Cannot lock", path);
            }
        }
    }

    bool exists(const std::string& path) override
    {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0;
    }

    void createDirectories(const std::string& path) override { std::filesystem::create_directories(path); }

    void rename(const std::string& from, const std::string& to) override
    {
        if (::rename(from.c_str(), to.c_str()) != 0)
            throwErrno("Cannot move " + from + " to", to);
    }

    void remove(const std::string& path) override
    {
        if (::unlink(path.c_str()) != 0)
            throwErrno("Cannot delete", path);
    }

    void syncDirectory(const std::string& path) override
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            throwErrno("Cannot open folder", path);
        const int result = ::fsync(descriptor);
        const int error = errno;
        ::close(descriptor);
        if (result != 0) {
            errno = error;
            throwErrno("Cannot flush folder", path);
        }
    }

    void closeReplaced(std::unique_ptr<File> file) override
    {
        auto& replaced = static_cast<PosixFile&>(*file);
        struct stat status {};
        const bool small = ::fstat(replaced.descriptor(), &status) != 0 ||
                           static_cast<std::uint64_t>(status.st_size) < kCloseAsideFrom;
        if (small)
            return;
        const int descriptor = replaced.releaseDescriptor();
        try {
            std::thread([descriptor] { ::close(descriptor); }).detach();
        } catch (const std::system_error&) {
            ::close(descriptor);
        }
    }
};

}  // namespace

std::shared_ptr<FileSystem> makeNativeFileSystem() { return std::make_shared<PosixFileSystem>(); }

}  // namespace tarnel

#endif
