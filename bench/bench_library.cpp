// The track library and the storage service's file-name fallback at sizes a large
// collection reaches: listing a folder of 10,000 audio files, and looking up the loop
// of a track whose key is not stored among 50,000 stored loops (the fallback).
// Prints medians beside their budgets.

#include "platform/dialogs.h"
#include "services/library_service.h"
#include "services/storage_service.h"

#include <tarnel/tarnel.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using namespace orvanta;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 10'000;
constexpr int kLoops = 50'000;
constexpr int kRepetitions = 7;

// Fills the Dialogs reference that LibraryService takes. Each method answers with an empty
// optional, since the benchmark passes its folder directly.
class NoDialogs : public Dialogs {
public:
    std::optional<QStringList> openFiles(const QString&, const QString&, const QStringList&, bool) override
    {
        return {};
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&, const QStringList&) override
    {
        return {};
    }
};

// Calls work once more than repetitions, as the warm-up is not timed; work must therefore bear
// repeating. The index needs at least one repetition, and with 7 it picks the fourth smallest
// time.
double medianMs(int repetitions, const std::function<void()>& work)
{
    std::vector<double> times;
    work();  // warm-up
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Opening for writing is enough to create the file, which stays empty and is closed by the
// destructor.
void touch(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create " + path.toStdString());
}

void benchListing(const QDir& root)
{
    const QString folder = root.filePath("music");
    QDir().mkpath(folder);
    // Seven audio suffixes, one in upper case, and two others. Of 10,000 files, 1,112 end in mp3
    // and 1,111 in each other suffix, so 7,778 carry an audio suffix.
    const char* extensions[] = {"mp3", "FLAC", "wav", "ogg", "m4a", "opus", "aac", "txt", "jpg"};
    for (int i = 0; i < kFiles; ++i)
        touch(QStringLiteral("%1/Übung %2 - Tonleiter.%3").arg(folder).arg(i, 5, 10, QLatin1Char('0')).arg(extensions[i % 9]));
    NoDialogs dialogs;
    const LibraryService library(AndroidFilePermissionService{}, dialogs);
    qsizetype listed = 0;
    // Assigned rather than added up, so listed holds the count of a single listing.
    const double ms = medianMs(kRepetitions, [&] { listed = library.loadTracksForDirectory(1, folder).size(); });
    std::printf("listing a folder of %d files (%lld audio): median %.1f ms; budget 50 ms\n", kFiles,
                static_cast<long long>(listed), ms);
}

void benchFallback(const QDir& root)
{
    tarnel::TarnelImpl store;
    StorageService storage(store);
    storage.initialize(root.filePath("boxes"));
    const auto loop = TrackLoop::make(12.5, 30.0, true);
    // Spreads the names over slots 1 to 3: i = 7 is stored as fs:2:Some Song Title 0000007.mp3.
    // Filling the store is not timed.
    for (int i = 0; i < kLoops; ++i)
        storage.saveTrackLoop(QStringLiteral("fs:%1:Some Song Title %2.mp3").arg(i % 3 + 1).arg(i, 7, 10, QLatin1Char('0')),
                              *loop);

    constexpr int kLookups = 1000;
    int found = 0;
    const double missMs = medianMs(kRepetitions, [&] {
        // Adds up over the warm-up and every repetition, and must still be 0 at the end, which the
        // check after the printout enforces.
        for (int i = 0; i < kLookups; ++i)
            found += storage.getTrackLoopIgnoringSlot(QStringLiteral("fs:2:Not Stored %1.mp3").arg(i)) != TrackLoop::defaultLoop();
    });
    const double otherSlotMs = medianMs(kRepetitions, [&] {
        // The numbers run up to 6,993, so each name is among the stored ones. The prefix and the
        // trailing fields keep the whole key from matching, even where the stored slot is also 3.
        for (int i = 0; i < kLookups; ++i)
            storage.getTrackLoopIgnoringSlot(
                QStringLiteral("file:3:Some Song Title %1.mp3:1000:1").arg(i * 7, 7, 10, QLatin1Char('0')));
    });
    // Each median covers 1,000 lookups: 2 ms for the batch prints as 2 us per lookup.
    std::printf("file-name fallback over %d stored loops: miss %.2f us, found in another slot %.2f us per lookup; "
                "budget 5 ms per miss\n",
                kLoops, missMs * 1000.0 / kLookups, otherSlotMs * 1000.0 / kLookups);
    if (found != 0)
        throw std::logic_error("a key that is not stored found a loop");
}

}  // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    // Declared outside the try block, so the folder outlives the store that benchFallback opens in
    // it and is removed when main returns.
    const QTemporaryDir temp;
    const QDir root(temp.path());
    // Catching here lets the stack unwind, so the temporary folder is removed on failure too, and
    // the exit code becomes 1.
    try {
        benchListing(root);
        benchFallback(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_library: %s\n", error.what());
        return 1;
    }
    return 0;
}
