#include "platform/atomic_file_writer.h"

#include "platform/fs_path.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

namespace orvanta {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkDepth = 40;
constexpr int kTempNameAttempts = 100;

[[noreturn]] void fail(const QString& path, int error)
{
    throw std::system_error(error, std::generic_category(), "Cannot write " + path.toStdString());
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

    // Closes now, so that an error the kernel reports only at close is not lost.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// The file a chain of symbolic links finally names; it need not exist yet.
fs::path followLinks(fs::path path, const QString& shownPath)
{
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            fail(shownPath, error.value());
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    fail(shownPath, ELOOP);
}

// 0 on success, otherwise errno.
int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int writeAndClose(FileDescriptor& file, std::string_view bytes, bool mustSync)
{
    if (const int error = writeAll(file.get(), bytes))
        return error;
    // Devices and pipes cannot be synced; a regular file must be on disk before it replaces the old one.
    if (::fsync(file.get()) != 0 && (mustSync || errno != EINVAL))
        return errno;
    return file.close();
}

void writeInPlace(const fs::path& target, std::string_view bytes, const QString& shownPath)
{
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0)
        fail(shownPath, errno);
    if (const int error = writeAndClose(file, bytes, false))
        fail(shownPath, error);
}

struct TempFile {
    fs::path path;
    int fd;
};

bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// ".loops.json.<random>.tmp": hidden, and never a name the user would pick.
std::string tempName(const fs::path& target)
{
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    name += std::to_string(QRandomGenerator::global()->generate64());
    name += ".tmp";
    return name;
}

// A new file beside the target, or nullopt when the folder does not let us create one.
// A new target gets the mode a plain create would give (0666 less the umask); a
// replacement starts private and takes the old file's mode before it is renamed.
std::optional<TempFile> createTempBeside(const fs::path& target, bool replacing, const QString& shownPath)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const mode_t mode = replacing ? 0600 : 0666;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const fs::path candidate = folder / tempName(target);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return TempFile{candidate, fd};
        if (errno == EEXIST)
            continue;
        if (folderRefusesNewFiles(errno))
            return std::nullopt;
        fail(shownPath, errno);
    }
    fail(shownPath, EEXIST);
}

void replaceThroughTemp(TempFile temp, const fs::path& target, const struct stat* existing,
                        std::string_view bytes, const QString& shownPath)
{
    FileDescriptor file(temp.fd);
    int error = 0;
    if (existing != nullptr && ::fchmod(file.get(), existing->st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = writeAndClose(file, bytes, true);
    if (error == 0 && ::rename(temp.path.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.path.c_str());
        fail(shownPath, error);
    }
}

}  // namespace

void writeFileAtomically(const QString& path, std::string_view bytes)
{
    const fs::path target = followLinks(toFsPath(path), path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // Never rename over a device or a pipe; a folder fails in open.
        writeInPlace(target, bytes, path);
        return;
    }
    // Renaming would replace a write-protected file that a plain write may not touch.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        fail(path, errno);
    std::optional<TempFile> temp = createTempBeside(target, exists, path);
    if (!temp) {
        writeInPlace(target, bytes, path);
        return;
    }
    replaceThroughTemp(*temp, target, exists ? &existing : nullptr, bytes, path);
}

}  // namespace orvanta
