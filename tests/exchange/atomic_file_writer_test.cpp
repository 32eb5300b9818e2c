/*
 * Checks writeFileAtomically against real files in a temporary folder: a test prepares a target,
 * writes it, then compares content, permission bits and often the number of folder entries, where
 * a leftover temporary file would show as one too many. Ordinary files must be replaced whole,
 * while a pipe, or a file in a folder closed to new entries, must be written in place. Two helpers
 * create the conditions for failure: one gives up root's rights in a child process, the other
 * lowers the file size limit of the whole process.
 */
#include "exchange_fixture.h"
#include "platform/atomic_file_writer.h"

#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <system_error>

namespace orvanta {
namespace {

using test::q;

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

// Follows symbolic links, as stat does, and masks off the file type, so that only permission,
// set-ID and sticky bits are compared.
mode_t modeOf(const fs::path& path)
{
    struct stat facts {};
    EXPECT_EQ(::stat(path.c_str(), &facts), 0);
    return facts.st_mode & 07777;
}

// Counts direct entries only, hidden ones and subfolders included.
std::size_t entriesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Runs body as a user without root's right to ignore permissions (in a child process
// when the tests run as root); a failed expectation in it fails the test.
void runAsPlainUser(const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group has to go first: once the user is changed, the process may no longer change
        // its group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        // The child must end right after the body, or it would run the remaining tests a second
        // time beside the parent. Its failures are recorded in its own memory only, so the exit
        // code carries them over: 1 for a failed expectation, 2 if root could not be given up.
        body();
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check as a plain user failed (see above)";
}

// Lets every write of more than limit bytes to any file fail, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        rlimit lowered = _old;
        // Only the soft limit drops. The hard one stays, so the destructor can raise the soft
        // limit again without privileges.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _old{};
    void (*_oldHandler)(int) = nullptr;
};

class AtomicFileWriterTest : public testing::Test {
protected:
    TempDir dir;
};

TEST_F(AtomicFileWriterTest, CreatesANewFileAsAPlainCreateWould)
{
    // The fixed mask makes the result predictable: 0666 without 022 is 0644. A temporary file
    // moved into place with mode 0600 would fail here.
    const mode_t oldMask = ::umask(022);
    writeFileAtomically(q(dir / "neu.json"), "{}");
    ::umask(oldMask);

    EXPECT_EQ(readFile(dir / "neu.json"), "{}");
    EXPECT_EQ(modeOf(dir / "neu.json"), 0644u);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST_F(AtomicFileWriterTest, ReplacesTheWholeContentAndKeepsThePermissions)
{
    const fs::path target = dir.write("alt.json", "a much longer old content than the new one");
    fs::permissions(target, fs::perms(0640));

    writeFileAtomically(q(target), "neu");

    EXPECT_EQ(readFile(target), "neu");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST_F(AtomicFileWriterTest, FollowsSymbolicLinksToTheirTarget)
{
    const fs::path real = dir.write("daten/echt.json", "alt");
    fs::permissions(real, fs::perms(0600));
    fs::create_directory(dir / "links");
    // Relative links count from the folder that holds them, so export.json leads to zwischen.json
    // beside it and from there to daten/echt.json. The third link points at nothing, and writing
    // through it must create nie-da.json.
    fs::create_symlink("../daten/echt.json", dir / "links/zwischen.json");
    fs::create_symlink("zwischen.json", dir / "links/export.json");
    fs::create_symlink("nie-da.json", dir / "links/offen.json");

    writeFileAtomically(q(dir / "links/export.json"), "neu");
    writeFileAtomically(q(dir / "links/offen.json"), "angelegt");

    EXPECT_TRUE(fs::is_symlink(dir / "links/export.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "links/zwischen.json"));
    EXPECT_EQ(readFile(real), "neu");
    EXPECT_EQ(modeOf(real), 0600u);
    EXPECT_TRUE(fs::is_symlink(dir / "links/offen.json"));
    EXPECT_EQ(readFile(dir / "links/nie-da.json"), "angelegt");
    EXPECT_EQ(entriesIn(dir / "daten"), 1u);
}

TEST_F(AtomicFileWriterTest, AFailedWriteKeepsTheOldContentAndLeavesNoTemporaryFile)
{
    const fs::path target = dir.write("loops.json", "old loops");
    const std::string large(4096, 'x');
    try {
        // The limit lives inside the try block, so it is lifted before the handler and the checks
        // below run. 4096 bytes against 100 make the write fail partway.
        const FileSizeLimit limit(100);
        writeFileAtomically(q(target), large);
        ADD_FAILURE() << "the write was reported as done";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EFBIG);
    }
    EXPECT_EQ(readFile(target), "old loops");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST_F(AtomicFileWriterTest, AFolderIsNotAFileToWrite)
{
    fs::create_directory(dir / "ordner.json");
    EXPECT_THROW(writeFileAtomically(q(dir / "ordner.json"), "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(dir / "ordner.json"));
    // A missing parent folder is an error and is not created, so ordner.json remains the only
    // entry.
    EXPECT_THROW(writeFileAtomically(q(dir / "fehlt/x.json"), "x"), std::system_error);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST_F(AtomicFileWriterTest, WritesInPlaceWhereTheFolderIsNotWritable)
{
    const fs::path folder = dir / "schreibgeschuetzt";
    const fs::path target = dir.write("schreibgeschuetzt/loops.json", "alt");
    // As root, the child is not the owner of these files: 0666 lets it write the target, 0555
    // keeps it from creating a temporary file beside it, and 0755 lets it pass through the outer
    // folder.
    fs::permissions(target, fs::perms(0666));
    fs::permissions(folder, fs::perms(0555));
    fs::permissions(dir.path(), fs::perms(0755));

    runAsPlainUser([&] {
        writeFileAtomically(q(target), "neu");
        EXPECT_EQ(readFile(target), "neu");
    });
    EXPECT_EQ(modeOf(target), 0666u);
    EXPECT_EQ(entriesIn(folder), 1u);
}

TEST_F(AtomicFileWriterTest, AWriteProtectedFileStaysUntouched)
{
    const fs::path target = dir.write("loops.json", "alt");
    fs::permissions(target, fs::perms(0444));
    // In a writable folder a rename could replace even a read-only file, so the writer has to
    // respect the target's own permissions.
    fs::permissions(dir.path(), fs::perms(0777));

    runAsPlainUser([&] {
        EXPECT_THROW(writeFileAtomically(q(target), "neu"), std::system_error);
        EXPECT_EQ(readFile(target), "alt");
    });
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST_F(AtomicFileWriterTest, APipeIsWrittenNotReplaced)
{
    const fs::path pipe = dir / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until someone reads it. This reader comes first, and
    // O_NONBLOCK keeps its own open from waiting for a writer.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    writeFileAtomically(q(pipe), "durch");

    char received[16] = {};
    EXPECT_EQ(::read(reader, received, sizeof received), 5);
    EXPECT_STREQ(received, "durch");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(pipe));
}

}  // namespace
}  // namespace orvanta
