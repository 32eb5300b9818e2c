/*
 * Pins the two forms of track keys, the rounding of the time inside them, and the way a file name
 * is taken back out of a key.
 */
#include "services/track_key.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(TrackKey, Forms)
{
    EXPECT_EQ(trackKey::folderSlotKey(2, "Lied.mp3"), "fs:2:Lied.mp3");
    EXPECT_EQ(trackKey::fileSlotKey(1, "Etude.mp3", 1000, 1), "file:1:Etude.mp3:1000:1");
    EXPECT_EQ(trackKey::fileSlotKey(3, "a.wav", 0, -1), "file:3:a.wav:0:-1");
}

// Rounds towards the past, also before 1970: -1000 is exactly -1, but -1001 gives -2.
TEST(TrackKey, FloorMillis)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {1500, 1}, {999, 0}, {-500, -1}, {-1000, -1}, {-1001, -2}, {1'700'000'000'123'456, 1'700'000'000'123}};
    for (const auto& [micros, millis] : cases)
        EXPECT_EQ(trackKey::floorMillis(micros), millis) << micros;
}

// In the "fs" form the name is the rest after the second colon; in the "file" form it ends before
// the last two parts, so "file:3:a:b:c:1:2" gives "a:b:c". Other keys give their third part, or
// the whole key if there are fewer than three.
TEST(TrackKey, FileNamePart)
{
    struct Case {
        const char* key;
        const char* name;
    };
    const Case cases[] = {
        {"fs:2:Etude.mp3", "Etude.mp3"},
        {"file:1:Etude.mp3:1000:1700000000000", "Etude.mp3"},
        {"Etude.mp3", "Etude.mp3"},
        {"a:b", "a:b"},
        {"", ""},
        {"x:y:z:w", "z"},
        {"fs:1:", ""},
        // Names with ":" keep their whole name in both forms.
        {"fs:1:Sinfonie 5: I. Allegro.mp3", "Sinfonie 5: I. Allegro.mp3"},
        {"file:3:Sinfonie 5: I. Allegro.mp3:4096:-12", "Sinfonie 5: I. Allegro.mp3"},
        {"file:3:a:b:c:1:2", "a:b:c"},
        // A file-form key with too few parts falls back to the third part.
        {"file:1:Etude.mp3:1000", "Etude.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trackKey::fileNamePart(QString::fromUtf8(c.key)).toString(), QString::fromUtf8(c.name)) << c.key;
}

}  // namespace
}  // namespace orvanta
