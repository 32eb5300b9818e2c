// How fast the practice log page opens with two years of daily practice on 500 pieces:
// from the menu entry to the page painted, in a window of 1280 x 800 (offscreen).
//   - cold: the first opening of a program run, which also opens the box file;
//   - warm: every later opening, the box already in memory.
// Two logs: a realistic one (each day a handful of the 500 pieces, every piece in it)
// and a dense one (every piece on every day, 365,000 entries). Medians of several runs,
// as wall time and as the process's CPU time: on a machine busy with other work the
// second is the steadier figure.

#include "fake_audio_component.h"
#include "scripted_dialogs.h"

#include "services/storage_service.h"
#include "ui/alert_dialogs.h"
#include "ui/pages/player_page.h"
#include "ui/pages/practice_log_page.h"
#include "ui/tessilo_app.h"
#include "ui/theme.h"

#include <tarnel/tarnel.h>

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include <time.h>

namespace {

using namespace orvanta;
using Clock = std::chrono::steady_clock;

constexpr int kDays = 730;
constexpr int kPieces = 500;
constexpr int kColdRuns = 5;
constexpr int kWarmRuns = 11;
constexpr double kBudgetMs = 50.0;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs = 0.0;
    double cpuMs = 0.0;
};

class SilentAlerts : public AlertDialogs {
public:
    void showAlert(const QString&, const QString&) override {}
};

// A track key as the player makes them: most pieces from folder slots, some picked files.
std::string trackKey(int piece)
{
    const std::string name = "Stück " + std::to_string(piece) + " - Übung in G-Dur (langsam).mp3";
    if (piece % 5 == 0)
        return "file:2:" + name + ":4812733:1700000000000";
    return "fs:" + std::to_string(1 + piece % 3) + ":" + name;
}

// Writes the log the way the player leaves it: one record per day, ending today.
void writeLog(const QString& folder, int piecesPerDay)
{
    tarnel::TarnelImpl store;
    StorageService storage(store);
    storage.initialize(folder);
    tarnel::BoxImpl& box = store.openBox("practicelog");
    std::mt19937 random(21);
    std::uniform_real_distribution<double> seconds(60.0, 1800.0);
    const QDate today = QDate::currentDate();
    std::vector<std::pair<tarnel::Key, tarnel::Value>> records;
    for (int day = 0; day < kDays; ++day) {
        tarnel::ValueMap record;
        for (int i = 0; i < piecesPerDay; ++i)
            record.emplace_back(trackKey((day * piecesPerDay + i) % kPieces), seconds(random));
        records.emplace_back(today.addDays(day - kDays + 1).toString(Qt::ISODate).toStdString(), std::move(record));
    }
    box.putAll(std::move(records));
}

// The player as the program builds it, on the log's folder.
class Player {
public:
    explicit Player(const QString& folder)
    {
        storage_.initialize(folder);
        window_.emplace([this] {
            page_ = new PlayerPage(storage_, dialogs_, alerts_, [] { return std::make_unique<test::FakeAudioComponent>(); });
            return page_;
        });
        window_->resize(1280, 800);
        window_->show();
        QCoreApplication::processEvents();
    }

    // Menu entry to painted page; the page is closed again afterwards.
    Timing openLog()
    {
        const Clock::time_point start = Clock::now();
        const double cpuStart = cpuMilliseconds();
        page_->openPracticeLog();
        QCoreApplication::processEvents();
        window_->repaint();
        const Timing timing{millisecondsSince(start), cpuMilliseconds() - cpuStart};
        if (qobject_cast<PracticeLogPage*>(window_->currentPage()) == nullptr)
            std::fprintf(stderr, "the practice log did not open\n");
        window_->popPage();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return timing;
    }

private:
    tarnel::TarnelImpl store_;
    StorageService storage_{store_};
    test::ScriptedDialogs dialogs_;
    SilentAlerts alerts_;
    PlayerPage* page_ = nullptr;
    std::optional<TessiloApp> window_;
};

void print(const char* what, const char* opening, const std::vector<Timing>& timings)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Timing& timing : timings) {
        wall.push_back(timing.wallMs);
        cpu.push_back(timing.cpuMs);
    }
    std::printf("%-34s %-5s wall %7.1f ms  cpu %7.1f ms  budget %4.0f ms\n", what, opening, median(wall), median(cpu),
                kBudgetMs);
}

void measure(const char* what, int piecesPerDay)
{
    QTemporaryDir folder;
    writeLog(folder.path(), piecesPerDay);
    std::vector<Timing> cold;
    for (int run = 0; run < kColdRuns; ++run) {
        Player player(folder.path());
        cold.push_back(player.openLog());
    }
    std::vector<Timing> warm;
    Player player(folder.path());
    player.openLog();
    for (int run = 0; run < kWarmRuns; ++run)
        warm.push_back(player.openLog());
    print(what, "cold", cold);
    print(what, "warm", warm);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    applyTheme(application);
    std::printf("practice log page, %d days, %d pieces, opened at 1280 x 800 (medians of %d cold, %d warm)\n", kDays,
                kPieces, kColdRuns, kWarmRuns);
    measure("realistic: 8 pieces a day", 8);
    measure("dense: all 500 pieces every day", kPieces);
    return 0;
}
