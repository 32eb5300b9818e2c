/*
 * Fills the three track slots from folders and picked files, then restores, reloads and selects
 * from them and checks the controller, the storage and the calls the audio component received. A
 * slot's source and track list are kept apart from the track that is loaded, so changing a slot
 * does not disturb playback. Loading goes from the slot's selection to the current track and on to
 * the audio component, and several tests pin down how far it gets when a step fails. The calls and
 * changes counters are shared with the fixture, so tests clear them just before the action they
 * measure.
 */
#include "controller_fixture.h"

#include <filesystem>

namespace orvanta::test {
namespace {

// Keeps the slot's order, so the comparisons check the sorting as well as the content.
QStringList trackNames(const SlotStatePtr& state)
{
    QStringList names;
    for (const TrackItemPtr& track : state->tracks)
        names.append(track->name);
    return names;
}

TEST_F(ControllerTest, FreshStartHasThreeEmptySlotsAndDefaults)
{
    ASSERT_EQ(controller->slotStates().size(), 3u);
    for (int slot : {1, 2, 3}) {
        const SlotStatePtr& state = controller->slotStates().at(slot);
        EXPECT_EQ(state->source->label, "[Leer]");
        EXPECT_EQ(state->source->mode, SlotMode::none);
        EXPECT_TRUE(state->tracks.isEmpty());
        EXPECT_FALSE(state->selectedIndex.has_value());
    }
    EXPECT_EQ(controller->volume.value(), 1.0);
    EXPECT_FALSE(controller->playFromAAfterTrackChange.value());
    EXPECT_EQ(controller->currentTrack(), nullptr);
    EXPECT_EQ(controller->loop.value(), TrackLoop::defaultLoop());
    EXPECT_TRUE(audio->calls.isEmpty()) << "nothing reaches the audio component before a track is loaded";
}

TEST_F(ControllerTest, StoredVolumeAndOptionAreReadAtConstructionAndSentWithTheFirstLoad)
{
    // Zero differs from the default of 1.0 and must not be taken for a missing value.
    storage.saveVolume(0.0);
    storage.savePlayFromAAfterTrackChange(true);
    // The fixture's controller read its settings when it was made, so a new one is needed to see
    // the stored values.
    makeController();
    EXPECT_EQ(controller->volume.value(), 0.0);
    EXPECT_TRUE(controller->playFromAAfterTrackChange.value());
    EXPECT_TRUE(audio->calls.isEmpty());

    const TrackItemPtr track = loadOneTrack();
    (void)track;
    EXPECT_EQ(audio->currentVolume(), 0.0);
}

TEST_F(ControllerTest, InitializeRestoresSlotsAndSelections)
{
    for (const char* name : {"a.mp3", "b.mp3", "c.wav"})
        dir.write(std::string("folder/") + name, "x");
    const auto picked = dir.write("picked/one.ogg", "x");
    // The sources go straight into storage, as an earlier run would have left them: a folder, a
    // list with one missing file, and a folder that does not exist.
    storage.saveSlotSource(*SlotSource::make(1, SlotMode::directory, "[Ordner] folder", qstr(dir / "folder"), {}));
    storage.saveSlotSource(*SlotSource::make(2, SlotMode::files, "[Dateien] 1 geladen", std::nullopt,
                                             {qstr(picked), qstr(dir / "gone.mp3")}));
    storage.saveSlotSource(*SlotSource::make(3, SlotMode::directory, "[Ordner] weg", qstr(dir / "weg"), {}));
    storage.saveLastSelected(1, "fs:1:b.mp3");
    // No track in slot 2 has this key, so the slot comes back without a selection.
    storage.saveLastSelected(2, "file:2:unknown.mp3:1:1");

    makeController();
    controller->initialize();

    // One announcement covers all three slots.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(trackNames(controller->slotStates().at(1)), (QStringList{"a.mp3", "b.mp3", "c.wav"}));
    // The stored key fs:1:b.mp3 is turned into its place in the sorted list, index 1.
    EXPECT_EQ(controller->slotStates().at(1)->selectedIndex, 1);
    // The path of gone.mp3 is dropped from the tracks because the file is not there.
    EXPECT_EQ(trackNames(controller->slotStates().at(2)), QStringList{"one.ogg"});
    EXPECT_FALSE(controller->slotStates().at(2)->selectedIndex.has_value());
    EXPECT_EQ(controller->slotStates().at(3)->source->label, "[Ordner] weg");
    EXPECT_EQ(controller->slotStates().at(3)->source->mode, SlotMode::directory);
    // A missing folder empties the track list but leaves the slot its source and label.
    EXPECT_TRUE(controller->slotStates().at(3)->tracks.isEmpty());
    EXPECT_EQ(controller->currentTrack(), nullptr) << "restoring loads nothing";
    EXPECT_TRUE(audio->calls.isEmpty());
}

TEST_F(ControllerTest, CancelledPickChangesAndAnnouncesNothing)
{
    // Each picker below uses up one queued answer, hence two.
    dialogs.cancel();
    dialogs.cancel();
    controller->pickDirectory(2);
    controller->pickFiles(2);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(controller->slotStates().at(2)->source->mode, SlotMode::none);
    EXPECT_EQ(storage.getSlotSource(2)->mode, SlotMode::none);
}

TEST_F(ControllerTest, PickStoresTheSourceAndLeavesThePlayingTrackAlone)
{
    const TrackItemPtr track = loadOneTrack();
    playing();
    audio->calls.clear();

    // Replaces the source of the very slot the playing track came from. The new list has no
    // fs:1:song.mp3, so the selection goes, while the current track stays.
    fillFolderSlot(1, {"x.flac", "y.flac"}, "other");

    EXPECT_GE(changes, 1);
    EXPECT_EQ(trackNames(controller->slotStates().at(1)), (QStringList{"x.flac", "y.flac"}));
    EXPECT_FALSE(controller->slotStates().at(1)->selectedIndex.has_value());
    EXPECT_EQ(storage.getSlotSource(1)->folderPath, qstr(dir / "other"));
    EXPECT_EQ(controller->currentTrack(), track);
    EXPECT_TRUE(audio->calls.isEmpty());
    EXPECT_EQ(storage.getLastSelected(1), "fs:1:song.mp3") << "the stored last selection stays";
}

TEST_F(ControllerTest, PickFilesFillsAFilesSlot)
{
    const auto a = dir.write("x/a.mp3", "x");
    dialogs.answer(QStringList{qstr(a)});
    controller->pickFiles(3);
    EXPECT_EQ(controller->slotStates().at(3)->source->mode, SlotMode::files);
    EXPECT_EQ(controller->slotStates().at(3)->source->label, "[Dateien] 1 geladen");
    EXPECT_EQ(storage.getSlotSource(3)->filePaths, QStringList{qstr(a)});
}

TEST_F(ControllerTest, EachSlotsPickersOpenInThatSlotsFolder)
{
    const QString folder = fillFolderSlot(1, {"a.mp3"});
    const auto file = dir.write("x/b.mp3", "x");
    dialogs.answer(QStringList{qstr(file)});
    controller->pickFiles(3);

    // A folder slot opens in its folder, a files slot in the folder that holds its file.
    const struct {
        int slot;
        QString opensIn;
    } cases[] = {{1, folder}, {3, qstr(dir / "x")}};
    for (const auto& c : cases) {
        // Both dialogs are cancelled, so the slot keeps its source and the second picker starts
        // from the same state as the first.
        dialogs.cancel();
        dialogs.cancel();
        controller->pickFiles(c.slot);
        controller->pickDirectory(c.slot);
        const auto& requests = dialogs.requests();
        // Filling the slots made requests of its own; the last two belong to this round.
        for (auto request = requests.end() - 2; request != requests.end(); ++request)
            EXPECT_EQ(request->startFolder, c.opensIn) << "slot " << c.slot << ", dialog " << request->kind;
    }
}

TEST_F(ControllerTest, DisposedWhileTheDialogIsOpenNothingHappensAfterwards)
{
    dir.write("music/a.mp3", "x");
    // The callback disposes the controller while the dialog is open, and a valid folder is
    // answered after that. The answer must then be dropped, neither stored nor announced.
    dialogs.answer(qstr(dir / "music"), [this] { controller->dispose(); });
    controller->pickDirectory(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(storage.getSlotSource(1)->mode, SlotMode::none);
}

TEST_F(ControllerTest, ReloadCarriesTheSelectionByKeyAndClearsItWhenTheFileIsGone)
{
    const QString folder = fillFolderSlot(1, {"b.mp3", "c.mp3"});
    controller->selectTrack(1, 1);  // c.mp3
    flush();
    // The new file sorts before the others and moves c.mp3 from index 1 to 2. Carrying the index
    // over instead of the key would select b.mp3.
    dir.write("music/a.mp3", "x");
    controller->reloadSlot(1);
    EXPECT_EQ(trackNames(controller->slotStates().at(1)), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(controller->slotStates().at(1)->selectedIndex, 2);

    const TrackItemPtr playingTrack = controller->currentTrack();
    audio->calls.clear();
    // With the file gone its key matches nothing, so the selection is cleared, but the loaded
    // track and the audio are left alone.
    std::filesystem::remove(dir / "music/c.mp3");
    controller->reloadSlot(1);
    EXPECT_FALSE(controller->slotStates().at(1)->selectedIndex.has_value());
    EXPECT_EQ(controller->currentTrack(), playingTrack);
    EXPECT_TRUE(audio->calls.isEmpty());
    (void)folder;
}

TEST_F(ControllerTest, ReloadOfAFilesOrEmptySlotDoesNothing)
{
    const auto a = dir.write("x/a.mp3", "x");
    dialogs.answer(QStringList{qstr(a)});
    controller->pickFiles(2);
    // Lies beside the picked file, yet a files slot holds just the paths that were picked, so the
    // count stays at 1.
    dir.write("x/b.mp3", "x");
    changes = 0;
    controller->reloadSlot(2);
    controller->reloadSlot(3);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(controller->slotStates().at(2)->tracks.size(), 1);
}

TEST_F(ControllerTest, SelectingLoadsTheTrackInOrder)
{
    fillFolderSlot(2, {"a.mp3", "b.mp3"});
    storage.saveTrackLoop("fs:2:b.mp3", *TrackLoop::make(3.0, 9.0, true));
    // A position other than zero, so that the reset by the load can be seen.
    controller->position.set(seconds(42));
    changes = 0;

    controller->selectTrack(1, 2);

    const TrackItemPtr b = controller->slotStates().at(2)->tracks.at(1);
    EXPECT_EQ(controller->currentTrack(), b);
    EXPECT_EQ(controller->slotStates().at(2)->selectedIndex, 1);
    // The old track is stopped before the new source is set, and the volume goes first so that it
    // holds from the start.
    EXPECT_EQ(audio->calls, (QStringList{"setVolume 1", "stop", "setSource " + b->path}));
    EXPECT_EQ(storage.getLastSelected(2), "fs:2:b.mp3");
    EXPECT_EQ(controller->loop.value()->a, 3.0);
    EXPECT_EQ(controller->loop.value()->b, 9.0);
    EXPECT_EQ(controller->position.value(), microseconds{0});
    // The audio component reports the duration later, through the event queue; it arrives with the
    // flush below.
    EXPECT_FALSE(controller->duration.value().has_value());
    EXPECT_EQ(changes, 2) << "once for the selection, once after loading";

    flush();
    EXPECT_EQ(controller->duration.value(), seconds(180));
}

TEST_F(ControllerTest, LoadingFallsBackToTheLoopOfTheSameFileInAnotherSlot)
{
    // The loaded track's key is fs:1:song.mp3, so this loop can be found just by the file name
    // song.mp3 that both keys contain.
    storage.saveTrackLoop("file:1:song.mp3:10:20", *TrackLoop::make(1.5, 4.0, true));
    loadOneTrack();
    EXPECT_EQ(controller->loop.value()->a, 1.5);
    EXPECT_FALSE(storage.getAllTrackLoops().empty());
    // Still one record: the loop found was not copied under the track's own key.
    EXPECT_EQ(storage.getAllTrackLoops().size(), 1u) << "the fallback only reads";
}

TEST_F(ControllerTest, SelectingOutOfRangeDoesNothing)
{
    fillFolderSlot(1, {"a.mp3"});
    changes = 0;
    // The slot holds one track, so index 1 is the first one past the end.
    controller->selectTrack(1, 1);
    controller->selectTrack(-1, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(controller->currentTrack(), nullptr);
}

TEST_F(ControllerTest, MissingFileIsReportedBeforeAnythingChanges)
{
    const TrackItemPtr first = loadOneTrack();
    playing();
    fillFolderSlot(2, {"gone.mp3"}, "second");
    const TrackItemPtr gone = controller->slotStates().at(2)->tracks.at(0);
    // Removed after the slot was filled, so the list still offers the track and the load is what
    // finds it missing.
    std::filesystem::remove(dir / "second/gone.mp3");
    audio->calls.clear();
    changes = 0;

    controller->selectTrack(0, 2);

    EXPECT_EQ(controller->errorMessage,
              "Track konnte nicht geladen werden: Exception: Datei nicht gefunden: " + gone->path);
    EXPECT_EQ(controller->currentTrack(), first);
    EXPECT_EQ(controller->slotStates().at(2)->selectedIndex, 0) << "the selection has moved already";
    EXPECT_TRUE(audio->calls.isEmpty()) << "the previous track keeps playing";
    EXPECT_EQ(changes, 2);
}

TEST_F(ControllerTest, FailingAudioLoadKeepsTheEarlierSteps)
{
    fillFolderSlot(1, {"bad.mp3"});
    const TrackItemPtr bad = controller->slotStates().at(1)->tracks.at(0);
    // Unlike a missing file, this failure comes late: by then the track is current, its key is
    // stored and the position is reset, and none of that is rolled back.
    audio->failNext("setSource", "Invalid data found when processing input");

    controller->selectTrack(0, 1);

    EXPECT_EQ(controller->errorMessage, "Track konnte nicht geladen werden: Invalid data found when processing input");
    EXPECT_EQ(controller->currentTrack(), bad);
    EXPECT_EQ(storage.getLastSelected(1), "fs:1:bad.mp3");
    EXPECT_EQ(controller->position.value(), microseconds{0});
    EXPECT_FALSE(controller->duration.value().has_value());
}

TEST_F(ControllerTest, ActivateLoadsAndStartsTheSelectedTrackOnly)
{
    fillFolderSlot(1, {"a.mp3", "b.mp3"});
    controller->activateSelectedTrack(1);
    EXPECT_TRUE(audio->calls.isEmpty()) << "no selection, nothing happens";

    controller->selectTrack(0, 1);
    audio->calls.clear();
    controller->activateSelectedTrack(1);
    const QString path = controller->slotStates().at(1)->tracks.at(0)->path;
    // The track is loaded again although it was loaded already; resume follows once the source is
    // set.
    EXPECT_EQ(audio->calls, (QStringList{"setVolume 1", "stop", "setSource " + path, "resume"}));
}

TEST_F(ControllerTest, LoadClearsAnEarlierErrorMessage)
{
    loadOneTrack();
    controller->errorMessage = QStringLiteral("old");
    controller->selectTrack(0, 1);
    EXPECT_FALSE(controller->errorMessage.has_value());
}

TEST_F(ControllerTest, DisposeSilencesEverythingAndDisposesTheAudioOnce)
{
    loadOneTrack();
    playing();
    int positionNotes = 0;
    controller->position.addListener([&] { ++positionNotes; });
    // This report is still waiting in the queue when the controller is disposed, so the flush
    // afterwards would deliver it to a listener that must stay silent.
    audio->reportPosition(seconds(5));  // queued before dispose
    audio->calls.clear();
    changes = 0;

    controller->dispose();
    flush();
    // Gives a timer left running the chance to fire; the calls that follow must have no effect
    // either.
    time->advance(seconds(2));
    controller->play();
    controller->selectTrack(0, 1);
    controller->updateLoop(1.0);
    controller->dispose();

    // Two calls of dispose reach the audio component as one.
    EXPECT_EQ(audio->calls, QStringList{"dispose"});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(positionNotes, 0);
    EXPECT_EQ(time->activeTimers(), 0u);
    // The position listener refers to the local positionNotes, so the controller is destroyed
    // before that variable goes out of scope.
    controller.reset();
}

}  // namespace
}  // namespace orvanta::test
