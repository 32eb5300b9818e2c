#pragma once

#include "fake_audio_component.h"
#include "path_text.h"
#include "fake_time_source.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

#include "services/audio_player_service.h"
#include "services/csv_converter_service.h"
#include "services/dravik_db_converter_service.h"
#include "services/library_service.h"
#include "services/loop_db_service.h"
#include "services/practice_log_service.h"
#include "services/sections_service.h"
#include "services/storage_service.h"
#include "services/waveform/waveform_service.h"
#include "ui/controllers/player_controller.h"

#include <tarnel/tarnel.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orvanta::test {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A controller on real storage in a temp folder, a fake audio component and fake time.
class ControllerTest : public testing::Test {
public:
    void SetUp() override
    {
        storage.initialize(qstr(dir / "documents"));
        makeController();
    }

    void makeController()
    {
        auto component = std::make_unique<FakeAudioComponent>();
        audio = component.get();
        auto timeSource = std::make_unique<FakeTimeSource>();
        time = timeSource.get();
        makeController(std::move(component), std::move(timeSource));
    }

    // A controller over the given audio component and time, on this fixture's storage and dialogs.
    void makeController(std::unique_ptr<AudioComponent> component, std::unique_ptr<TimeSource> timeSource)
    {
        clockSource = timeSource.get();
        clockSourceAtWallStart = clockSource->now();
        controller = std::make_unique<PlayerController>(
            std::make_unique<AudioPlayerService>(std::move(component)),
            std::make_unique<CsvConverterService>(AndroidFilePermissionService{}, dialogs),
            std::make_unique<LibraryService>(AndroidFilePermissionService{}, dialogs),
            std::make_unique<LoopDbService>(storage, AndroidFilePermissionService{}, dialogs),
            std::make_unique<DravikDbConverterService>(AndroidFilePermissionService{}, dialogs), storage,
            std::make_unique<PracticeLogService>(storage, dialogs, [this] { return localNow(); }),
            std::make_unique<WaveformService>(qstr(dir / "cache")), std::make_unique<SectionsService>(storage),
            std::move(timeSource));
        changes = 0;
        QObject::connect(controller.get(), &PlayerController::changed, [this] { ++changes; });
    }

    // Delivers the queued audio events (and whatever they queue in turn).
    static void flush()
    {
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents();
    }

    // Creates audio files in a folder and fills the slot with it through the dialog.
    QString fillFolderSlot(int slot, const QStringList& names, const std::string& folder = "music")
    {
        for (const QString& name : names)
            dir.write(folder + "/" + name.toStdString(), "not really audio");
        dialogs.answer(qstr(dir / folder));
        controller->pickDirectory(slot);
        return qstr(dir / folder);
    }

    // A folder slot 1 with one track, loaded and its events delivered.
    TrackItemPtr loadOneTrack(microseconds length = seconds(185))
    {
        fillFolderSlot(1, {"song.mp3"});
        const TrackItemPtr track = controller->slotStates().at(1)->tracks.at(0);
        audio->setDurationFor(track->path, length);
        controller->selectTrack(0, 1);
        flush();
        audio->calls.clear();
        changes = 0;
        return track;
    }

    void playing()
    {
        controller->play();
        flush();
    }

    // The local wall clock of the practice log: wallStart when the controller was made,
    // moving on with its time source.
    QDateTime localNow() const
    {
        return wallStart.addMSecs((clockSource->now() - clockSourceAtWallStart).count() / 1000);
    }

    TempDir dir;
    tarnel::TarnelImpl store;
    StorageService storage{store};
    ScriptedDialogs dialogs;
    FakeAudioComponent* audio = nullptr;
    FakeTimeSource* time = nullptr;
    std::unique_ptr<PlayerController> controller;
    int changes = 0;
    QDateTime wallStart{QDate(2026, 3, 10), QTime(18, 0)};
    TimeSource* clockSource = nullptr;
    microseconds clockSourceAtWallStart{0};
};

}  // namespace orvanta::test
