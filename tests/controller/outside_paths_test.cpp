/*
 * Checks what becomes of paths handed to the controller from outside: openFromOutside picks a slot
 * and loads the first path, while fillSlotFromPaths fills a given slot and loads nothing. Stored
 * slots count when a slot is picked, so paths that arrive before initialize() are held until it
 * has restored them.
 */
#include "controller_fixture.h"

namespace orvanta::test {
namespace {

class OutsidePathsTest : public ControllerTest {
public:
    // The returned paths keep the order of the names, which the tests rely on when they expect the
    // first one to be loaded.
    QStringList writeFiles(const QStringList& names, const std::string& folder = "given")
    {
        QStringList paths;
        for (const QString& name : names) {
            dir.write(folder + "/" + name.toStdString(), "not really audio");
            paths << qstr(dir / folder / name.toStdString());
        }
        return paths;
    }
};

TEST_F(OutsidePathsTest, FileArgumentsFillTheFirstEmptySlotOrSlotThreeAndLoadTheFirst)
{
    struct Case {
        const char* name;
        std::vector<int> filledBefore;
        int slot;
    };
    // The first empty slot is taken, so with 1 and 3 filled it is 2. With none empty, slot 3 is
    // replaced.
    const Case cases[] = {
        {"all empty", {}, 1},
        {"the first two taken", {1, 2}, 3},
        {"a gap", {1, 3}, 2},
        {"none empty", {1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        // The storage outlives the controllers of the rows, so it is emptied before a new one
        // starts; otherwise initialize() would restore the slots of the row before.
        for (int slot = 1; slot <= 3; ++slot)
            storage.saveSlotSource(*SlotSource::empty(slot));
        makeController();
        controller->initialize();
        for (int slot : c.filledBefore)
            fillFolderSlot(slot, {"old.mp3"}, "old");
        const QStringList paths = writeFiles({"z.mp3", "a.mp3"});
        controller->openFromOutside(paths);
        flush();

        const SlotStatePtr state = controller->slotStates().at(c.slot);
        EXPECT_EQ(state->source->mode, SlotMode::files) << c.name;
        EXPECT_EQ(storage.getSlotSource(c.slot)->filePaths, paths) << c.name << ": stored like a pick";
        ASSERT_NE(controller->currentTrack(), nullptr) << c.name;
        EXPECT_EQ(controller->currentTrack()->path, paths.front()) << c.name << ": the first given, not the first sorted";
        EXPECT_EQ(state->selectedTrack(), controller->currentTrack()) << c.name;
        EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::stopped) << c.name << ": loaded, not played";
    }
}

TEST_F(OutsidePathsTest, PathsGivenBeforeTheRestorationWaitForIt)
{
    fillFolderSlot(1, {"kept.mp3"}, "kept");
    makeController();  // a new start: slot 1 is stored, not yet restored
    const QStringList paths = writeFiles({"new.mp3"});
    // Were the paths placed now, slot 1 would still look empty and its stored folder could be
    // overwritten.
    controller->openFromOutside(paths);
    EXPECT_EQ(controller->currentTrack(), nullptr);
    controller->initialize();
    EXPECT_EQ(controller->slotStates().at(1)->source->mode, SlotMode::directory) << "the restored slot stays";
    EXPECT_EQ(controller->slotStates().at(2)->source->filePaths, paths);
    ASSERT_NE(controller->currentTrack(), nullptr);
    EXPECT_EQ(controller->currentTrack()->name, QStringLiteral("new.mp3"));
}

TEST_F(OutsidePathsTest, RefusedPathsLeaveTheSlotAndSayWhy)
{
    controller->initialize();
    fillFolderSlot(2, {"old.mp3"}, "old");
    const SlotStatePtr before = controller->slotStates().at(2);
    changes = 0;
    // One unsuitable file refuses the whole list; a.mp3 is not taken on its own.
    EXPECT_FALSE(controller->fillSlotFromPaths(2, writeFiles({"a.mp3", "notes.pdf"})));
    EXPECT_EQ(controller->slotStates().at(2), before);
    ASSERT_TRUE(controller->errorMessage.has_value());
    EXPECT_TRUE(controller->errorMessage->contains(QStringLiteral("notes.pdf")));
    EXPECT_EQ(changes, 1) << "the banner shows it";

    controller->errorMessage.reset();
    const QString folder = qstr(dir / "given");
    // A single folder becomes a directory source. It also holds the notes.pdf written above, which
    // does not make the call fail.
    EXPECT_TRUE(controller->fillSlotFromPaths(2, {folder}));
    EXPECT_EQ(controller->slotStates().at(2)->source->folderPath, folder);
    EXPECT_EQ(storage.getSlotSource(2)->mode, SlotMode::directory);
    EXPECT_FALSE(controller->errorMessage.has_value());
    EXPECT_EQ(controller->currentTrack(), nullptr) << "a drop loads nothing";
}

}  // namespace
}  // namespace orvanta::test
