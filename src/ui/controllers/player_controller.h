#pragma once

#include "models/import_stats.h"
#include "models/pass_gaps.h"
#include "models/peak_span.h"
#include "models/practice_settings.h"
#include "models/section.h"
#include "models/tempo_setting.h"
#include "models/track_item.h"
#include "models/track_loop.h"
#include "services/audio_playback_state.h"
#include "services/csv_converter_service.h"
#include "services/dravik_db_converter_service.h"
#include "services/loop_db_service.h"
#include "services/practice_session.h"
#include "services/picked_library.h"
#include "services/practice_log_service.h"
#include "ui/controllers/observable_value.h"
#include "ui/controllers/slot_state.h"
#include "ui/controllers/stopwatch.h"
#include "ui/controllers/time_source.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AudioPlayerService;
class LibraryService;
class LoopRegionKeeper;
class SectionsService;
class StorageService;
class WaveformService;

// The spine of the player: the three slots, the loaded track and its A/B loop,
// transport, the practice stopwatch and the volume. Every user action is one call
// here; the pages only read its state and listen to `changed` and the observable values.
//
// Operations run to completion on the GUI thread; audio events arrive later as
// queued calls. A failure of loading or transport becomes a German `errorMessage`.
class PlayerController : public QObject {
    Q_OBJECT

public:
    using microseconds = std::chrono::microseconds;

    PlayerController(std::unique_ptr<AudioPlayerService> audioService,
                     std::unique_ptr<CsvConverterService> csvConverterService,
                     std::unique_ptr<LibraryService> libraryService, std::unique_ptr<LoopDbService> loopDbService,
                     std::unique_ptr<DravikDbConverterService> dravikDbConverterService,
                     StorageService& storageService, std::unique_ptr<PracticeLogService> practiceLogService,
                     std::unique_ptr<WaveformService> waveformService,
                     std::unique_ptr<SectionsService> sectionsService, std::unique_ptr<TimeSource> time = nullptr);
    ~PlayerController() override;

    // Observable values, in declaration order.
    ObservableValue<double> volume{1.0};
    ObservableValue<microseconds> position{microseconds{0}};
    ObservableValue<std::optional<microseconds>> duration{std::nullopt};
    ObservableValue<microseconds> stopwatchElapsed{microseconds{0}};
    ObservableValue<TrackLoopPtr> loop{TrackLoop::defaultLoop()};
    ObservableValue<bool> playFromAAfterTrackChange{false};
    ObservableValue<AudioPlaybackState> playbackState{AudioPlaybackState::stopped};
    ObservableValue<TempoSetting> tempo{TempoSetting{}};
    // The loaded track's peak overview as it grows from the left: null until its first
    // columns are known, and for a file without decodable audio.
    ObservableValue<PeakSpanPtr> waveform{nullptr};
    // Whether the page shows the waveform strip; a choice kept in the preferences.
    ObservableValue<bool> showWaveform{true};
    // The loaded track's sections in their order; none without a track.
    ObservableValue<SectionList> sections{SectionList{}};
    // The loaded track's practice tools (defaults without a track), where the run
    // stands, and the count-in or rest heard now.
    ObservableValue<PracticeSettings> practiceSettings{PracticeSettings{}};
    ObservableValue<PracticeProgress> practiceProgress{PracticeProgress{}};
    ObservableValue<PassGap> passGap{PassGap::none};

    // The last error to show; the page clears it when the user confirms it.
    std::optional<QString> errorMessage;

    // The three slots by number (1, 2, 3). Not called `slots`: that word is Qt's macro.
    const std::map<int, SlotStatePtr>& slotStates() const { return _slots; }
    const TrackItemPtr& currentTrack() const { return _currentTrack; }

    // Slots and tracks.
    void initialize();
    void pickDirectory(int slot);
    void pickFiles(int slot);
    void reloadSlot(int slot);
    // Fills the slot from paths handed over outside the dialogs (a drop): as a pick
    // does, stored the same way. Paths that cannot fill a slot leave it as it was and
    // become a German errorMessage. Returns whether the slot was filled.
    bool fillSlotFromPaths(int slot, const QStringList& paths);
    // The German reason why fillSlotFromPaths would refuse the paths, found without
    // listing a folder (a drag in progress asks it); nullopt when they would do.
    std::optional<QString> refusalOfPaths(const QStringList& paths) const;
    // Paths handed to the program (its command line, a second start): they fill the
    // first empty slot, or slot 3 when none is empty, and the first of them is loaded.
    // Paths handed over before the slots are restored wait for the restoration.
    void openFromOutside(const QStringList& paths);
    void selectTrack(int index, int slot);
    void activateSelectedTrack(int slot);
    // Moves the slot's selection without loading (the keyboard's highlight); an index
    // outside the list does nothing. Activating the slot then loads the track.
    void highlightTrack(int index, int slot);
    void dispose();

    // Transport and volume.
    void play();
    void pause();
    void stop();
    void seek(microseconds position, bool manual = true);
    void setVolume(double volume);

    // The A/B loop.
    void setLoopPointAFromCurrent();
    void setLoopPointBFromCurrent();
    void updateLoop(std::optional<double> a = std::nullopt, std::optional<double> b = std::nullopt,
                    std::optional<bool> enabled = std::nullopt);
    void setPlayFromAAfterTrackChange(bool value);

    // Speed and pitch of the loaded track, remembered for its key; without a track they
    // do nothing. Values are taken to the nearest step (1 %, one cent) inside the ranges.
    void setSpeed(double speed);
    void changeTempoBy(int percent);
    // While the tempo trainer runs it sets the speed: the two speed calls do nothing.
    void setPitch(double semitones);
    void changePitchBy(double semitones);
    // The waveform.
    void setShowWaveform(bool show);
    // Peaks of the seconds [from, to) of the loaded track in at most `columns` columns,
    // for a closer look than the overview gives. Answered once, later, on this thread;
    // never when a newer request or another track comes first.
    void requestPeaks(double fromSeconds, double toSeconds, int columns, std::function<void(PeakSpanPtr)> onPeaks);

    static double _quantizeSeconds(double seconds);

    // The loaded track's sections; without a track they do nothing. A failed write
    // becomes a German errorMessage and changes nothing.
    // Keeps the current A and B under the name (an empty one gets a proposed name, an
    // existing one its new A and B).
    void saveSection(const QString& name);
    // Makes the section the loop and enables it, exactly as updateLoop does.
    void pickSection(const QString& name);
    // Whether the section now has the new name; an empty or taken name is refused.
    bool renameSection(const QString& name, const QString& newName);
    void deleteSection(const QString& name);

    // The loaded track's practice tools, remembered for its key; without a track it
    // does nothing. A failed write becomes a German errorMessage and changes nothing.
    void setPracticeSettings(const PracticeSettings& settings);

    // The loop exchange. Each yields nullopt when a dialog was cancelled and lets the
    // services' errors through; the import re-reads the loaded track's loop afterwards.
    std::optional<ImportResult> importLoops(bool filenameOnly, bool replace);
    static QStringList buildImportStatsLines(const ImportStats& stats, int validCount);
    std::optional<ExportResult> exportLoops();
    std::optional<CsvConversionResult> convertCsv();
    std::optional<DravikDbConversionResult> convertDravikDb();

    // The practice log as of now, including what the stopwatch has counted so far.
    PracticeHistory practiceHistory();
    std::optional<PracticeExportResult> exportPracticeLog();

signals:
    // The controller's own change notification: the pages redraw on it.
    void changed();
    // The position jumped rather than ran on: a seek succeeded, or the loop went back
    // to A. Position reports of a running track are not announced here.
    void seeked(std::chrono::microseconds position);
    // The audio turned from B back to A by itself, as heard; seeked() follows with A.
    void loopWrapped();

private:
    void _applyLibrary(int slot, const PickedLibrary& library);
    void _loadTrack(const TrackItemPtr& track, bool autoPlay);
    template <typename Step>
    bool _attempt(const QString& failurePrefix, Step&& step);
    void _announce();

    void _onPositionChanged(microseconds position);
    void _onLoopWrapped();
    void _onDurationChanged(std::optional<microseconds> duration);
    void _onPassGap(PassGap gap);
    void _onPlaybackStateChanged(AudioPlaybackState state);
    void _handleLoopJump(microseconds position);
    void _finishLoopJump(microseconds target);
    void _seekToLoopStartIfNeeded();
    void _applyTempo(const TempoSetting& wanted);
    void _showSectionsOf(const QString& trackKey);
    void _changeSections(const std::function<SectionList()>& change);
    template <typename Step>
    void _practise(Step&& step);

    void _startStopwatch();
    void _pauseStopwatch();
    void _stopStopwatch(bool reset);
    void _onStopwatchTick();
    void _handOverPractice();

    // The time source comes first so that it outlives every timer made from it.
    std::unique_ptr<TimeSource> _time;
    StorageService& storageService;
    std::unique_ptr<LibraryService> libraryService;
    std::unique_ptr<AudioPlayerService> audioService;
    std::unique_ptr<LoopDbService> loopDbService;
    std::unique_ptr<CsvConverterService> csvConverterService;
    std::unique_ptr<DravikDbConverterService> dravikDbConverterService;
    std::unique_ptr<PracticeLogService> practiceLogService;
    std::unique_ptr<WaveformService> waveformService;
    std::unique_ptr<SectionsService> sectionsService;
    std::unique_ptr<LoopRegionKeeper> _loopRegion;
    std::unique_ptr<PracticeSession> _practice;
    ObservableValue<TrackLoopPtr>::ListenerId _loopRegionListener = -1;

    std::map<int, SlotStatePtr> _slots;
    QMetaObject::Connection _positionSubscription;
    QMetaObject::Connection _durationSubscription;
    QMetaObject::Connection _stateSubscription;
    QMetaObject::Connection _wrapSubscription;
    QMetaObject::Connection _gapSubscription;
    std::unique_ptr<TimerHandle> _stopwatchTimer;
    std::optional<Stopwatch> _stopwatch;
    std::unique_ptr<TimerHandle> _practiceLogTimer;
    // The stopwatch reading already recorded in the practice log.
    microseconds _practiceHandedOver{0};
    std::unique_ptr<TimerHandle> _settleTimer;
    TrackItemPtr _currentTrack;

    bool _disposed = false;
    bool _initialized = false;
    std::vector<QStringList> _waitingOutsidePaths;
    bool _isJumping = false;
    bool _trackChanged = false;
    bool _manualSeek = false;
    bool _hasPlayed = false;
};

}  // namespace orvanta
