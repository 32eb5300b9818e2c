/*
 * Checks how a path is split into its last name and its extension, as tables of a path and the
 * expected part. The Windows rules have a function of their own, so they can be tested on any
 * system.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

struct PathCase {
    const char* path;
    const char* expected;
};

// Slashes at the end are dropped before the name is taken, but a path of nothing but slashes gives
// "/". A backslash is an ordinary character here.
TEST(Paths, BaseNameUnderLinuxRules)
{
    const PathCase cases[] = {
        {"/home/u/Musik/Lied.mp3", "Lied.mp3"}, {"/home/u/Musik/", "Musik"}, {"/home/u/Musik//", "Musik"},
        {"Lied.mp3", "Lied.mp3"},               {"/", "/"},                  {"//", "/"},
        {"a\\b.mp3", "a\\b.mp3"},               {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(paths::baseName(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

// Both separators count, even mixed, so "x/y\z.ogg" gives "z.ogg". A drive root keeps its
// backslash.
TEST(Paths, BaseNameUnderWindowsRules)
{
    const PathCase cases[] = {
        {"C:\\Uebung\\Lied.mp3", "Lied.mp3"}, {"C:\\Uebung\\", "Uebung"}, {"C:\\", "C:\\"},
        {"D:/Musik/a.flac", "a.flac"},       {"x/y\\z.ogg", "z.ogg"},     {"Etude.mp3", "Etude.mp3"},
        {"\\\\", "\\"},                      {"C:", "C:"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(paths::windowsBaseName(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

// The extension starts at the last dot of the name and keeps its case. A dot that opens the name
// does not count, so ".mp3" has none but "..mp3" has ".mp3"; dots in folder names are ignored.
TEST(Paths, Extension)
{
    const PathCase cases[] = {
        {"/m/song.MP3", ".MP3"}, {"/m/a.b.flac", ".flac"}, {"/m/.mp3", ""}, {"/m/noext", ""},
        {"/m.d/noext", ""},      {"/m/x.", "."},           {"..mp3", ".mp3"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(paths::extension(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

}  // namespace
}  // namespace orvanta
