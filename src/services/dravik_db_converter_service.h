#pragma once

#include "services/android_file_permission_service.h"
#include "services/loop_file/converted_loops.h"
#include "services/loop_file/exported_at.h"

#include <QString>

#include <optional>

namespace orvanta {

class Dialogs;

using DravikDbConversionResult = ConversionResult;

// Turns the table "music" of a dravik SQLite database (column 1 the track's path or
// file name, column 6 loop start A, column 7 loop end B, in seconds) into a loop file.
// The database is only read, and the loop database is not touched.
class DravikDbConverterService {
public:
    DravikDbConverterService(AndroidFilePermissionService permissionService, Dialogs& dialogs,
                             WallClock clock = &systemNow);

    // nullopt when access is refused or either dialog cancelled. A row with an empty
    // path or a loop point that is not a finite number is counted as skipped. Throws
    // FormatError when there is no table "music" or it has fewer than seven columns,
    // SqliteError when SQLite cannot read the file (not a database, vanished, damaged),
    // std::system_error when the loop file cannot be written.
    std::optional<DravikDbConversionResult> convertDravikDbToLoopJson();

private:
    AndroidFilePermissionService permissionService;
    Dialogs& _dialogs;
    WallClock _clock;
};

}  // namespace orvanta
