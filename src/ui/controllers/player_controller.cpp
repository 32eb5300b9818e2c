/*
 * Runs the player page: it holds the state that the views watch as observable values and passes
 * user actions on to storage, the audio service and the practice session. Loading a track resets
 * that state, reads the track's stored loop, tempo and tools, and sets the loop region before play
 * can start. The audio service reports back through signals, which drive the position, the
 * playback state, the practice stopwatch and the jump from B to A where the region cannot turn by
 * itself. Failures of user actions mostly go through _attempt(), which puts them into
 * errorMessage. After dispose() the public actions that change the player return without effect.
 */
#include "ui/controllers/player_controller.h"

#include "services/audio_player_service.h"
#include "services/library_service.h"
#include "services/practice_settings_box.h"
#include "services/preferences_box.h"
#include "services/refused_paths.h"
#include "services/sections_service.h"
#include "services/storage_service.h"
#include "services/waveform/waveform_service.h"
#include "ui/controllers/loop_region_keeper.h"

#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace orvanta {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Without a region in effect the jump is made this much before B, since position reports come only
// now and then. With B at 10.0, a report of 9.97 waits and one of 9.985 jumps.
constexpr double kEarlyMarginSeconds = 0.02;
// How long after a finished jump position reports still start no new one.
constexpr milliseconds kSettleDelay{60};
constexpr milliseconds kStopwatchPeriod{200};
// While playing, practice time reaches the log at least this often: a crash loses no more.
constexpr milliseconds kPracticeLogPeriod{60'000};
// B set this close to the track's end means the end itself. In a track of 180.000 s, a position of
// 179.700 s is stored as -1 and one of 179.600 s as 179.6.
constexpr long long kEndSnapMillis = 300;

// The order matters to openFromOutside(), which takes the first empty slot and falls back on the
// last one.
constexpr int kSlotNumbers[] = {1, 2, 3};

// Time spans become loop seconds through whole milliseconds, truncated.
long long wholeMillis(microseconds span)
{
    return span.count() / 1000;
}

double toSeconds(microseconds span)
{
    return static_cast<double>(wholeMillis(span)) / 1000.0;
}

// Loop seconds become a seek target in whole milliseconds, halves away from zero.
microseconds seekTarget(double seconds)
{
    // 12.3456 s becomes 12346 ms and so 12,346,000 microseconds.
    return microseconds{std::llround(seconds * 1000.0) * 1000};
}

}  // namespace

// The services are moved into members that share their parameters' names, so the keeper and the
// practice session are given *this->audioService: the bare name would be the parameter, which is
// empty by then. A null time source is replaced by the Qt one.
PlayerController::PlayerController(std::unique_ptr<AudioPlayerService> audioService,
                                   std::unique_ptr<CsvConverterService> csvConverterService,
                                   std::unique_ptr<LibraryService> libraryService,
                                   std::unique_ptr<LoopDbService> loopDbService,
                                   std::unique_ptr<DravikDbConverterService> dravikDbConverterService,
                                   StorageService& storageService,
                                   std::unique_ptr<PracticeLogService> practiceLogService,
                                   std::unique_ptr<WaveformService> waveformService,
                                   std::unique_ptr<SectionsService> sectionsService, std::unique_ptr<TimeSource> time)
    : _time(time ? std::move(time) : std::make_unique<QtTimeSource>()),
      storageService(storageService),
      libraryService(std::move(libraryService)),
      audioService(std::move(audioService)),
      loopDbService(std::move(loopDbService)),
      csvConverterService(std::move(csvConverterService)),
      dravikDbConverterService(std::move(dravikDbConverterService)),
      practiceLogService(std::move(practiceLogService)),
      waveformService(std::move(waveformService)),
      sectionsService(std::move(sectionsService)),
      _loopRegion(std::make_unique<LoopRegionKeeper>(*this->audioService)),
      _practice(std::make_unique<PracticeSession>(*this->audioService))
{
    // Gives slots 1 to 3 a state at once, so that lookups with at() succeed before initialize()
    // has read the storage.
    for (int slot : kSlotNumbers)
        _slots[slot] = SlotState::make(SlotSource::empty(slot), {}, std::nullopt);

    volume.set(storageService.getVolume());
    playFromAAfterTrackChange.set(storageService.getPlayFromAAfterTrackChange());
    // A preferences box that cannot be opened (a disk failure) costs only the choice.
    guarded([this] { showWaveform.set(this->storageService.preferences().getShowWaveform()); });
    this->waveformService->setOnOverview([this](PeakSpanPtr overview) { waveform.set(std::move(overview)); });

    AudioPlayerService* audio = this->audioService.get();
    // The connection is kept so that dispose() can cut the position reports off before it shuts
    // the audio service down.
    _positionSubscription = connect(audio, &AudioPlayerService::positionStream, this,
                                    guard([this](microseconds p) { _onPositionChanged(p); }));
    _durationSubscription = connect(audio, &AudioPlayerService::durationStream, this,
                                    guard([this](std::optional<microseconds> d) { _onDurationChanged(d); }));
    _stateSubscription = connect(audio, &AudioPlayerService::playbackStateStream, this,
                                 guard([this](AudioPlaybackState s) { _onPlaybackStateChanged(s); }));
    _wrapSubscription = connect(audio, &AudioPlayerService::loopWrapStream, this, guard([this] { _onLoopWrapped(); }));
    _gapSubscription =
        connect(audio, &AudioPlayerService::passGapStream, this, guard([this](PassGap gap) { _onPassGap(gap); }));
    // Whatever changes the loop, the engine's region follows.
    _loopRegionListener = loop.addListener([this] { _loopRegion->follow(*loop.value()); });
}

// dispose() returns at once if it has already run, so an owner may call it earlier and still
// destroy the object.
PlayerController::~PlayerController()
{
    dispose();
}

void PlayerController::_announce()
{
    if (!_disposed)
        emit changed();
}

// Runs a step whose failure the user is told about: the message is the prefix and
// the failure's own text. Returns whether the step succeeded.
template <typename Step>
bool PlayerController::_attempt(const QString& failurePrefix, Step&& step)
{
    // What the step did before it threw is not undone, so the order inside a step decides what a
    // failure leaves behind. Success is not announced here; that is left to the caller.
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        errorMessage = failurePrefix + QString::fromUtf8(error.what());
        _announce();
        return false;
    }
}

// ---- slots and tracks -------------------------------------------------------------

void PlayerController::initialize()
{
    // Disposal is checked before each slot is loaded. If it ends the loop, _initialized stays
    // false and the waiting paths are not opened.
    for (int slot : kSlotNumbers) {
        if (_disposed)
            return;
        const SlotSourcePtr source = storageService.getSlotSource(slot);
        TrackList tracks;
        if (source->mode == SlotMode::directory && source->folderPath)
            tracks = libraryService->loadTracksForDirectory(slot, *source->folderPath);
        else if (source->mode == SlotMode::files)
            tracks = libraryService->loadTracksForFiles(slot, source->filePaths);

        // The selection is stored as a key and looked up again, because a folder's content, and
        // with it the indices, may have changed since the last run.
        std::optional<int> selection;
        if (const std::optional<QString> lastKey = storageService.getLastSelected(slot)) {
            for (qsizetype i = 0; i < tracks.size(); ++i) {
                if (tracks[i]->key == *lastKey) {
                    selection = static_cast<int>(i);
                    break;
                }
            }
        }
        _slots[slot] = SlotState::make(source, std::move(tracks), selection);
    }
    // Must be set before the waiting paths are opened, or openFromOutside() would only queue them
    // again.
    _initialized = true;
    _announce();
    for (const QStringList& paths : std::exchange(_waitingOutsidePaths, {}))
        openFromOutside(paths);
}

void PlayerController::pickDirectory(int slot)
{
    if (_disposed)
        return;
    const std::optional<PickedLibrary> picked = libraryService->pickDirectory(*_slots.at(slot)->source);
    // The dialog ran a nested event loop: the page may have gone away meanwhile.
    if (_disposed || !picked)
        return;
    _applyLibrary(slot, *picked);
}

void PlayerController::pickFiles(int slot)
{
    if (_disposed)
        return;
    // As with pickDirectory(), the controller may be disposed while the dialog is open, hence the
    // second check.
    const std::optional<PickedLibrary> picked = libraryService->pickFiles(*_slots.at(slot)->source);
    if (_disposed || !picked)
        return;
    _applyLibrary(slot, *picked);
}

bool PlayerController::fillSlotFromPaths(int slot, const QStringList& paths)
{
    if (_disposed)
        return false;
    // libraryForPaths() runs before _applyLibrary() is entered, so a refusal from it leaves the
    // slot and its stored source as they were. Only RefusedPaths is caught; other exceptions reach
    // the caller.
    try {
        _applyLibrary(slot, libraryService->libraryForPaths(slot, paths));
        return true;
    } catch (const RefusedPaths& refused) {
        errorMessage = refused.message();
        _announce();
        return false;
    }
}

std::optional<QString> PlayerController::refusalOfPaths(const QStringList& paths) const
{
    // Only asks: neither a slot nor errorMessage changes.
    return libraryService->refusalOfPaths(paths);
}

void PlayerController::openFromOutside(const QStringList& paths)
{
    if (_disposed || paths.isEmpty())
        return;
    // Before initialize() all slots still look empty, so slot 1 would be chosen and its stored
    // source overwritten. The paths therefore wait.
    if (!_initialized) {
        _waitingOutsidePaths.push_back(paths);
        return;
    }
    // With slots 1 and 3 filled, slot 2 is taken; with all three filled, the content of slot 3 is
    // replaced.
    int slot = kSlotNumbers[std::size(kSlotNumbers) - 1];
    for (int candidate : kSlotNumbers) {
        if (_slots.at(candidate)->source->mode == SlotMode::none) {
            slot = candidate;
            break;
        }
    }
    if (!fillSlotFromPaths(slot, paths))
        return;
    // The first path given, or a folder's first track.
    const TrackList& tracks = _slots.at(slot)->tracks;
    // A folder's own path matches none of its tracks, so index 0 stays.
    qsizetype first = 0;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i]->path == paths.front())
            first = i;
    }
    if (!tracks.isEmpty())
        selectTrack(static_cast<int>(first), slot);
}

void PlayerController::_applyLibrary(int slot, const PickedLibrary& library)
{
    // Saved first, so that a throwing save leaves the shown slot alone. The new state has no
    // selection, as the old index belonged to the old list. The loaded track is not touched and
    // may go on playing.
    storageService.saveSlotSource(*library.source);
    _slots[slot] = SlotState::make(library.source, library.tracks, std::nullopt);
    _announce();
}

void PlayerController::reloadSlot(int slot)
{
    if (_disposed)
        return;
    const SlotStatePtr state = _slots.at(slot);
    if (state->source->mode != SlotMode::directory || !state->source->folderPath)
        return;
    TrackList tracks = libraryService->loadTracksForDirectory(slot, *state->source->folderPath);

    // The selected track is found again by key, since files added or removed shift the indices.
    std::optional<int> selection;
    if (const TrackItemPtr selected = state->selectedTrack()) {
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            if (tracks[i]->key == selected->key) {
                selection = static_cast<int>(i);
                break;
            }
        }
    }
    // The last argument is true when nothing was selected or the selected track is gone from the
    // folder.
    _slots[slot] = state->copyWith(selection, std::move(tracks), !selection.has_value());
    _announce();
}

void PlayerController::selectTrack(int index, int slot)
{
    if (_disposed)
        return;
    // Holding the shared pointer keeps this track list alive while the slot gets its new state and
    // the listeners of changed() run.
    const SlotStatePtr state = _slots.at(slot);
    if (index < 0 || index >= state->tracks.size())
        return;
    _slots[slot] = state->copyWith(index);
    _announce();
    // The selection has already moved, so it stays on this track even if loading fails and the
    // former track remains the loaded one.
    _loadTrack(state->tracks.at(index), false);
}

// Moves the selection without loading, so the present track plays on; activateSelectedTrack() then
// loads the selected one and starts it.
void PlayerController::highlightTrack(int index, int slot)
{
    if (_disposed)
        return;
    const SlotStatePtr state = _slots.at(slot);
    if (index < 0 || index >= state->tracks.size() || state->selectedIndex == index)
        return;
    _slots[slot] = state->copyWith(index);
    _announce();
}

void PlayerController::activateSelectedTrack(int slot)
{
    if (_disposed)
        return;
    if (const TrackItemPtr track = _slots.at(slot)->selectedTrack())
        _loadTrack(track, true);
}

// All steps share one _attempt(). The file check comes first, so a missing file leaves the former
// track loaded with its loop, tempo and stopwatch. A failure from loadFile() on comes when the new
// track is already the current one. Playback is not started in either case.
void PlayerController::_loadTrack(const TrackItemPtr& track, bool autoPlay)
{
    errorMessage.reset();
    _attempt(QStringLiteral("Track konnte nicht geladen werden: "), [this, &track, autoPlay] {
        if (!QFileInfo(track->path).isFile())
            throw std::runtime_error(("Exception: Datei nicht gefunden: " + track->path).toStdString());
        // The time counted so far belongs to the outgoing track.
        _pauseStopwatch();
        _currentTrack = track;
        // Cleared before the new load, so that the former track's picture does not stand beside
        // the new track.
        waveform.set(nullptr);
        waveformService->load(track->path);
        storageService.saveLastSelected(track->slot, track->key);
        loop.set(storageService.getTrackLoopIgnoringSlot(track->key));
        tempo.set(storageService.getTrackTempoIgnoringSlot(track->key));
        _showSectionsOf(track->key);
        // These three flags decide in _seekToLoopStartIfNeeded() whether the first play starts at
        // A.
        _trackChanged = true;
        _manualSeek = false;
        _hasPlayed = false;
        position.set(microseconds{0});
        duration.set(std::nullopt);
        _stopStopwatch(true);
        // Told before loadFile(), because setting the new source drops the region. sourceLoaded()
        // below sets the new one, which has to happen before play().
        _loopRegion->sourceChanging();
        audioService->loadFile(track->path, volume.value());
        PracticeSettings settings;
        // A box that cannot be read (a disk failure) costs only the tools' settings.
        guarded([&] { settings = storageService.practiceSettings().settingsFor(track->key); });
        practiceSettings.set(settings);
        passGap.set(PassGap::none);
        // Needs the tempo that was set from storage above.
        _practice->begin(settings, tempo.value());
        practiceProgress.set(_practice->progress());
        _loopRegion->sourceLoaded(*loop.value());
        _announce();
        if (autoPlay)
            play();
    });
}

void PlayerController::dispose()
{
    if (_disposed)
        return;
    // Has to come before _disposed is set: _handOverPractice() does nothing afterwards, and the
    // last span of practice would be lost.
    _pauseStopwatch();
    _disposed = true;
    _stopwatchTimer.reset();
    _practiceLogTimer.reset();
    disconnect(_positionSubscription);
    disconnect(_durationSubscription);
    disconnect(_stateSubscription);
    disconnect(_wrapSubscription);
    // The listener uses _loopRegion, so it goes first. The keeper in turn holds a reference to the
    // audio service and goes before that is shut down.
    loop.removeListener(_loopRegionListener);
    _loopRegion.reset();
    // Guarded so that a failing shutdown does not keep the values below from being disposed.
    guarded([this] { audioService->dispose(); });
    waveformService->cancel();
    volume.dispose();
    position.dispose();
    duration.dispose();
    stopwatchElapsed.dispose();
    loop.dispose();
    playFromAAfterTrackChange.dispose();
    playbackState.dispose();
    tempo.dispose();
    waveform.dispose();
    showWaveform.dispose();
    sections.dispose();
    practiceSettings.dispose();
    practiceProgress.dispose();
    passGap.dispose();
    _settleTimer.reset();
}

// ---- transport ----------------------------------------------------------------------

void PlayerController::play()
{
    if (_disposed || !_currentTrack)
        return;
    errorMessage.reset();
    _attempt(QStringLiteral("Play fehlgeschlagen: "), [this] {
        // Done before the service starts, so that no sound is heard from the old position. A
        // failed seek is reported by seek() itself and play still goes ahead. _hasPlayed is set
        // only once the service has started without a failure, so after a failed play the next one
        // may still go to A.
        _seekToLoopStartIfNeeded();
        audioService->play();
        _hasPlayed = true;
    });
}

void PlayerController::pause()
{
    if (_disposed)
        return;
    // playbackState is not set here; it follows when the service reports the new state.
    _attempt(QStringLiteral("Pause fehlgeschlagen: "), [this] { audioService->pause(); });
}

void PlayerController::stop()
{
    if (_disposed)
        return;
    // A failed stop leaves position, stopwatch and flags as they were.
    if (!_attempt(QStringLiteral("Stop fehlgeschlagen: "), [this] { audioService->stop(); }))
        return;
    position.set(microseconds{0});
    _stopStopwatch(true);
    // With all three flags cleared, the next play goes to an enabled loop's A even if the
    // preference for a changed track is off.
    _trackChanged = false;
    _hasPlayed = false;
    _manualSeek = false;
}

void PlayerController::seek(microseconds target, bool manual)
{
    if (_disposed)
        return;
    // Remembers that the user chose the place, so that the next play does not move it to A. The
    // automatic seek to A passes false.
    if (manual)
        _manualSeek = true;
    // The position is shown at once instead of with the next report, but only if the service took
    // the seek. After a failure neither the practice session nor the listeners of seeked() hear of
    // it.
    const bool done = _attempt(QStringLiteral("Seek fehlgeschlagen: "), [this, target] {
        audioService->seek(target);
        position.set(target);
    });
    if (!done)
        return;
    _practise([this] { _practice->renewWrapOrders(tempo.value()); });
    emit seeked(target);
}

void PlayerController::setVolume(double newVolume)
{
    if (_disposed)
        return;
    // Works without a track as well: loadFile() is given this value later.
    volume.set(newVolume);
    audioService->setVolume(newVolume);
    storageService.saveVolume(newVolume);
}

void PlayerController::_onPlaybackStateChanged(AudioPlaybackState state)
{
    // Set before the stopwatch is handled and whatever the pass gap, because _onPassGap() reads it
    // to decide whether counting may start.
    playbackState.set(state);
    switch (state) {
    case AudioPlaybackState::playing:
        // A count-in heard before the state arrived is no practice time yet.
        if (passGap.value() == PassGap::none)
            _startStopwatch();
        // Pausing withdrew what the engine was to do at the next wrap.
        _practise([this] { _practice->renewWrapOrders(tempo.value()); });
        break;
    case AudioPlaybackState::paused:
        _pauseStopwatch();
        break;
    case AudioPlaybackState::stopped:
        // Keeps the counted time on show, for instance when playback ends by itself; stop() and a
        // new track reset it to zero.
        _stopStopwatch(false);
        break;
    }
    _announce();
}

// Neither the count-in nor the rest is practice: the stopwatch waits them out.
void PlayerController::_onPassGap(PassGap gap)
{
    // The end of a gap and the playing state may arrive in either order. Whichever comes second
    // starts the stopwatch, as both handlers check the other's value.
    passGap.set(gap);
    if (gap != PassGap::none)
        _pauseStopwatch();
    else if (playbackState.value() == AudioPlaybackState::playing)
        _startStopwatch();
    _announce();
}

void PlayerController::_onDurationChanged(std::optional<microseconds> newDuration)
{
    duration.set(newDuration);
    _announce();
}

// ---- stopwatch ----------------------------------------------------------------------

void PlayerController::_startStopwatch()
{
    // The stopwatch and both timers are created on the first start and then kept through pauses. A
    // tick during a pause finds no new time: the shown value stays equal and the hand-over returns
    // early.
    if (!_stopwatch)
        _stopwatch.emplace(*_time);
    _stopwatch->start();
    if (!_stopwatchTimer)
        _stopwatchTimer = _time->every(kStopwatchPeriod, [this] { _onStopwatchTick(); });
    if (!_practiceLogTimer)
        _practiceLogTimer = _time->every(kPracticeLogPeriod, [this] { _handOverPractice(); });
}

void PlayerController::_pauseStopwatch()
{
    // Stopped before the hand-over, so that no time runs on between the amount logged and the
    // pause.
    if (_stopwatch)
        _stopwatch->stop();
    _handOverPractice();
}

void PlayerController::_stopStopwatch(bool reset)
{
    if (_stopwatch)
        _stopwatch->stop();
    // Must come before the reset, which would discard time not yet logged.
    _handOverPractice();
    if (reset) {
        if (_stopwatch)
            _stopwatch->reset();
        // Goes back to zero together with the stopwatch. If it stayed at 90 s, a fresh count of 30
        // s would lie below it and not be logged.
        _practiceHandedOver = microseconds{0};
        stopwatchElapsed.set(microseconds{0});
    } else if (_stopwatch) {
        stopwatchElapsed.set(_stopwatch->elapsed());
    }
}

void PlayerController::_onStopwatchTick()
{
    if (_disposed || !_stopwatch)
        return;
    stopwatchElapsed.set(_stopwatch->elapsed());
}

// Hands what the stopwatch counted since the last hand-over to the practice log, for the
// loaded track. Only the stopwatch's time goes there, so a span it leaves out is never
// recorded. A failed write is reported and the time waits for the next hand-over.
void PlayerController::_handOverPractice()
{
    if (_disposed || !_stopwatch || !_currentTrack)
        return;
    // The stopwatch's total keeps growing, so only the difference is logged: with 60 s handed over
    // and 75 s counted, 15 s are recorded. If that throws, the mark stays at 60 s, and a hand-over
    // at 80 s records 20 s.
    const microseconds counted = _stopwatch->elapsed();
    if (counted <= _practiceHandedOver)
        return;
    guarded([&] {
        practiceLogService->recordPractice(_currentTrack->key, counted - _practiceHandedOver);
        _practiceHandedOver = counted;
    });
}

// ---- the A/B loop -------------------------------------------------------------------

double PlayerController::_quantizeSeconds(double seconds)
{
    // Loop points taken from the position lie on tenths of a second: 12.34 becomes 12.3 and 12.37
    // becomes 12.4. The second line also turns a negative zero, as from -0.03, into plain 0.0.
    const double quantized = std::round(seconds * 10.0) / 10.0;
    return std::abs(quantized) < 0.05 ? 0.0 : quantized;
}

void PlayerController::setLoopPointAFromCurrent()
{
    updateLoop(_quantizeSeconds(toSeconds(position.value())));
}

void PlayerController::setLoopPointBFromCurrent()
{
    const long long positionMillis = wholeMillis(position.value());
    // The distance counts on both sides, so a position slightly past the reported length means the
    // end as well. With an unknown length B is always stored as a time.
    if (const std::optional<microseconds>& known = duration.value()) {
        if (std::llabs(wholeMillis(*known) - positionMillis) <= kEndSnapMillis) {
            updateLoop(std::nullopt, -1.0);
            return;
        }
    }
    updateLoop(std::nullopt, _quantizeSeconds(static_cast<double>(positionMillis) / 1000.0));
}

void PlayerController::updateLoop(std::optional<double> a, std::optional<double> b, std::optional<bool> enabled)
{
    if (_disposed)
        return;
    // A value left out is passed as nullopt. Setting the new record also makes the loop's listener
    // hand it to the region keeper. Without a track the change is shown but not stored.
    const TrackLoopPtr updated = loop.value()->copyWith(a, b, enabled);
    loop.set(updated);
    if (_currentTrack) {
        storageService.saveTrackLoop(_currentTrack->key, *updated);
        _practise([this] { _practice->restartCount(tempo.value()); });
    }
    _announce();
}

void PlayerController::setPlayFromAAfterTrackChange(bool value)
{
    if (_disposed)
        return;
    playFromAAfterTrackChange.set(value);
    storageService.savePlayFromAAfterTrackChange(value);
    _announce();
}

// The position runs on from A with the audio; listeners that follow the time line
// learn of the jump as of any other.
void PlayerController::_onLoopWrapped()
{
    if (_disposed)
        return;
    _practise([this] { _practice->passCompleted(tempo.value()); });
    emit loopWrapped();
    // Rounded to microseconds, finer than the jump's own target: A at 12.3456 s gives 12,345,600
    // here.
    emit seeked(microseconds(std::llround(loop.value()->a * 1'000'000)));
}

void PlayerController::_onPositionChanged(microseconds reported)
{
    // Listeners see the reported position first; a jump that it causes shows only when
    // _finishLoopJump() runs.
    position.set(reported);
    _handleLoopJump(reported);
}

void PlayerController::_handleLoopJump(microseconds reported)
{
    // Reports from before the jump still lie near B and would start a second one.
    if (_isJumping)
        return;
    const TrackLoopPtr& current = loop.value();
    if (!current->enabled || !duration.value())
        return;
    // A negative B means the track's end, for which the length must be known. A loop whose end is
    // not after A is left to play through.
    const double loopEnd = current->b >= 0 ? current->b : toSeconds(*duration.value());
    if (!(loopEnd > current->a))
        return;
    const double seconds = toSeconds(reported);
    // With a length of 180,000,400 microseconds the end becomes 180.000 s. A report of 180,000,200
    // also becomes 180.000 but is still inside the region, hence the <= for an open end.
    if (_loopRegion->inEffect()) {
        // The engine turns at B by itself; only what the region cannot turn, a
        // position at or beyond B, still needs the jump. The track's last
        // millisecond lies inside a region that ends at the track's end.
        if (current->b >= 0 ? seconds < loopEnd : seconds <= loopEnd)
            return;
    } else if (seconds + kEarlyMarginSeconds < loopEnd) {
        return;
    }

    // Set before the seek, so that reports sent during it are already ignored.
    _isJumping = true;
    const microseconds target = seekTarget(current->a);
    // Calls the service directly instead of seek(), which would show a failure to the user and,
    // with its default, could mark the place as chosen by hand.
    try {
        audioService->seek(target);
    } catch (const std::exception&) {
        // A failed jump still settles; the user is not told.
    }
    // The seek's completion is handled on the event loop, after the position reports
    // the seek itself has queued.
    QMetaObject::invokeMethod(this, guard([this, target] { _finishLoopJump(target); }), Qt::QueuedConnection);
}

void PlayerController::_finishLoopJump(microseconds target)
{
    if (_disposed)
        return;
    // Replaces whatever position the reports queued by the seek have shown in the meantime.
    position.set(target);
    emit seeked(target);
    // Reports count again only after the delay, so a late one from near B does not jump once more.
    _settleTimer = _time->after(kSettleDelay, [this] { _isJumping = false; });
}

void PlayerController::_seekToLoopStartIfNeeded()
{
    // With A at 12.5 s and the preference off, a freshly loaded track starts at 0; with it on, at
    // 12.5. Resuming after a pause does not jump, because _hasPlayed is set. A at 0 needs no seek.
    const TrackLoopPtr& current = loop.value();
    const bool wanted = current->enabled && current->a > 0 && !_manualSeek && !_hasPlayed &&
                        (!_trackChanged || playFromAAfterTrackChange.value());
    if (wanted)
        seek(seekTarget(current->a), false);
}

// ---- tempo and pitch ----------------------------------------------------------------

void PlayerController::setSpeed(double speed)
{
    // While the trainer is on the speed is its own and the user's change is ignored; the pitch can
    // still be changed.
    if (!practiceSettings.value().trainerEnabled)
        _applyTempo({speed, tempo.value().pitch});
}

void PlayerController::changeTempoBy(int percent)
{
    // Percentage points are added: 5 takes a speed of 0.80 to 0.85. Dividing by 100.0 avoids
    // integer division, which would make it 0.
    if (!practiceSettings.value().trainerEnabled)
        _applyTempo({tempo.value().speed + percent / 100.0, tempo.value().pitch});
}

void PlayerController::setPitch(double semitones)
{
    _applyTempo({tempo.value().speed, semitones});
}

void PlayerController::changePitchBy(double semitones)
{
    _applyTempo({tempo.value().speed, tempo.value().pitch + semitones});
}

// The setting is the user's also when the engine fails to take it: it is kept and
// comes back with the track.
void PlayerController::_applyTempo(const TempoSetting& wanted)
{
    if (_disposed || !_currentTrack)
        return;
    // Compared after normalizing, so a step that normalizes back to the present setting stores
    // nothing and does not reach the engine.
    const TempoSetting setting = wanted.normalized();
    if (setting == tempo.value())
        return;
    tempo.set(setting);
    storageService.saveTrackTempo(_currentTrack->key, setting);
    _attempt(QStringLiteral("Tempo konnte nicht geändert werden: "), [this, &setting] {
        // The engine gets the tempo the practice session derives from the setting, while the
        // setting itself is what is shown and stored.
        audioService->setTempo(_practice->playingTempo(setting));
        // A new tempo withdraws the one the trainer asked for at the next wrap.
        _practice->renewWrapOrders(setting);
    });
    _announce();
}

// ---- sections -----------------------------------------------------------------------

// A sections box that cannot be read (a disk failure) costs only the sections: the
// track still loads.
void PlayerController::_showSectionsOf(const QString& trackKey)
{
    // Emptied first, so that a failed read does not leave the former track's sections on show.
    sections.set({});
    guarded([&] { sections.set(sectionsService->sectionsFor(trackKey)); });
}

void PlayerController::_changeSections(const std::function<SectionList()>& change)
{
    // The change returns the whole new list. If it throws, the shown list stays as it was and only
    // the message is new.
    errorMessage.reset();
    _attempt(QStringLiteral("Abschnitte konnten nicht gespeichert werden: "), [&] { sections.set(change()); });
    _announce();
}

void PlayerController::saveSection(const QString& name)
{
    if (_disposed || !_currentTrack)
        return;
    // B is passed on as it stands, so a loop that runs to the track's end is saved with its
    // negative value.
    const TrackLoop& current = *loop.value();
    _changeSections([&] { return sectionsService->save(_currentTrack->key, name, current.a, current.b); });
}

void PlayerController::pickSection(const QString& name)
{
    if (_disposed || !_currentTrack)
        return;
    // An unknown name does nothing. A found section becomes the track's loop, is switched on and
    // is stored like other loop changes.
    if (const Section* picked = findSection(sections.value(), name))
        updateLoop(picked->a, picked->b, true);
}

bool PlayerController::renameSection(const QString& name, const QString& newName)
{
    if (_disposed || !_currentTrack)
        return false;
    // Stays false both when the service returns no list and when it throws. Without a new list the
    // present one is set again.
    bool renamed = false;
    _changeSections([&] {
        std::optional<SectionList> changed = sectionsService->rename(_currentTrack->key, name, newName);
        renamed = changed.has_value();
        return changed ? std::move(*changed) : sections.value();
    });
    return renamed;
}

void PlayerController::deleteSection(const QString& name)
{
    if (_disposed || !_currentTrack)
        return;
    _changeSections([&] { return sectionsService->remove(_currentTrack->key, name); });
}

// ---- the waveform -------------------------------------------------------------------

void PlayerController::setShowWaveform(bool show)
{
    if (_disposed)
        return;
    // Shown before it is saved, so the display changes even if the preferences cannot be written.
    showWaveform.set(show);
    storageService.preferences().saveShowWaveform(show);
}

void PlayerController::requestPeaks(double fromSeconds, double toSeconds, int columns,
                                    std::function<void(PeakSpanPtr)> onPeaks)
{
    // Without a loaded track the callback is dropped without being called. The parameter toSeconds
    // hides the helper of the same name in this method.
    if (_disposed || !_currentTrack)
        return;
    waveformService->requestPeaks(fromSeconds, toSeconds, columns, std::move(onPeaks));
}

// ---- practice tools -----------------------------------------------------------------

void PlayerController::setPracticeSettings(const PracticeSettings& wanted)
{
    if (_disposed || !_currentTrack)
        return;
    const PracticeSettings settings = wanted.normalized();
    if (settings == practiceSettings.value())
        return;
    // Stored first: if that fails, the former settings stay shown and in use. This differs from
    // the tempo, which is kept when the engine fails to take it.
    const bool stored = _attempt(QStringLiteral("Übungseinstellungen konnten nicht gespeichert werden: "),
                                 [&] { storageService.practiceSettings().save(_currentTrack->key, settings); });
    if (!stored)
        return;
    practiceSettings.set(settings);
    _practise([&] { _practice->changeSettings(settings, tempo.value()); });
    _announce();
}

// Runs a step of the practice session and shows where the run stands afterwards; the
// engine's failure to follow is the user's to know.
template <typename Step>
void PlayerController::_practise(Step&& step)
{
    // The progress is read again after a failed step too, because the session may have moved on
    // before it threw.
    _attempt(QStringLiteral("Übungswerkzeuge konnten nicht angewendet werden: "), std::forward<Step>(step));
    practiceProgress.set(_practice->progress());
}

// ---- the loop exchange -------------------------------------------------------------

std::optional<ImportResult> PlayerController::importLoops(bool filenameOnly, bool replace)
{
    // The snapshot is taken before any dialog opens: changes made while it is open
    // take no part in the matching.
    const TrackLoopList existing = storageService.getAllTrackLoops();
    std::optional<ImportResult> result = loopDbService->importLoops(existing, filenameOnly, replace);
    // The import may have replaced the loaded track's loop, so it is read again from storage and
    // needs no saving. Disposal is checked here because a dialog may have been open in between.
    if (result && _currentTrack && !_disposed) {
        loop.set(storageService.getTrackLoopIgnoringSlot(_currentTrack->key));
        _practise([this] { _practice->restartCount(tempo.value()); });
        _announce();
    }
    return result;
}

QStringList PlayerController::buildImportStatsLines(const ImportStats& stats, int validCount)
{
    return importStatsLines(stats, validCount);
}

std::optional<ExportResult> PlayerController::exportLoops()
{
    return loopDbService->exportLoops();
}

std::optional<CsvConversionResult> PlayerController::convertCsv()
{
    return csvConverterService->convertCsvToLoopJson();
}

std::optional<DravikDbConversionResult> PlayerController::convertDravikDb()
{
    return dravikDbConverterService->convertDravikDbToLoopJson();
}

// ---- the practice log ---------------------------------------------------------------

PracticeHistory PlayerController::practiceHistory()
{
    // The running stopwatch is handed over first, so that the history includes the practice of
    // this moment and not just that of the last periodic write.
    _handOverPractice();
    return practiceLogService->history();
}

std::optional<PracticeExportResult> PlayerController::exportPracticeLog()
{
    // Logs the time counted so far before the export; a failed write there does not stop it.
    _handOverPractice();
    return practiceLogService->exportCsv();
}

}  // namespace orvanta
