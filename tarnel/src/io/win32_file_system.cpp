/*
 * Implements the file system interface on Win32 handles. The factory at the end gives a file
 * system whose opened files each own one handle, closed when the file object goes. Paths come in
 * as UTF-8 and are widened on their way to Windows, while error texts keep the original form.
 * Reads and writes carry their own offset, so callers need not seek first. A failed operation
 * throws std::system_error with the Windows error code, except that exists answers false.
 */
#ifdef _WIN32

#include "tarnel/file_system.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <windows.h>

namespace tarnel {

namespace {

// Call this directly after the failed function: another Windows call may overwrite the thread's
// last error code.
[[noreturn]] void throwLastError(const std::string& what, const std::string& path)
{
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what + " " + path);
}

std::wstring widen(const std::string& utf8)
{
    // The char8_t string makes the path decode the bytes as UTF-8; a plain std::string would be
    // read in the process's code page and garble non-ASCII names.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// Splits the offset into the two 32-bit halves Windows expects: 5 GiB (0x140000000) gives Offset
// 0x40000000 and OffsetHigh 1.
OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

class Win32File : public File {
public:
    Win32File(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    // Closing the handle also gives up a lock taken through it by openLocked.
    ~Win32File() override { ::CloseHandle(handle_); }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    std::uint64_t size() override
    {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle_, &size))
            throwLastError("Cannot read the size of", path_);
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    // Returns fewer than `count` bytes only when the file ends first; other failures throw.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count) {
            OVERLAPPED overlapped = at(offset + done);
            DWORD read = 0;
            // ReadFile takes a 32-bit count, so large requests go in pieces of at most 1 GiB: 2.5
            // GiB is read as 1, 1 and 0.5.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
            if (!::ReadFile(handle_, into + done, chunk, &read, &overlapped)) {
                // With an explicit offset, a read starting at or past the end fails with this code
                // instead of giving zero bytes. It counts as a normal end, and what was read so
                // far is returned.
                if (::GetLastError() == ERROR_HANDLE_EOF)
                    break;
                throwLastError("Cannot read", path_);
            }
            if (read == 0)
                break;
            done += read;
        }
        return done;
    }

    // Returns once all bytes are handed to Windows. When a later piece fails, the earlier ones may
    // already be in the file.
    void writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count) {
            OVERLAPPED overlapped = at(offset + done);
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
            if (!::WriteFile(handle_, bytes + done, chunk, &written, &overlapped))
                throwLastError("Cannot write", path_);
            done += written;
        }
    }

    void truncate(std::uint64_t length) override
    {
        // Sets the end of the file by handle, without moving a file pointer; a length beyond the
        // current end extends the file.
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
        if (!::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof(end)))
            throwLastError("Cannot truncate", path_);
    }

    void sync() override
    {
        if (!::FlushFileBuffers(handle_))
            throwLastError("Cannot flush", path_);
    }

    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
    std::string path_;
};

class Win32FileSystem : public FileSystem {
public:
    // Every handle shares delete access, so a compaction can replace the box file
    // while its old handles are still open.
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override
    {
        const DWORD access = mode == OpenMode::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        // Reading requires an existing file, readWrite creates a missing one but keeps existing
        // content, and the remaining mode starts with an empty file.
        const DWORD disposition =
            mode == OpenMode::read ? OPEN_EXISTING : mode == OpenMode::readWrite ? OPEN_ALWAYS : CREATE_ALWAYS;
        HANDLE handle = ::CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            throwLastError("Cannot open", path);
        return std::make_unique<Win32File>(handle, path);
    }

    std::unique_ptr<File> openLocked(const std::string& path) override
    {
        auto file = open(path, OpenMode::readWrite);
        OVERLAPPED overlapped{};
        // Covers the whole range from offset 0 and fails at once, rather than waiting, when
        // another handle holds a conflicting lock. The lock lasts as long as the returned file, so
        // the caller must keep it.
        if (!::LockFileEx(static_cast<Win32File&>(*file).handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                          0, MAXDWORD, MAXDWORD, &overlapped))
            throwLastError("Cannot lock", path);
        return file;
    }

    bool exists(const std::string& path) override
    {
        // True for folders too; a path whose attributes cannot be read counts as absent.
        return ::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    void createDirectories(const std::string& path) override { std::filesystem::create_directories(widen(path)); }

    void rename(const std::string& from, const std::string& to) override
    {
        // Without the replace flag the move would fail when the target exists. Write-through is
        // what lets syncDirectory do nothing.
        if (!::MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throwLastError("Cannot move " + from + " to", to);
    }

    void remove(const std::string& path) override
    {
        if (!::DeleteFileW(widen(path).c_str()))
            throwLastError("Cannot delete", path);
    }

    // MOVEFILE_WRITE_THROUGH already waits for the rename to reach the disk.
    void syncDirectory(const std::string&) override {}
};

}  // namespace

std::shared_ptr<FileSystem> makeNativeFileSystem() { return std::make_shared<Win32FileSystem>(); }

}  // namespace tarnel

#endif
