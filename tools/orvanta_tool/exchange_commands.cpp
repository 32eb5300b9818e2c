/*
 * Drives the loop exchange services without a window. Each command splits its arguments, puts the
 * file names into ArgumentDialogs and lets the service ask those dialogs for its files. Export and
 * import open the box folder first, while the conversions need no storage. The result is unwrapped
 * by answered and printed as lines, and an exception on the way ends in attempt.
 */
#include "exchange_commands.h"

#include "argument_dialogs.h"
#include "command_support.h"
#include "models/import_stats.h"
#include "services/csv_converter_service.h"
#include "services/dravik_db_converter_service.h"
#include "services/loop_db_service.h"

#include <optional>
#include <stdexcept>

namespace orvanta::tool {
namespace {

QStringList conversionLines(const ConversionResult& result)
{
    return {QStringLiteral("Datei: ") + result.outputPath, QStringLiteral("Konvertiert: %1").arg(result.converted),
            QStringLiteral("Übersprungen: %1").arg(result.skipped)};
}

// The dialogs answer from the arguments, so a missing result means one was empty.
template <typename Result>
Result answered(std::optional<Result> result)
{
    // An empty argument still counts as a file in split, so it gets this far.
    if (!result)
        throw std::runtime_error("no file given");
    // The optional is this function's own parameter, so its content can be moved out.
    return std::move(*result);
}

constexpr const char* kExportUsage = "BOXDIR OUT.json";
constexpr const char* kImportUsage = "BOXDIR IN.json [--filename-only] [--replace]";
constexpr const char* kConvertUsage = "IN OUT.json";

int runExport(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    const auto call = split(arguments, 2, {});
    if (!call)
        return misused("export", kExportUsage, err);
    return attempt("export", err, [&] {
        // Locals go in reverse order, so the service is destroyed before the dialogs and the
        // storage it was given.
        OpenStorage open(call->files[0]);
        // Export only saves: with the input left empty, an open dialog would answer nullopt.
        ArgumentDialogs dialogs({}, call->files[1]);
        LoopDbService service(open.storage, AndroidFilePermissionService{}, dialogs);
        const ExportResult result = answered(service.exportLoops());
        printLines(out, {QStringLiteral("Datei: ") + result.path, QStringLiteral("Einträge: %1").arg(result.count)});
    });
}

int runImport(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    const auto call = split(arguments, 2, {QStringLiteral("--filename-only"), QStringLiteral("--replace")});
    if (!call)
        return misused("import", kImportUsage, err);
    return attempt("import", err, [&] {
        OpenStorage open(call->files[0]);
        ArgumentDialogs dialogs(call->files[1], {});
        LoopDbService service(open.storage, AndroidFilePermissionService{}, dialogs);
        // Both flags are plain switches, false when absent; their order and repetition make no
        // difference, as split only collects them.
        const ImportResult result =
            answered(service.importLoops(open.storage.getAllTrackLoops(), call->flags.contains("--filename-only"),
                                         call->flags.contains("--replace")));
        printLines(out, importStatsLines(result.stats, result.validCount));
    });
}

// The method is a template argument, so a further converter needs only a constructor taking the
// permission service and the dialogs, and a method without arguments that returns an optional
// ConversionResult.
template <typename Converter, auto convert>
int runConversion(const char* command, const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    const auto call = split(arguments, 2, {});
    if (!call)
        return misused(command, kConvertUsage, err);
    return attempt(command, err, [&] {
        ArgumentDialogs dialogs(call->files[0], call->files[1]);
        Converter converter(AndroidFilePermissionService{}, dialogs);
        printLines(out, conversionLines(answered((converter.*convert)())));
    });
}

}  // namespace

Command exportCommand()
{
    return {"export", kExportUsage, runExport};
}

Command importCommand()
{
    return {"import", kImportUsage, runImport};
}

Command convertCsvCommand()
{
    // Only a lambda without captures converts to the plain function pointer in Command, so the
    // command's name is written out again inside.
    return {"convert-csv", kConvertUsage, [](const QStringList& arguments, std::ostream& out, std::ostream& err) {
                return runConversion<CsvConverterService, &CsvConverterService::convertCsvToLoopJson>(
                    "convert-csv", arguments, out, err);
            }};
}

Command convertDravikCommand()
{
    return {"convert-dravik", kConvertUsage, [](const QStringList& arguments, std::ostream& out, std::ostream& err) {
                return runConversion<DravikDbConverterService, &DravikDbConverterService::convertDravikDbToLoopJson>(
                    "convert-dravik", arguments, out, err);
            }};
}

}  // namespace orvanta::tool
