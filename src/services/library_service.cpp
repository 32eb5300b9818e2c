/*
 * Builds a slot's library, which is its source description plus a sorted track list, from a folder
 * or from single files. The pickers ask for access, open a dialog and pass the choice on;
 * libraryForPaths sorts and judges the paths it is handed first. Both ways meet in filesLibrary
 * and directoryLibrary, which load the tracks and then describe the source. The two loaders check
 * access themselves, filter by format and sort by name.
 */
#include "services/library_service.h"

#include "platform/dialogs.h"
#include "platform/file_facts.h"
#include "platform/fs_path.h"
#include "platform/paths.h"
#include "services/refused_paths.h"
#include "services/track_key.h"

#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace orvanta {

namespace {

// Lower-cased names compared by code units; equal ones fall back to the names
// themselves so the order never depends on the file system's listing order.
void sortByName(TrackList& tracks)
{
    // Each name is lower-cased once here instead of in each comparison of the sort.
    std::vector<std::pair<QString, TrackItemPtr>> keyed;
    keyed.reserve(tracks.size());
    for (const TrackItemPtr& track : tracks)
        keyed.emplace_back(track->name.toLower(), track);
    std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        if (const int c = x.first.compare(y.first); c != 0)
            return c < 0;
        // "Track.mp3" and "track.mp3" are equal in lower case; the names themselves then put
        // "Track.mp3" first, as "T" has the smaller code unit.
        return x.second->name.compare(y.second->name) < 0;
    });
    for (qsizetype i = 0; i < tracks.size(); ++i)
        tracks[i] = keyed[static_cast<std::size_t>(i)].second;
}

// Paths handed over outside the dialogs, sorted by what they are.
struct HandedPaths {
    QStringList folders;
    QStringList files;       // of the offered formats
    QStringList unplayable;  // base names of the files of other formats
    QStringList missing;
};

// An empty path stands for a folder that is not set, so startFolder can pass it in and move on to
// the next choice.
bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Each path lands in exactly one list. What is neither a folder nor a regular file counts as
// missing, and the format is checked last, so a folder named "x.mp3" is still a folder.
HandedPaths sortHandedPaths(const QStringList& paths)
{
    HandedPaths handed;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            handed.folders << path;
        else if (!info.isFile())
            handed.missing << path;
        else if (LibraryService::hasSupportedExtension(path))
            handed.files << path;
        else
            handed.unplayable << paths::baseName(path);
    }
    return handed;
}

// The first reason found wins. When none is found, the paths are either exactly one folder and
// nothing else, or one or more playable files without a folder; libraryForPaths relies on this.
std::optional<QString> refusalOf(const QStringList& paths, const HandedPaths& handed)
{
    if (paths.isEmpty())
        return QStringLiteral("Es wurde nichts übergeben.");
    if (!handed.missing.isEmpty())
        return QStringLiteral("Nicht gefunden: %1").arg(handed.missing.front());
    // One folder alone passes. One folder with one file is refused here, even if that file is of
    // another format, so the message names the mixture and not the format.
    if (!handed.folders.isEmpty() &&
        (handed.folders.size() > 1 || !handed.files.isEmpty() || !handed.unplayable.isEmpty()))
        return QStringLiteral("Bitte genau einen Ordner oder nur Audiodateien übergeben, nicht beides "
                              "gemischt und nicht mehrere Ordner.");
    if (!handed.unplayable.isEmpty())
        return QStringLiteral("Diese Dateien kann orvanta nicht abspielen: %1. Möglich sind %2.")
            .arg(handed.unplayable.join(QStringLiteral(", ")),
                 LibraryService::supportedExtensions.join(QStringLiteral(", ")));
    return std::nullopt;
}

}  // namespace

const QStringList LibraryService::supportedExtensions{"mp3", "wav", "aac", "m4a", "ogg", "flac", "opus"};

LibraryService::LibraryService(AndroidFilePermissionService permissionService, Dialogs& dialogs,
                               UserFolders fallbacks)
    : permissionService(permissionService), _dialogs(dialogs), _fallbacks(std::move(fallbacks))
{
}

bool LibraryService::hasSupportedExtension(const QString& path)
{
    const QString extension = paths::extension(path);
    // The list holds lower-case extensions without a dot, so ".MP3" is cut and lowered to "mp3"
    // before the lookup.
    return !extension.isEmpty() && supportedExtensions.contains(extension.mid(1).toLower());
}

QString LibraryService::startFolder(const SlotSource& current) const
{
    std::optional<QString> own = current.folderPath;
    // For picked files the first one decides. The folder is derived from the path's text alone, so
    // whether it still exists is left to the loop below.
    if (current.mode == SlotMode::files && !current.filePaths.isEmpty())
        own = QFileInfo(current.filePaths.front()).absolutePath();
    for (const QString& folder : {own.value_or(QString()), _fallbacks.music}) {
        if (isFolder(folder))
            return folder;
    }
    // Returned without a check, as the last resort.
    return _fallbacks.home;
}

std::optional<PickedLibrary> LibraryService::pickFiles(const SlotSource& current)
{
    // Asked before the dialog opens, so a refusal ends the pick without one. An empty result
    // leaves the slot's present source to the caller.
    if (!permissionService.ensureAudioReadAccess())
        return std::nullopt;
    const int slot = current.slot;
    std::optional<QStringList> chosen = _dialogs.openFiles(QStringLiteral("Dateien für Slot %1 wählen").arg(slot),
                                                           startFolder(current), supportedExtensions, true);
    if (!chosen)
        return std::nullopt;
    // Empty entries go before the paths become part of the slot's source, which keeps the list as
    // given.
    chosen->removeAll(QString());
    return filesLibrary(slot, *chosen);
}

PickedLibrary LibraryService::filesLibrary(int slot, const QStringList& paths) const
{
    TrackList tracks = loadTracksForFiles(slot, paths);
    // Counts the tracks that were loaded, while the source keeps all the paths. Three paths of
    // which one is gone give "[Dateien] 2 geladen" and a source of three. The count has to be read
    // before the list is moved away below.
    const QString label = QStringLiteral("[Dateien] %1 geladen").arg(tracks.size());
    return PickedLibrary{SlotSource::make(slot, SlotMode::files, label, std::nullopt, paths), std::move(tracks)};
}

std::optional<PickedLibrary> LibraryService::pickDirectory(const SlotSource& current)
{
    if (!permissionService.ensureAudioReadAccess())
        return std::nullopt;
    const int slot = current.slot;
    const std::optional<QString> folder =
        _dialogs.chooseFolder(QStringLiteral("Verzeichnis für Slot %1 wählen").arg(slot), startFolder(current));
    if (!folder)
        return std::nullopt;
    return directoryLibrary(slot, *folder);
}

PickedLibrary LibraryService::directoryLibrary(int slot, const QString& folder) const
{
    TrackList tracks = loadTracksForDirectory(slot, folder);
    const QString label = QStringLiteral("[Ordner] ") + paths::baseName(folder);
    // The source remembers the folder and no file paths, so its content is not pinned to this
    // listing.
    return PickedLibrary{SlotSource::make(slot, SlotMode::directory, label, folder, {}), std::move(tracks)};
}

PickedLibrary LibraryService::libraryForPaths(int slot, const QStringList& paths) const
{
    const HandedPaths handed = sortHandedPaths(paths);
    if (const std::optional<QString> refusal = refusalOf(paths, handed))
        throw RefusedPaths(*refusal);
    // After the check above, a folder here is the sole path, so taking the first one drops
    // nothing.
    if (!handed.folders.isEmpty())
        return directoryLibrary(slot, handed.folders.front());
    return filesLibrary(slot, handed.files);
}

std::optional<QString> LibraryService::refusalOfPaths(const QStringList& paths) const
{
    // Uses the same two steps as libraryForPaths, so both give the same verdict as long as the
    // files stay as they are. It asks about each path but does not read a folder's content.
    return refusalOf(paths, sortHandedPaths(paths));
}

TrackList LibraryService::loadTracksForDirectory(int slot, const QString& folderPath) const
{
    // Refused access gives an empty list, just as a missing folder does, and not an exception.
    if (!permissionService.ensureAudioReadAccess())
        return {};
    const std::filesystem::path folder = toFsPath(folderPath);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return {};

    TrackList tracks;
    std::filesystem::directory_iterator entries(folder, error);
    // The plain increment operator would throw; this form reports into error, which ends the loop
    // and is dealt with after it.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        // Kept apart from error, so that an entry whose type cannot be found out, such as a
        // dangling link, is passed over and the listing goes on.
        std::error_code notAFile;
        if (!entry.is_regular_file(notAFile))
            continue;
        // A file name that cannot be expressed as a QString has no usable path here and is passed
        // over.
        const std::optional<QString> path = fromFsPath(entry.path());
        if (!path || !hasSupportedExtension(*path))
            continue;
        const QString name = paths::baseName(*path);
        tracks.append(makeTrackItem(slot, *path, name, trackKey::folderSlotKey(slot, name)));
    }
    // Covers a failure to open the folder as well as one midway. Throwing keeps a partial list
    // from passing as the whole folder.
    if (error)
        throw std::filesystem::filesystem_error("cannot list folder", folder, error);
    sortByName(tracks);
    return tracks;
}

TrackList LibraryService::loadTracksForFiles(int slot, const QStringList& paths) const
{
    if (!permissionService.ensureAudioReadAccess())
        return {};
    TrackList tracks;
    for (const QString& path : paths) {
        if (!hasSupportedExtension(path))
            continue;
        const std::optional<FileFacts> facts = regularFileFacts(path);
        if (!facts)
            continue;
        const QString name = paths::baseName(path);
        // Files may come from different folders and share a name, so size and modification time go
        // into the key too; a folder's tracks get by with slot and name. The time is reduced from
        // microseconds to whole milliseconds first.
        const QString key = trackKey::fileSlotKey(slot, name, facts->size, trackKey::floorMillis(facts->modifiedMicros));
        tracks.append(makeTrackItem(slot, path, name, key));
    }
    // The order of the picked paths is not kept: the list is sorted by name as for a folder.
    sortByName(tracks);
    return tracks;
}

}  // namespace orvanta
