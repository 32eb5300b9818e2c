#pragma once

#include "models/track_item.h"
#include "services/android_file_permission_service.h"
#include "services/picked_library.h"

#include <QStringList>

#include <optional>

namespace orvanta {

class Dialogs;

// Turns a picked folder or set of files into a slot's source and sorted track list.
class LibraryService {
public:
    LibraryService(AndroidFilePermissionService permissionService, Dialogs& dialogs);

    // "mp3", "wav", "aac", "m4a", "ogg", "flac", "opus": the dialog filter and the listing filter.
    static const QStringList supportedExtensions;

    std::optional<PickedLibrary> pickFiles(int slot);
    std::optional<PickedLibrary> pickDirectory(int slot);

    // The folder's audio files (not recursive, links followed). A missing folder gives an
    // empty list; a folder that cannot be listed throws std::system_error.
    TrackList loadTracksForDirectory(int slot, const QString& folderPath) const;

    // The usable ones of the paths: supported extension and an existing regular file.
    TrackList loadTracksForFiles(int slot, const QStringList& paths) const;

    static bool hasSupportedExtension(const QString& path);

private:
    AndroidFilePermissionService permissionService;
    Dialogs& _dialogs;
};

}  // namespace orvanta
