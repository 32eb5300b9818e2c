#include "exchange_commands.h"

#include "argument_dialogs.h"
#include "models/import_stats.h"
#include "services/csv_converter_service.h"
#include "services/dravik_db_converter_service.h"
#include "services/loop_db_service.h"
#include "services/storage_service.h"

#include <tarnel/tarnel.h>

#include <QDir>
#include <QFileInfo>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

namespace orvanta::tool {
namespace {

struct Invocation {
    QStringList files;
    QStringList flags;
};

// Positional arguments apart from the flags this command knows; nullopt on anything else.
std::optional<Invocation> split(const QStringList& arguments, int fileCount, const QStringList& knownFlags)
{
    Invocation invocation;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String("--")))
            invocation.files << argument;
        else if (knownFlags.contains(argument))
            invocation.flags << argument;
        else
            return std::nullopt;
    }
    if (invocation.files.size() != fileCount)
        return std::nullopt;
    return invocation;
}

void printLines(std::ostream& out, const QStringList& lines)
{
    for (const QString& line : lines)
        out << line.toStdString() << '\n';
}

QStringList conversionLines(const ConversionResult& result)
{
    return {QStringLiteral("Datei: ") + result.outputPath, QStringLiteral("Konvertiert: %1").arg(result.converted),
            QStringLiteral("Übersprungen: %1").arg(result.skipped)};
}

// A mistyped folder must never become an empty loop database: the folder has to hold
// at least one of the player's box files already.
bool holdsBoxFiles(const QString& folder)
{
    static const std::array names{"directories", "tracks", "lastselected", "settings"};
    for (const char* name : names) {
        if (QFileInfo(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".tarnel"))).isFile())
            return true;
    }
    return false;
}

// Runs the work, turning every failure into its message and exit status 1.
int attempt(const char* command, std::ostream& err, const std::function<void()>& work)
{
    try {
        work();
        return 0;
    } catch (const std::exception& error) {
        err << "orvanta-tool " << command << ": " << error.what() << '\n';
        return 1;
    }
}

// The dialogs answer from the arguments, so a missing result means one was empty.
template <typename Result>
Result answered(std::optional<Result> result)
{
    if (!result)
        throw std::runtime_error("no file given");
    return std::move(*result);
}

int misused(const char* command, const char* usage, std::ostream& err)
{
    err << "usage: orvanta-tool " << command << ' ' << usage << '\n';
    return 2;
}

// The player's storage in a box folder; the box lock keeps a running player's folder out.
class OpenStorage {
public:
    explicit OpenStorage(const QString& folder)
    {
        if (!holdsBoxFiles(folder))
            throw std::runtime_error(folder.toStdString() + " holds no box file of orvanta");
        storage.initialize(folder);
    }

    tarnel::TarnelImpl store;
    StorageService storage{store};
};

constexpr const char* kExportUsage = "BOXDIR OUT.json";
constexpr const char* kImportUsage = "BOXDIR IN.json [--filename-only] [--replace]";
constexpr const char* kConvertUsage = "IN OUT.json";

int runExport(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    const auto call = split(arguments, 2, {});
    if (!call)
        return misused("export", kExportUsage, err);
    return attempt("export", err, [&] {
        OpenStorage open(call->files[0]);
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
        const ImportResult result =
            answered(service.importLoops(open.storage.getAllTrackLoops(), call->flags.contains("--filename-only"),
                                         call->flags.contains("--replace")));
        printLines(out, importStatsLines(result.stats, result.validCount));
    });
}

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
