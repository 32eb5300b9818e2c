/*
 * Maps the user's settings onto boxes of the store and converts the values on the way in and out.
 * initialize must run first: it opens the store and the boxes for slots, selections, loops,
 * settings and tempo, while the other boxes are opened when first asked for. Using a box too early
 * throws std::logic_error. Readers check a value's type before using it, and savers put one value
 * under its key.
 */
#include "services/storage_service.h"

#include "services/box_value_conversion.h"
#include "services/practice_log_box.h"
#include "services/practice_settings_box.h"
#include "services/preferences_box.h"
#include "services/sections_box.h"
#include "services/track_key.h"
#include "services/track_loop_box.h"
#include "services/track_playback_box.h"

#include <tarnel/tarnel.h>

namespace orvanta {

namespace {

// Both strings are keys in the stored settings box; with another spelling, values already saved
// would no longer be found.
const std::string kVolumeKey = "volume";
const std::string kPlayFromAKey = "playFromAAfterTrackChange";

void throwNotInitialized()
{
    throw std::logic_error("StorageService used before initialize");
}

// Turns a pointer that initialize has not set yet into an exception instead of a null dereference.
tarnel::BoxImpl& opened(tarnel::BoxImpl* box)
{
    if (box == nullptr)
        throwNotInitialized();
    return *box;
}

}  // namespace

// The opened boxes: plain pointers where this service reads and writes values itself, optionals
// where a class of its own wraps the box. Defining the struct here keeps those classes out of the
// header.
struct StorageService::Boxes {
    tarnel::BoxImpl* directories = nullptr;
    tarnel::BoxImpl* lastSelected = nullptr;
    tarnel::BoxImpl* settings = nullptr;
    std::optional<TrackLoopBox> trackLoops;
    // Unlike trackLoops and trackPlayback, which initialize fills, this and preferences, sections
    // and practiceSettings stay empty until their accessor is first called.
    std::optional<PracticeLogBox> practiceLog;
    std::optional<TrackPlaybackBox> trackPlayback;
    std::optional<PreferencesBox> preferences;
    std::optional<SectionsBox> sections;
    std::optional<PracticeSettingsBox> practiceSettings;

    TrackLoopBox& loops()
    {
        // Checked here so that callers can use the returned reference directly.
        if (!trackLoops)
            throwNotInitialized();
        return *trackLoops;
    }

    TrackPlaybackBox& playback()
    {
        if (!trackPlayback)
            throwNotInitialized();
        return *trackPlayback;
    }
};

StorageService::StorageService(tarnel::TarnelImpl& store) : _store(store), _boxes(std::make_unique<Boxes>()) {}

// Defined here because unique_ptr needs the complete Boxes type to delete it.
StorageService::~StorageService() = default;

void StorageService::initialize(const QString& folder)
{
    _store.init(folder.toStdString());
    _boxes->directories = &_store.openBox("directories");
    tarnel::BoxImpl& tracks = _store.openBox("tracks");
    _boxes->trackLoops.emplace(tracks);
    _boxes->lastSelected = &_store.openBox("lastSelected");
    // This pointer also shows that initialize has come this far: the accessors that open a box on
    // demand test it first.
    _boxes->settings = &_store.openBox("settings");
    _boxes->trackPlayback.emplace(_store.openBox("trackplayback"));
}

SlotSourcePtr StorageService::getSlotSource(int slot) const
{
    const tarnel::Value* value = opened(_boxes->directories).get(slot);
    const tarnel::ValueMap* map = value != nullptr ? value->get<tarnel::ValueMap>() : nullptr;
    // No value and a value that is not a map are treated alike: fromMap gets the slot number and
    // no fields.
    if (map == nullptr)
        return SlotSource::fromMap(slot, std::nullopt);
    return SlotSource::fromMap(slot, fromBoxMap(*map));
}

std::optional<QString> StorageService::getLastSelected(int slot) const
{
    const tarnel::Value* value = opened(_boxes->lastSelected).get(slot);
    const std::string* text = value != nullptr ? value->get<std::string>() : nullptr;
    if (text == nullptr)
        return std::nullopt;
    return QString::fromStdString(*text);
}

TrackLoopPtr StorageService::getTrackLoop(const QString& trackKey) const
{
    // Looks under this exact key only, whereas the method below also accepts another key with the
    // same file name.
    return TrackLoop::fromMap(_boxes->loops().map(trackKey));
}

TrackLoopPtr StorageService::getTrackLoopIgnoringSlot(const QString& trackKey) const
{
    return TrackLoop::fromMap(_boxes->loops().mapForFile(trackKey));
}

TrackLoopList StorageService::getAllTrackLoops() const
{
    return _boxes->loops().all();
}

double StorageService::getVolume() const
{
    const tarnel::Value* value = opened(_boxes->settings).get(kVolumeKey);
    if (value != nullptr) {
        if (const double* volume = value->get<double>())
            return *volume;
        // A volume stored as a whole number is accepted too: the integer 1 reads as 1.0. A missing
        // value or one of another type falls through to the default.
        if (const std::int64_t* whole = value->get<std::int64_t>())
            return static_cast<double>(*whole);
    }
    return 1.0;
}

bool StorageService::getPlayFromAAfterTrackChange() const
{
    const tarnel::Value* value = opened(_boxes->settings).get(kPlayFromAKey);
    const bool* flag = value != nullptr ? value->get<bool>() : nullptr;
    // Only a stored true turns the option on; a missing value or one of another type reads as
    // false.
    return flag != nullptr && *flag;
}

void StorageService::saveSlotSource(const SlotSource& source)
{
    opened(_boxes->directories).put(source.slot, toBoxMap(source.toMap()));
}

void StorageService::saveLastSelected(int slot, const QString& trackKey)
{
    opened(_boxes->lastSelected).put(slot, toUtf8String(trackKey));
}

void StorageService::saveTrackLoop(const QString& trackKey, const TrackLoop& loop)
{
    _boxes->loops().put(trackKey, loop.toMap());
}

void StorageService::deleteAllTrackLoops()
{
    _boxes->loops().clear();
}

void StorageService::saveVolume(double volume)
{
    opened(_boxes->settings).put(kVolumeKey, volume);
}

void StorageService::savePlayFromAAfterTrackChange(bool value)
{
    opened(_boxes->settings).put(kPlayFromAKey, value);
}

PracticeLogBox& StorageService::practiceLog()
{
    if (!_boxes->practiceLog) {
        // The result is not needed; the call is there to throw if initialize has not run, before
        // the store is asked for a box.
        opened(_boxes->settings);
        _boxes->practiceLog.emplace(_store.openBox("practicelog"));
    }
    return *_boxes->practiceLog;
}

TempoSetting StorageService::getTrackTempoIgnoringSlot(const QString& trackKey) const
{
    return _boxes->playback().tempoFor(trackKey);
}

void StorageService::saveTrackTempo(const QString& trackKey, const TempoSetting& tempo)
{
    _boxes->playback().save(trackKey, tempo);
}

PreferencesBox& StorageService::preferences()
{
    // Filled once and not reset afterwards, so the returned reference stays valid for as long as
    // this service exists.
    if (!_boxes->preferences) {
        opened(_boxes->settings);
        _boxes->preferences.emplace(_store.openBox("preferences"));
    }
    return *_boxes->preferences;
}

SectionsBox& StorageService::sections()
{
    if (!_boxes->sections) {
        opened(_boxes->settings);
        // If openBox throws, emplace is not reached and the optional stays empty, so the next call
        // opens the box again.
        _boxes->sections.emplace(_store.openBox("sections"));
    }
    return *_boxes->sections;
}

PracticeSettingsBox& StorageService::practiceSettings()
{
    if (!_boxes->practiceSettings) {
        // As in practiceLog, this tests for initialize only; the settings per track live in the
        // separate box opened below.
        opened(_boxes->settings);
        _boxes->practiceSettings.emplace(_store.openBox("practicesettings"));
    }
    return *_boxes->practiceSettings;
}

QString StorageService::_extractFilenameFromTrackKey(const QString& trackKey)
{
    // fileNamePart returns a view into trackKey; toString copies it, so the result does not depend
    // on the argument's lifetime.
    return trackKey::fileNamePart(trackKey).toString();
}

}  // namespace orvanta
