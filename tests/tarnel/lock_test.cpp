/*
 * Checks that a box open in one process cannot be opened in another until the first lets go. A
 * forked child holds the box while the parent tries to open it, and two pipes keep them in step:
 * the child reports over one, then blocks on the other until the holder's destructor writes to it.
 * A test must check holding() before relying on the lock.
 */
#include "box_test_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace tarnel::test {
namespace {

// A child process that opens a box, reports, and holds it until told to end.
class BoxHolder {
public:
    BoxHolder(const std::string& folder, const std::string& box)
    {
        // Both pipes must exist before the fork so that parent and child share them: ready_
        // carries the child's report, release_ the parent's word to end.
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            char status = 'f';
            try {
                // The engine lives inside the try block, so it is destroyed before _exit, which
                // runs no destructors of its own. _exit also keeps the child from running the test
                // program's exit handlers.
                TarnelImpl tarnel;
                tarnel.init(folder);
                tarnel.openBox(box).put("holder", 1);
                status = 'k';
                (void)!::write(ready_[1], &status, 1);
                char ignored;
                (void)!::read(release_[0], &ignored, 1);
            } catch (...) {
                (void)!::write(ready_[1], &status, 1);
            }
            ::_exit(0);
        }
        // Blocks until the child has opened the box and put its entry, or failed; only 'k' counts
        // as holding.
        char status = 0;
        (void)!::read(ready_[0], &status, 1);
        holding_ = status == 'k';
    }

    ~BoxHolder()
    {
        const char go = 'g';
        (void)!::write(release_[1], &go, 1);
        // Waiting for the child to end means its hold on the box is gone once the destructor
        // returns, which the reopening test depends on.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
            ::close(fd);
    }

    bool holding() const { return holding_; }

private:
    int ready_[2]{};
    int release_[2]{};
    pid_t pid_ = -1;
    bool holding_ = false;
};

using BoxLock = BoxTest;

TEST_F(BoxLock, ABoxOpenInAnotherProcessFailsAtOnceAndKeepsItsFiles)
{
    BoxHolder holder(folder(), "settings");
    ASSERT_TRUE(holder.holding());
    // Marker bytes that a failed open would disturb if it cleaned up or rewrote this file before
    // finding the box taken.
    writeFile("settings.tarnelc", {9, 9});
    const std::string boxBytes = contents("settings.tarnel");

    auto tarnel = engine();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(tarnel->openBox("settings"), std::system_error);
    // The bound tells an immediate refusal from an open that waits for the holder.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(tarnel->isBoxOpen("settings"));

    // Nothing of the running holder's box was touched, its lock file included: a
    // third opener is still shut out.
    EXPECT_TRUE(std::filesystem::exists(path("settings.lock")));
    EXPECT_EQ(contents("settings.tarnelc"), asString(Bytes{9, 9}));
    EXPECT_EQ(contents("settings.tarnel"), boxBytes);
    EXPECT_THROW(engine()->openBox("settings"), std::system_error);
}

TEST_F(BoxLock, OpensOnceTheOtherProcessHasClosed)
{
    {
        BoxHolder holder(folder(), "settings");
        ASSERT_TRUE(holder.holding());
    }
    auto tarnel = engine();
    EXPECT_EQ(*tarnel->openBox("settings").get("holder"), Value(1));
}

}  // namespace
}  // namespace tarnel::test
