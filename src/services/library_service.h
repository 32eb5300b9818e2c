#pragma once

#include "models/slot_source.h"
#include "models/track_item.h"
#include "platform/user_folders.h"
#include "services/android_file_permission_service.h"
#include "services/picked_library.h"

#include <QStringList>

#include <optional>

namespace orvanta {

class Dialogs;

// Turns a picked folder or set of files into a slot's source and sorted track list.
class LibraryService {
public:
    // `fallbacks` are where a picker opens for a slot without a folder of its own.
    LibraryService(AndroidFilePermissionService permissionService, Dialogs& dialogs,
                   UserFolders fallbacks = userFolders());

    // "mp3", "wav", "aac", "m4a", "ogg", "flac", "opus": the dialog filter and the listing filter.
    static const QStringList supportedExtensions;

    // The dialogs fill the slot of `current`, the slot's source as it is now, and open in
    // startFolder(current).
    std::optional<PickedLibrary> pickFiles(const SlotSource& current);
    std::optional<PickedLibrary> pickDirectory(const SlotSource& current);

    // Where a picker for the slot opens: the slot's folder (for picked files, the first
    // file's folder) while it exists, else the user's music folder, else home.
    QString startFolder(const SlotSource& current) const;

    // A library from paths handed over outside the dialogs (dropped on a slot, given on
    // the command line), made as the pickers make theirs: one folder as pickDirectory
    // lists it, audio files of the offered formats as pickFiles does. Anything else
    // (a folder with files or a second folder, a file of another format, a path that
    // is gone) throws RefusedPaths saying why, in German.
    PickedLibrary libraryForPaths(int slot, const QStringList& paths) const;
    // What libraryForPaths would refuse the paths for, without listing anything: quick
    // enough to judge a drag while it hovers. nullopt when they would fill a slot.
    std::optional<QString> refusalOfPaths(const QStringList& paths) const;

    // The folder's audio files (not recursive, links followed). A missing folder gives an
    // empty list; a folder that cannot be listed throws std::system_error.
    TrackList loadTracksForDirectory(int slot, const QString& folderPath) const;

    // The usable ones of the paths: supported extension and an existing regular file.
    TrackList loadTracksForFiles(int slot, const QStringList& paths) const;

    static bool hasSupportedExtension(const QString& path);

private:
    PickedLibrary filesLibrary(int slot, const QStringList& paths) const;
    PickedLibrary directoryLibrary(int slot, const QString& folder) const;

    AndroidFilePermissionService permissionService;
    Dialogs& _dialogs;
    UserFolders _fallbacks;
};

}  // namespace orvanta
