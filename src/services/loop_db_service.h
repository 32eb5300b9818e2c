#pragma once

#include "models/import_stats.h"
#include "services/android_file_permission_service.h"
#include "services/loop_file/exported_at.h"
#include "services/storage_service.h"

#include <QString>

#include <optional>

namespace orvanta {

class Dialogs;
struct ValidatedLoop;

struct ExportResult {
    QString path;  // exactly as the save dialog returned it
    int count = 0;
};

struct ImportResult {
    ImportStats stats;
    int validCount = 0;
};

// Export and import of the whole loop database as a loop file.
class LoopDbService {
public:
    LoopDbService(StorageService& storage, AndroidFilePermissionService permissionService, Dialogs& dialogs,
                  WallClock clock = &systemNow);

    // Merges a picked loop file into the stored loops. existing is the snapshot the
    // entries are matched against: an entry overwrites its own key when it is known;
    // otherwise it goes to every known key of the same file name; otherwise its key is
    // created. filenameOnly matches by file name alone and creates nothing; replace
    // empties the loop database first. Every check that can reject the file comes
    // before the first write. nullopt when access is refused or the dialog cancelled.
    // Throws ReadError, FormatError (rejected file: the user sees its message),
    // TypeError (a member of the wrong kind) and the store's errors.
    std::optional<ImportResult> importLoops(const TrackLoopList& existing, bool filenameOnly, bool replace);

    // Writes every stored loop, in key order, where the user says in the save dialog.
    // nullopt when the dialog is cancelled. A stored loop point that is not a finite
    // number throws std::domain_error before the dialog opens.
    std::optional<ExportResult> exportLoops();

private:
    class MatchKeys;

    void _importEntry(const ValidatedLoop& entry, bool filenameOnly, MatchKeys& keys, ImportStats& stats);

    StorageService& storage;
    AndroidFilePermissionService permissionService;
    Dialogs& _dialogs;
    WallClock _clock;
};

}  // namespace orvanta
