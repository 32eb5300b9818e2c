/*
 * Checks two small functions used at program start: one turns the command line into absolute file
 * paths, the other turns a storage error into a message for the user. Both are tested as plain
 * functions, without a window or real files.
 */
#include "ui/desktop/launch_arguments.h"
#include "ui/desktop/locked_storage_message.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace orvanta::test {
namespace {

TEST(LaunchArguments, PathsAreMadeAbsoluteAndOptionsLeftOut)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList paths;
    };
    // The first argument is the program and is skipped. Relative paths are resolved against
    // /home/anna, so "../b.mp3" becomes "/home/b.mp3", and %C3%9C in a URL is decoded to Ü. The
    // first "--" ends the options; a second one is a path itself.
    const Case cases[] = {
        {"none", {"orvanta"}, {}},
        {"relative and absolute", {"orvanta", "a.mp3", "../b.mp3", "/m/c.mp3"}, {"/home/anna/a.mp3", "/home/b.mp3", "/m/c.mp3"}},
        {"a file URL from a file manager", {"orvanta", "file:///m/%C3%9Cbung.mp3"}, {"/m/Übung.mp3"}},
        {"options are left out", {"orvanta", "--fullscreen", "-x", "a.mp3"}, {"/home/anna/a.mp3"}},
        {"after -- everything is a path", {"orvanta", "--", "-x.mp3", "--"}, {"/home/anna/-x.mp3", "/home/anna/--"}},
        {"empty arguments are nothing", {"orvanta", ""}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathsFromArguments(c.arguments, QStringLiteral("/home/anna")), c.paths) << c.name;
}

TEST(LockedStorageMessage, OnlyALockConflictIsToldInGerman)
{
    // The error code decides, not the text: EWOULDBLOCK means that someone else holds the lock.
    const std::system_error locked(EWOULDBLOCK, std::generic_category(),
                                   "Cannot lock /home/anna/Documents/settings.lock");
    const std::optional<QString> message = lockedStorageMessage(locked);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->contains(QStringLiteral("/home/anna/Documents/settings.lock")));
    EXPECT_TRUE(message->contains(QStringLiteral("Beenden Sie"))) << "it says what to do";

    // Another error code, or an exception without a code, gives no message, even if its text is
    // already German.
    EXPECT_FALSE(lockedStorageMessage(std::system_error(ENOENT, std::generic_category(), "Cannot open /x")));
    EXPECT_FALSE(lockedStorageMessage(std::runtime_error("Der Dokumente-Ordner wurde nicht gefunden.")));
}

}  // namespace
}  // namespace orvanta::test
