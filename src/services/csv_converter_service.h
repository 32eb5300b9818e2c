#pragma once

#include "services/android_file_permission_service.h"
#include "services/loop_file/converted_loops.h"
#include "services/loop_file/exported_at.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvanta {

class Dialogs;

using CsvConversionResult = ConversionResult;

// Turns a semicolon-separated text file without a header (column 1 the track's path or
// file name, column 6 loop start A, column 7 loop end B, in seconds) into a loop file.
// The loop database is not touched.
class CsvConverterService {
public:
    CsvConverterService(AndroidFilePermissionService permissionService, Dialogs& dialogs,
                        WallClock clock = &systemNow);

    // nullopt when access is refused or either dialog cancelled. A record with fewer than
    // seven fields, an empty path or a loop point that is not a finite number is counted
    // as skipped. Throws ReadError for a file that is not UTF-8 and std::system_error
    // when the loop file cannot be written.
    std::optional<CsvConversionResult> convertCsvToLoopJson();

private:
    friend class CsvParserTest;

    // Records of fields, split at ";" and line feeds outside quotation marks. A quoted
    // part may hold ";" and line breaks, "" inside it is one quotation mark; carriage
    // returns outside quotes are dropped; records whose fields are all blank vanish.
    static std::vector<QStringList> _parseSemicolonCsv(const QString& text);

    AndroidFilePermissionService permissionService;
    Dialogs& _dialogs;
    WallClock _clock;
};

}  // namespace orvanta
