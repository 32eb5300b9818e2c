/*
 * Checks what the storage service writes to its boxes, what it reads back, and what it answers
 * when nothing or something unusable is stored. The fixture runs the real engine on a temporary
 * folder. Tests go through the service for normal use and reach into the boxes to see the stored
 * form or to plant odd values. Much of the code concerns loops and tempos found by file name when
 * the exact track key has none. That lookup has to stay right through overwrites, deletions,
 * restarts, very long keys and a failed compaction.
 */
#include "binary/binary_writer_impl.h"
#include "models/type_error.h"
#include "registry/type_registry_impl.h"
#include "services/storage_service.h"
#include "temp_dir.h"

#include <tarnel/tarnel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A storage service over its own engine; reopen() starts over on the same folder as
// the next program start would.
class StorageTest : public testing::Test {
protected:
    // The first start takes the same path as a restart, as resetting the two empty pointers does
    // nothing.
    void SetUp() override { reopen(); }

    void reopen()
    {
        // The storage was built on *store, so it goes first. The old engine is then dropped
        // explicitly, because assigning the new one directly would construct it while the old one
        // still had the same folder open.
        storage.reset();
        store.reset();
        store = std::make_unique<tarnel::TarnelImpl>();
        storage = std::make_unique<StorageService>(*store);
        storage->initialize(QString::fromStdString(folder().string()));
    }

    fs::path folder() const { return dir / "Documents"; }
    // Goes past the service, to look at stored values or to plant ones the service would not write
    // itself.
    tarnel::BoxImpl& box(const char* name) { return store->box(name); }

    // Members are destroyed in reverse order: storage, then store, then the folder. Moving this
    // line below them would take the folder away under an open engine.
    TempDir dir;
    std::unique_ptr<tarnel::TarnelImpl> store;
    std::unique_ptr<StorageService> storage;
};

TEST_F(StorageTest, FirstStartCreatesFourEmptyBoxesAndReadsDefaults)
{
    for (const char* name : {"directories", "tracks", "lastselected", "settings"}) {
        EXPECT_TRUE(fs::exists(folder() / (std::string(name) + ".tarnel"))) << name;
        EXPECT_TRUE(fs::exists(folder() / (std::string(name) + ".lock"))) << name;
        // The files stay empty, so the defaults checked below come from the getters and are not
        // written at the first start.
        EXPECT_EQ(fs::file_size(folder() / (std::string(name) + ".tarnel")), 0u) << name;
    }
    EXPECT_EQ(storage->getVolume(), 1.0);
    EXPECT_FALSE(storage->getPlayFromAAfterTrackChange());
    for (int slot : {1, 2, 3}) {
        EXPECT_EQ(storage->getSlotSource(slot)->mode, SlotMode::none);
        EXPECT_EQ(storage->getSlotSource(slot)->slot, slot);
        EXPECT_FALSE(storage->getLastSelected(slot).has_value());
    }
    EXPECT_TRUE(storage->getAllTrackLoops().empty());
}

TEST_F(StorageTest, EverythingSurvivesARestart)
{
    // Zero is worth testing here because the default is 1.0: code that took 0 for "not set" would
    // bring the full volume back. The option is likewise set to the opposite of its default.
    storage->saveVolume(0.0);
    storage->savePlayFromAAfterTrackChange(true);
    storage->saveSlotSource(*SlotSource::make(2, SlotMode::files, "[Dateien] 2 geladen", std::nullopt, {"/a.mp3", "/b.mp3"}));
    storage->saveSlotSource(*SlotSource::make(1, SlotMode::directory, "[Ordner] Musik", QString("/m/Musik"), {}));
    storage->saveLastSelected(2, "file:2:a.mp3:10:20");
    storage->saveTrackLoop("fs:1:x.mp3", *TrackLoop::make(12.0, -1.0, true));
    reopen();

    EXPECT_EQ(storage->getVolume(), 0.0);
    EXPECT_TRUE(storage->getPlayFromAAfterTrackChange());
    const SlotSourcePtr files = storage->getSlotSource(2);
    EXPECT_EQ(files->mode, SlotMode::files);
    EXPECT_EQ(files->filePaths, (QStringList{"/a.mp3", "/b.mp3"}));
    EXPECT_EQ(storage->getSlotSource(1)->folderPath, "/m/Musik");
    EXPECT_EQ(storage->getLastSelected(2), "file:2:a.mp3:10:20");
    const TrackLoopPtr loop = storage->getTrackLoop("fs:1:x.mp3");
    EXPECT_EQ(loop->a, 12.0);
    EXPECT_EQ(loop->b, -1.0);
    EXPECT_TRUE(loop->enabled);
}

// Looks at the kinds inside the boxes, since a getter that converts numbers would hide a wrong
// one.
TEST_F(StorageTest, ValuesAreWrittenInTheirDeclaredKinds)
{
    storage->saveVolume(1.0);
    storage->saveSlotSource(*SlotSource::empty(3));
    storage->saveTrackLoop("k", *TrackLoop::make(5.0, 6.0, false));

    EXPECT_TRUE(box("settings").get("volume")->is<double>()) << "a whole volume is still a double";
    // The slot number itself is the key, as an integer and not as text.
    const auto* source = box("directories").get(3)->get<tarnel::ValueMap>();
    ASSERT_NE(source, nullptr);
    // The entries are checked by position, so their order in the map is part of the stored form. A
    // slot without a folder still has its folderPath entry, with null as the value.
    ASSERT_EQ(source->size(), 4u);
    EXPECT_EQ(source->at(0).first, tarnel::Value("mode"));
    EXPECT_EQ(source->at(1).first, tarnel::Value("folderPath"));
    EXPECT_TRUE(source->at(1).second.isNull());
    EXPECT_EQ(source->at(2).first, tarnel::Value("label"));
    EXPECT_EQ(source->at(3).first, tarnel::Value("filePaths"));
    EXPECT_TRUE(source->at(3).second.is<tarnel::Value::TextList>()) << "an empty path list is a list of texts";
    const auto* loop = box("tracks").get("k")->get<tarnel::ValueMap>();
    ASSERT_NE(loop, nullptr);
    // The first entry is A, here 5.0: a whole number has to stay a double.
    EXPECT_TRUE(loop->at(0).second.is<double>());
}

TEST_F(StorageTest, UnknownKeyGivesTheDefaultLoop)
{
    const TrackLoopPtr loop = storage->getTrackLoop("fs:1:never.mp3");
    EXPECT_EQ(loop->a, 0.0);
    EXPECT_EQ(loop->b, -1.0);
    EXPECT_FALSE(loop->enabled);
}

// The stored key is in the file form and the asked one in the folder form, with another slot. Only
// the name song.mp3 connects them.
TEST_F(StorageTest, FallbackFindsTheSameFileInAnotherSlotAndOnlyReads)
{
    storage->saveTrackLoop("file:1:song.mp3:1000:5", *TrackLoop::make(1.0, 2.0, true));
    const TrackLoopPtr loop = storage->getTrackLoopIgnoringSlot("fs:2:song.mp3");
    EXPECT_EQ(loop->a, 1.0);
    // Still one loop: finding it by name must not store a copy under the key that was asked for.
    EXPECT_EQ(storage->getAllTrackLoops().size(), 1u);
}

TEST_F(StorageTest, FallbackTable)
{
    struct Case {
        const char* name;
        // Saved in the order written, which is why the second case lists slot 3 before slot 1: the
        // lower slot has to win although it came last.
        std::vector<std::pair<const char*, double>> stored;  // key and its A
        const char* asked;
        double expectedA;
    };
    // An expected 0.0 is the A of the default loop, so the stored loops use other values. In a
    // file key the name runs from the second colon up to the last two numbers, which keeps a name
    // such as "Sinfonie 5: II. Adagio.mp3" whole despite its own colon.
    const Case cases[] = {
        {"file form wins over folder form", {{"fs:1:song.mp3", 1.0}, {"file:3:song.mp3:9:9", 3.0}}, "fs:2:song.mp3", 3.0},
        {"lower slot wins within a form", {{"fs:3:song.mp3", 3.0}, {"fs:1:song.mp3", 1.0}}, "fs:2:song.mp3", 1.0},
        {"exact key wins", {{"fs:1:song.mp3", 1.0}, {"fs:2:song.mp3", 2.0}}, "fs:2:song.mp3", 2.0},
        {"case-sensitive names", {{"fs:1:Song.mp3", 1.0}}, "fs:2:song.mp3", 0.0},
        {"no match gives the default", {{"fs:1:other.mp3", 1.0}}, "fs:2:song.mp3", 0.0},
        {"short keys are their own name", {{"song.mp3", 5.0}}, "fs:2:song.mp3", 5.0},
        {"names with colons stay apart",
         {{"fs:1:Sinfonie 5: I. Allegro.mp3", 1.0}, {"fs:1:Sinfonie 5: II. Adagio.mp3", 2.0}},
         "file:2:Sinfonie 5: II. Adagio.mp3:10:10",
         2.0},
    };
    for (const Case& c : cases) {
        // Without this the loops of earlier cases would still be found by name, as nearly all
        // cases use song.mp3.
        storage->deleteAllTrackLoops();
        for (const auto& [key, a] : c.stored)
            storage->saveTrackLoop(key, *TrackLoop::make(a, -1.0, false));
        EXPECT_EQ(storage->getTrackLoopIgnoringSlot(c.asked)->a, c.expectedA) << c.name;
    }
}

TEST_F(StorageTest, FallbackFollowsSavesBeforeAndAfterARestart)
{
    storage->saveTrackLoop("fs:3:song.mp3", *TrackLoop::make(3.0, -1.0, false));
    reopen();
    // Slot 1 sorts before the slot 3 key known from the open, so it takes over the name. Saving
    // slot 3 again with 9.0 must not win it back, and the later change of slot 1 to 7.0 must show
    // at once.
    storage->saveTrackLoop("fs:1:song.mp3", *TrackLoop::make(1.0, -1.0, false));
    storage->saveTrackLoop("fs:3:song.mp3", *TrackLoop::make(9.0, -1.0, false));
    EXPECT_EQ(storage->getTrackLoopIgnoringSlot("fs:2:song.mp3")->a, 1.0) << "the lowest key, not the last saved";
    storage->saveTrackLoop("fs:1:song.mp3", *TrackLoop::make(7.0, -1.0, false));
    EXPECT_EQ(storage->getTrackLoopIgnoringSlot("fs:2:song.mp3")->a, 7.0);
}

// The index of file names grows from empty, and from the size it had at the open: every
// name still leads to its lowest key.
TEST_F(StorageTest, FallbackFindsEachOfManyFilesBeforeAndAfterARestart)
{
    // Builds the key of the same numbered file in any slot, so that saving and asking can differ
    // in the slot alone.
    const auto track = [](const char* slot, int i) { return QStringLiteral("fs:%1:track %2.mp3").arg(slot).arg(i); };
    for (int i = 0; i < 300; ++i)
        storage->saveTrackLoop(track("3", i), *TrackLoop::make(3.0, -1.0, false));
    // An assertion that ends the test at the first miss, instead of reporting up to 300 of them.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(storage->getTrackLoopIgnoringSlot(track("1", i))->a, 3.0) << i;
    reopen();
    // Slot 2 sorts before slot 3, so the first 300 names, known since the open, must change from
    // 3.0 to 2.0. The other 300 are new and make the index grow.
    for (int i = 0; i < 600; ++i)
        storage->saveTrackLoop(track("2", i), *TrackLoop::make(2.0, -1.0, false));
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(storage->getTrackLoopIgnoringSlot(track("1", i))->a, 2.0) << i;
}

TEST_F(StorageTest, ALoopSavedOverAnEntryThatHeldNoLoopIsFoundByTheFallback)
{
    // The reopen lets the service meet this key while it holds a text and no loop. The save
    // afterwards finds the key already in the box and must still make it known to the lookup by
    // name.
    box("tracks").put("fs:1:song.mp3", "not a loop");
    reopen();
    storage->saveTrackLoop("fs:1:song.mp3", *TrackLoop::make(4.0, 5.0, true));
    EXPECT_EQ(storage->getTrackLoopIgnoringSlot("fs:2:song.mp3")->a, 4.0);
}

TEST_F(StorageTest, AllLoopsComeInCodeUnitOrder)
{
    // Expected is the order of the code units, not that of a language: "Z" comes before "f",
    // "file" before "fs", and "z" (U+007A) before "ä" (U+00E4).
    for (const char* key : {"fs:2:b.mp3", "fs:1:z.mp3", "file:3:a.mp3:1:1", "Zed", "fs:1:\xc3\xa4.mp3"})
        storage->saveTrackLoop(QString::fromUtf8(key), *TrackLoop::defaultLoop());
    QStringList keys;
    for (const auto& [key, loop] : storage->getAllTrackLoops())
        keys.append(key);
    EXPECT_EQ(keys, (QStringList{"Zed", "file:3:a.mp3:1:1", "fs:1:z.mp3", QString::fromUtf8("fs:1:\xc3\xa4.mp3"),
                                 "fs:2:b.mp3"}));
}

TEST_F(StorageTest, DeleteAllEmptiesTheLoops)
{
    storage->saveTrackLoop("fs:1:a.mp3", *TrackLoop::make(1.0, 2.0, true));
    storage->deleteAllTrackLoops();
    EXPECT_TRUE(storage->getAllTrackLoops().empty());
    // The lookup by name has to be emptied along with the box, otherwise it would still lead to
    // the deleted key.
    EXPECT_EQ(storage->getTrackLoopIgnoringSlot("fs:2:a.mp3")->a, 0.0);
    EXPECT_EQ(fs::file_size(folder() / "tracks.tarnel"), 0u);
}

TEST_F(StorageTest, TrackKeysBeyondTheBoxKeyLimitAreKeptWhole)
{
    const QString longName = QString(300, QChar(u'\u00e9')) + ".mp3";  // 604 UTF-8 bytes
    const QString longKey = "fs:1:" + longName;
    // The prefix takes 5 bytes and the name 250. This is the longest key that is still stored as
    // it is, while the long key above has 609 bytes.
    const QString limitKey = "fs:2:" + QString(250, 'x');  // exactly 255 bytes
    storage->saveTrackLoop(longKey, *TrackLoop::make(7.0, 8.0, true));
    storage->saveTrackLoop(limitKey, *TrackLoop::make(1.0, 2.0, false));
    storage->saveTrackLoop("fs:1:a.mp3", *TrackLoop::make(3.0, 4.0, false));
    reopen();

    EXPECT_EQ(storage->getTrackLoop(longKey)->a, 7.0);
    EXPECT_EQ(storage->getTrackLoopIgnoringSlot("fs:3:" + longName)->a, 7.0);
    EXPECT_TRUE(box("tracks").containsKey(limitKey.toStdString())) << "keys within the limit keep their form";

    QStringList keys;
    for (const auto& [key, loop] : storage->getAllTrackLoops())
        keys.append(key);
    // The long key stands where its full text belongs, between "fs:1:a.mp3" and the slot 2 key.
    // Sorting by a shortened stored key could put it elsewhere.
    EXPECT_EQ(keys, (QStringList{"fs:1:a.mp3", longKey, limitKey}));

    // Saving the long key again must replace its loop, so the count below stays at three.
    storage->saveTrackLoop(longKey, *TrackLoop::make(9.0, 10.0, true));
    EXPECT_EQ(storage->getTrackLoop(longKey)->a, 9.0);
    EXPECT_EQ(storage->getAllTrackLoops().size(), 3u);

    storage->deleteAllTrackLoops();
    EXPECT_EQ(storage->getTrackLoop(longKey)->a, 0.0);
}

// A put whose frame is in the file but whose compaction then fails has stored its loop:
// the fallback by file name and the order of long keys know the key at once.
TEST_F(StorageTest, ALoopWhoseCompactionFailedIsKnownAtOnce)
{
    const QString longName = QString(300, QChar(u'\u00e9')) + ".mp3";
    // One key that fits into the box and one beyond its limit, because the long one also needs its
    // full text to be known after the failure.
    const struct {
        QString key;
        QString sameFileElsewhere;
    } cases[] = {
        {"fs:1:song.mp3", "fs:2:song.mp3"},
        {"fs:1:" + longName, "fs:3:" + longName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.left(20).toStdString());
        // Both objects let go of the folder before it is deleted, and the tracks file is then
        // written by hand while no engine is open.
        storage.reset();
        store.reset();
        fs::remove_all(folder());
        fs::create_directories(folder());
        {
            // 62 frames of one loop: the next put finds 61 superseded ones and compacts.
            tarnel::TypeRegistryImpl registry;
            tarnel::BinaryWriterImpl writer(registry);
            for (int i = 0; i < 62; ++i) {
                // All frames share one key, so only the last one counts when the file is read: i =
                // 61 gives an A of 6.1.
                tarnel::Frame frame = tarnel::Frame::put(
                    "fs:1:a.mp3", tarnel::ValueMap{{"a", i / 10.0}, {"b", -1.0}, {"enabled", false}});
                writer.writeFrame(frame);
            }
            // The stream is closed at the end of this block, which puts all bytes into the file
            // before the reopen reads it.
            std::ofstream file(folder() / "tracks.tarnel", std::ios::binary);
            file.write(reinterpret_cast<const char*>(writer.toBytes().data()),
                       static_cast<std::streamsize>(writer.toBytes().size()));
        }
        reopen();
        // Created after the reopen and before the save, so that the open runs undisturbed and only
        // the compaction meets a directory in the place of its file.
        fs::create_directory(folder() / "tracks.tarnelc");  // the compaction cannot create its file

        // The exception does not mean that nothing was stored. The reads below, made without a
        // reopen, must all find the new loop: by its key, by its file name and in the full list.
        EXPECT_THROW(storage->saveTrackLoop(c.key, *TrackLoop::make(4.0, 5.0, true)), std::system_error);
        EXPECT_EQ(storage->getTrackLoop(c.key)->a, 4.0);
        EXPECT_EQ(storage->getTrackLoopIgnoringSlot(c.sameFileElsewhere)->a, 4.0);
        QStringList keys;
        for (const auto& [key, loop] : storage->getAllTrackLoops())
            keys.append(key);
        EXPECT_EQ(keys, (QStringList{"fs:1:a.mp3", c.key}));
    }
}

TEST_F(StorageTest, OptionIsTrueOnlyForTheBooleanTrue)
{
    // Neither the text "true" nor the number 1 counts as on, and null reads as off.
    const std::pair<tarnel::Value, bool> cases[] = {
        {tarnel::Value(true), true}, {tarnel::Value(false), false}, {tarnel::Value("true"), false},
        {tarnel::Value(1), false},   {tarnel::Value(), false},
    };
    for (const auto& [value, expected] : cases) {
        box("settings").put("playFromAAfterTrackChange", value);
        EXPECT_EQ(storage->getPlayFromAAfterTrackChange(), expected) << value.toString();
    }
}

TEST_F(StorageTest, AnIntegerVolumeReadsAsTheSameNumber)
{
    // Zero differs from the default 1.0, so the test can tell an integer that was read from one
    // that was ignored.
    box("settings").put("volume", 0);
    EXPECT_EQ(storage->getVolume(), 0.0);
}

TEST_F(StorageTest, ValuesOfAnotherKindReadAsNothingStoredAndStayUntilChanged)
{
    // Plants a value of the wrong kind in four boxes: a text as volume, a list as slot source, a
    // number as last selection and a text as loop.
    box("settings").put("volume", "laut");
    box("directories").put(1, tarnel::Value::TextList{"x"});
    box("lastSelected").put(2, 42);
    box("tracks").put("fs:1:a.mp3", "not a loop");
    // Writes to the same box as the bad volume. The volume must survive that unchanged, as the
    // last check confirms.
    storage->savePlayFromAAfterTrackChange(true);
    reopen();

    EXPECT_EQ(storage->getVolume(), 1.0);
    EXPECT_EQ(storage->getSlotSource(1)->mode, SlotMode::none);
    EXPECT_FALSE(storage->getLastSelected(2).has_value());
    EXPECT_EQ(storage->getTrackLoop("fs:1:a.mp3"), TrackLoop::defaultLoop());
    EXPECT_EQ(storage->getTrackLoopIgnoringSlot("fs:2:a.mp3"), TrackLoop::defaultLoop());
    EXPECT_TRUE(storage->getAllTrackLoops().empty());
    EXPECT_TRUE(storage->getPlayFromAAfterTrackChange()) << "the other settings are untouched";
    EXPECT_EQ(*box("settings").get("volume"), tarnel::Value("laut")) << "left alone until the user changes it";
}

// The counterpart to the test above: a stored value that is no map at all counts as nothing
// stored, but a map with a wrong kind inside throws. Callers of these getters have to expect both.
TEST_F(StorageTest, WrongKindsInsideAStoredMapAreTypeErrors)
{
    box("tracks").put("fs:1:a.mp3", tarnel::ValueMap{{"a", "zwölf"}});
    box("directories").put(1, tarnel::ValueMap{{"label", 5}});
    EXPECT_THROW(storage->getTrackLoop("fs:1:a.mp3"), TypeError);
    // One bad entry is enough to make reading all loops fail; it is not skipped.
    EXPECT_THROW(storage->getAllTrackLoops(), TypeError);
    EXPECT_THROW(storage->getSlotSource(1), TypeError);
}

TEST_F(StorageTest, AReadRightAfterASaveSeesTheNewValue)
{
    storage->saveTrackLoop("fs:1:a.mp3", *TrackLoop::make(1.0, 2.0, true));
    EXPECT_EQ(storage->getTrackLoop("fs:1:a.mp3")->b, 2.0);
    storage->saveLastSelected(1, "fs:1:a.mp3");
    EXPECT_EQ(storage->getLastSelected(1), "fs:1:a.mp3");
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

TEST_F(StorageTest, TrackTempoLivesInABoxOfItsOwnAsSpeedAndPitch)
{
    // Nothing is stored yet, so this is the default: speed 1.0 and pitch 0.
    EXPECT_EQ(storage->getTrackTempoIgnoringSlot("fs:1:a.mp3"), TempoSetting{}) << "never set: 100 % and 0";
    storage->saveTrackTempo("fs:1:a.mp3", {0.75, -2.5});
    storage->saveTrackTempo("fs:1:b.mp3", {1.0, 0.0});
    reopen();

    EXPECT_EQ(storage->getTrackTempoIgnoringSlot("fs:1:a.mp3"), (TempoSetting{0.75, -2.5}));
    EXPECT_EQ(*box("trackplayback").get("fs:1:b.mp3"), (tarnel::Value(tarnel::ValueMap{{"speed", 1.0}, {"pitch", 0.0}})))
        << "both entries doubles, also when whole";
    // The tempo has the same track keys as the loops but a separate box, so saving one must not
    // create a loop for the track.
    EXPECT_EQ(fs::file_size(folder() / "tracks.tarnel"), 0u) << "the loops' box is untouched";
    EXPECT_TRUE(storage->getAllTrackLoops().empty());
}

TEST_F(StorageTest, TrackTempoFallsBackToTheSameFileLikeItsLoop)
{
    const QString longName = QString(300, QChar(u'\u00e9')) + ".mp3";
    struct Case {
        const char* name;
        QString stored;
        QString asked;
        TempoSetting expected;
    };
    // Speed 0.5 and pitch 3.0 both differ from the default, so a lookup that fails cannot pass for
    // one that succeeds. The case with another file expects exactly that default.
    const Case cases[] = {
        {"exact key", "fs:1:song.mp3", "fs:1:song.mp3", {0.5, 3.0}},
        {"another slot", "fs:1:song.mp3", "fs:2:song.mp3", {0.5, 3.0}},
        {"a file key whose time changed", "file:1:song.mp3:100:5", "file:1:song.mp3:100:9", {0.5, 3.0}},
        {"another file", "fs:1:song.mp3", "fs:1:other.mp3", {}},
        {"a long key", "fs:1:" + longName, "fs:3:" + longName, {0.5, 3.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the box directly, and the reopen then gives the service a fresh start, so that a
        // tempo from the previous case cannot be found by name.
        box("trackplayback").clear();
        reopen();
        storage->saveTrackTempo(c.stored, {0.5, 3.0});
        EXPECT_EQ(storage->getTrackTempoIgnoringSlot(c.asked), c.expected);
        reopen();
        EXPECT_EQ(storage->getTrackTempoIgnoringSlot(c.asked), c.expected) << "after a restart";
    }
}

// Unlike a loop with a wrong kind inside, a damaged tempo does not throw: whatever can be used is
// used.
TEST_F(StorageTest, DamagedTrackTempoPlaysAsNearAsItCan)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Speed and pitch are judged separately, so a text as speed gives 1.0 while the pitch of 3.0
    // stays. Values out of range move to the nearest limit, 5.0 to 2.0 and -40.0 to -12.0. A speed
    // that is not a number becomes 1.0, and the pitch 0.123456 is rounded to 0.12.
    const std::pair<tarnel::Value, TempoSetting> cases[] = {
        {tarnel::Value("schnell"), {}},
        {tarnel::Value(tarnel::ValueMap{{"speed", "x"}, {"pitch", 3.0}}), {1.0, 3.0}},
        {tarnel::Value(tarnel::ValueMap{{"speed", 1}, {"pitch", -1}}), {1.0, -1.0}},
        {tarnel::Value(tarnel::ValueMap{{"speed", 5.0}, {"pitch", -40.0}}), {2.0, -12.0}},
        {tarnel::Value(tarnel::ValueMap{{"speed", nan}, {"pitch", 0.123456}}), {1.0, 0.12}},
        {tarnel::Value(tarnel::ValueMap{}), {}},
    };
    for (const auto& [value, expected] : cases) {
        // Overwrites the same key each time and reads without a reopen, so the result must come
        // from the value just put.
        box("trackplayback").put("fs:1:a.mp3", value);
        EXPECT_EQ(storage->getTrackTempoIgnoringSlot("fs:1:a.mp3"), expected) << value.toString();
    }
}

}  // namespace
}  // namespace orvanta
