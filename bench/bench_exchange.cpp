// The loop exchange on 100,000 loops: export, import (half of the entries matching
// stored keys), CSV and dravik conversion, each through its service from the dialog
// answer to the written file. Prints the figures beside their budgets. Arguments
// (csv, dravik, export, import) pick scenarios; none runs all four. The import is
// measured as the first one in a new process and again within one process.

#include "scripted_dialogs.h"
#include "services/csv_converter_service.h"
#include "services/dravik_db_converter_service.h"
#include "services/loop_db_service.h"
#include "services/loop_file/loop_file_writer.h"
#include "services/storage_service.h"

#include <tarnel/tarnel.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace orvanta;
using Clock = std::chrono::steady_clock;

constexpr int kLoops = 100'000;
constexpr int kRepetitions = 5;

QString trackName(int i)
{
    return QStringLiteral("Track %1 - Etüde.mp3").arg(i, 6, 10, QLatin1Char('0'));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

QString makeCsv(const QDir& dir)
{
    QByteArray csv;
    for (int i = 0; i < kLoops; ++i)
        csv += (QStringLiteral("C:\\Musik\\Übungen\\%1;Titel;Künstler;Album;180;%2,5;%3,25\r\n")
                    .arg(trackName(i))
                    .arg(i % 60)
                    .arg(i % 60 + 30))
                   .toUtf8();
    const QString path = dir.filePath(QStringLiteral("loops.csv"));
    writeFile(path, csv);
    return path;
}

QString makeDravikDb(const QDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("dravik.db"));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, "CREATE TABLE music(path TEXT, title TEXT, artist TEXT, album TEXT, length INTEGER, a REAL, b REAL)");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO music VALUES (?, 'Titel', 'Künstler', 'Album', 180, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < kLoops; ++i) {
        const QByteArray trackPath = (QStringLiteral("C:\\Musik\\") + trackName(i)).toUtf8();
        sqlite3_bind_text(insert, 1, trackPath.constData(), static_cast<int>(trackPath.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, i % 60 + 0.5);
        sqlite3_bind_double(insert, 3, i % 60 + 30.25);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return path;
}

// A box store of its own in a new folder, with loops for the tracks firstIndex … firstIndex+count-1.
struct FilledStorage {
    FilledStorage(const QDir& parent, const QString& name, int firstIndex, int count)
    {
        parent.mkdir(name);
        storage.initialize(parent.absoluteFilePath(name));
        for (int i = firstIndex; i < firstIndex + count; ++i)
            storage.saveTrackLoop(QStringLiteral("fs:1:") + trackName(i), TrackLoop(i % 60 + 0.1, -1.0, true));
    }

    tarnel::TarnelImpl store;
    StorageService storage{store};
};

// Entries for tracks 0 … kLoops-1 in slot 1; with stored tracks kLoops/2 … the upper half matches exactly.
QString makeImportFile(const QDir& dir)
{
    std::vector<LoopFileEntry> entries;
    for (int i = 0; i < kLoops; ++i)
        entries.push_back({QStringLiteral("fs:1:") + trackName(i), i % 60 + 0.5, i % 60 + 30.25, i % 2 == 0});
    const std::string text = loopFileText(entries, std::chrono::system_clock::now());
    const QString path = dir.filePath(QStringLiteral("import.json"));
    writeFile(path, QByteArray::fromStdString(text));
    return path;
}

double processCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timing {
    double wallMs;
    double cpuMs;
};

Timing timed(const std::function<void()>& run)
{
    const Clock::time_point start = Clock::now();
    const double cpuStart = processCpuMs();
    run();
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), processCpuMs() - cpuStart};
}

// Prints the median wall time and, because other builds share the machine, the median
// CPU time of the process.
void report(const char* what, double budgetMs, const std::vector<Timing>& timings)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Timing& timing : timings) {
        wall.push_back(timing.wallMs);
        cpu.push_back(timing.cpuMs);
    }
    std::printf("%-56s wall %7.1f ms  cpu %7.1f ms  budget %5.0f ms\n", what, median(wall), median(cpu), budgetMs);
    std::fflush(stdout);
}

// Runs setup (untimed) and then run, kRepetitions times, and reports them.
void measure(const char* what, double budgetMs, const std::function<std::function<void()>()>& setup)
{
    std::vector<Timing> timings;
    for (int i = 0; i < kRepetitions; ++i)
        timings.push_back(timed(setup()));
    report(what, budgetMs, timings);
}

template <typename Result>
void require(const std::optional<Result>& result, const char* what)
{
    if (!result)
        throw std::runtime_error(std::string(what) + " gave no result");
}

void benchCsv(const QDir& dir, test::ScriptedDialogs& dialogs, const QString& output)
{
    const QString csv = makeCsv(dir);
    measure("CSV conversion, 100,000 records", 300, [&] {
        return [&] {
            dialogs.answer(csv);
            dialogs.answer(output);
            require(CsvConverterService(AndroidFilePermissionService{}, dialogs).convertCsvToLoopJson(), "CSV");
        };
    });
}

void benchDravik(const QDir& dir, test::ScriptedDialogs& dialogs, const QString& output)
{
    const QString dravik = makeDravikDb(dir);
    measure("dravik conversion, 100,000 rows", 500, [&] {
        return [&] {
            dialogs.answer(dravik);
            dialogs.answer(output);
            require(DravikDbConverterService(AndroidFilePermissionService{}, dialogs).convertDravikDbToLoopJson(),
                    "dravik");
        };
    });
}

void benchExport(const QDir& dir, test::ScriptedDialogs& dialogs, const QString& output)
{
    FilledStorage filled(dir, QStringLiteral("export"), 0, kLoops);
    measure("export, 100,000 loops", 300, [&] {
        return [&] {
            dialogs.answer(output);
            require(LoopDbService(filled.storage, AndroidFilePermissionService{}, dialogs).exportLoops(), "export");
        };
    });
}

// One import of the import file into a database of its own, filled first (untimed).
Timing importOnce(const QDir& dir, const QString& name, test::ScriptedDialogs& dialogs, const QString& importFile)
{
    FilledStorage filled(dir, name, kLoops / 2, kLoops);
    StorageService& storage = filled.storage;
    return timed([&] {
        dialogs.answer(importFile);
        require(LoopDbService(storage, AndroidFilePermissionService{}, dialogs)
                    .importLoops(storage.getAllTrackLoops(), false, false),
                "import");
    });
}

// The import as the user meets it: in a process that has just opened its database, so
// all the memory the import needs is fresh. Runs this program again for it.
Timing importInNewProcess(const QDir& dir, const QString& name, const QString& importFile)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' --import-once '" + dir.path().toStdString() + "' '" +
                                name.toStdString() + "' '" + importFile.toStdString() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    Timing timing{};
    const bool read = child != nullptr && std::fscanf(child, "%lf %lf", &timing.wallMs, &timing.cpuMs) == 2;
    if (child != nullptr)
        ::pclose(child);
    if (!read)
        throw std::runtime_error("the import in a new process failed");
    return timing;
}

void benchImport(const QDir& dir, test::ScriptedDialogs& dialogs, const QString&)
{
    const QString importFile = makeImportFile(dir);
    std::vector<Timing> first;
    for (int i = 0; i < kRepetitions; ++i)
        first.push_back(importInNewProcess(dir, QStringLiteral("first%1").arg(i), importFile));
    report("import, 100,000 entries, half matching, new process", 1000, first);
    // Later imports in the same process reuse the memory that earlier ones gave back.
    std::vector<Timing> again;
    for (int i = 0; i < kRepetitions; ++i)
        again.push_back(importOnce(dir, QStringLiteral("again%1").arg(i), dialogs, importFile));
    report("import, 100,000 entries, half matching, again", 1000, again);
}

}  // namespace

int main(int argc, char** argv)
{
    using Scenario = void (*)(const QDir&, test::ScriptedDialogs&, const QString&);
    const std::pair<std::string_view, Scenario> scenarios[] = {
        {"csv", benchCsv}, {"dravik", benchDravik}, {"export", benchExport}, {"import", benchImport}};
    const std::vector<std::string_view> picked(argv + 1, argv + argc);
    if (argc == 5 && picked[0] == "--import-once") {
        test::ScriptedDialogs dialogs;
        const Timing timing = importOnce(QDir(QString::fromUtf8(argv[2])), QString::fromUtf8(argv[3]), dialogs,
                                         QString::fromUtf8(argv[4]));
        std::printf("%f %f\n", timing.wallMs, timing.cpuMs);
        return 0;
    }

    QTemporaryDir temp;
    const QDir dir(temp.path());
    test::ScriptedDialogs dialogs;
    for (const auto& [name, run] : scenarios) {
        if (picked.empty() || std::find(picked.begin(), picked.end(), name) != picked.end())
            run(dir, dialogs, dir.filePath(QStringLiteral("out.json")));
    }
    return 0;
}
