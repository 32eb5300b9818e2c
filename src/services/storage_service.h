#pragma once

#include "models/slot_source.h"
#include "models/tempo_setting.h"
#include "models/track_loop.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarnel {
class TarnelImpl;
}

namespace orvanta {

class PracticeLogBox;
class PracticeSettingsBox;
class PreferencesBox;
class SectionsBox;

// The one place that reads and writes what the user sets: slot sources, last
// selections, loops per track key, volume and the play-from-A option, kept in the
// boxes "directories", "tracks", "lastSelected" and "settings" of the box store, and
// the speed and pitch per track key in the box "trackplayback"; the sections per track
// key in the box "sections".
// Reads are served from memory; every save returns once its record is in the box
// file and throws the store's error when that write fails.
//
// A stored value of a kind that does not belong under its key (written by other
// software) reads as if nothing were stored there and is left alone until the user
// changes that setting; entries of the wrong kind inside a stored map throw the
// records' TypeError.
class StorageService {
public:
    explicit StorageService(tarnel::TarnelImpl& store);
    ~StorageService();
    StorageService(const StorageService&) = delete;
    StorageService& operator=(const StorageService&) = delete;

    // Opens the boxes in the folder (the documents folder in the program).
    void initialize(const QString& folder);

    SlotSourcePtr getSlotSource(int slot) const;
    std::optional<QString> getLastSelected(int slot) const;
    TrackLoopPtr getTrackLoop(const QString& trackKey) const;
    // The loop of this key or, failing that, of another key for the same file name.
    TrackLoopPtr getTrackLoopIgnoringSlot(const QString& trackKey) const;
    TrackLoopList getAllTrackLoops() const;
    double getVolume() const;
    bool getPlayFromAAfterTrackChange() const;
    // The speed and pitch of this key or, failing that, of another key for the same
    // file name; neutral when none was set.
    TempoSetting getTrackTempoIgnoringSlot(const QString& trackKey) const;

    void saveSlotSource(const SlotSource& source);
    void saveLastSelected(int slot, const QString& trackKey);
    void saveTrackLoop(const QString& trackKey, const TrackLoop& loop);
    void deleteAllTrackLoops();
    void saveVolume(double volume);
    void savePlayFromAAfterTrackChange(bool value);
    void saveTrackTempo(const QString& trackKey, const TempoSetting& tempo);

    // The practice log's box, opened on first use: nothing needs it before the first
    // frame. Throws the store's error when it cannot be opened (and tries again next time).
    PracticeLogBox& practiceLog();
    // The box of the program's own screen choices, opened on first use like the practice
    // log's; throws the store's error when it cannot be opened.
    PreferencesBox& preferences();
    // The box of the practice tools' settings per track key, opened on first use like
    // the practice log's; throws the store's error when it cannot be opened.
    PracticeSettingsBox& practiceSettings();

    // The box of the tracks' sections, opened on first use like the practice log's;
    // throws the store's error when it cannot be opened.
    SectionsBox& sections();

    static QString _extractFilenameFromTrackKey(const QString& trackKey);

private:
    tarnel::TarnelImpl& _store;
    struct Boxes;
    std::unique_ptr<Boxes> _boxes;
};

}  // namespace orvanta
