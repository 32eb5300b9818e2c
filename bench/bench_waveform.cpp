// Figures for the waveform, on a 5-minute mp3 and a 60-minute flac (generated with
// the ffmpeg CLI on first use and kept in the temp folder, never committed). The
// player page runs as in the program, headless, with an audio component that plays
// nothing but reports a position every display frame, so the waveform competes with
// playback's repaints as it does for a user:
//   - first columns shown: from choosing the track to the end of the strip's first
//     paint with peaks in it;
//   - whole overview: to the complete overview on the page;
//   - from the cache: the same track chosen again after another one;
//   - the longest the GUI thread was blocked by the waveform while the overview grew:
//     the longest single delivery to the waveform's objects (a hand-over of the growing
//     overview, a paint of the strip or the magnifier, also for a position report),
//     and for comparison the longest event of any kind meanwhile;
//   - the memory held: the overview's peaks, the loop magnifier's, and how much the
//     process grew meanwhile (decoders and buffers come and go).
// Medians of several runs, each with a page of its own and an empty cache.
#include "fake_audio_component.h"
#include "scripted_dialogs.h"

#include "platform/audio/audio_decoder.h"
#include "platform/cache_folder.h"
#include "services/storage_service.h"
#include "services/waveform/waveform_service.h"
#include "ui/controllers/player_controller.h"
#include "ui/pages/player_page.h"
#include "ui/qt_alert_dialogs.h"
#include "ui/tessilo_app.h"
#include "ui/widgets/loop_magnifier.h"
#include "ui/widgets/waveform_strip.h"

#include <tarnel/tarnel.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvanta;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kFirstColumnsBudgetMs = 100.0;
constexpr double kWholeBudgetMs = 1000.0;  // the 5-minute mp3
constexpr double kCacheBudgetMs = 20.0;
constexpr double kGuiBudgetMs = 5.0;
constexpr double kMemoryBudgetKb = 1024.0;

// A tune over a bass and a beat, the way ffmpeg's expressions can write it.
const char* const kMusic =
    "aevalsrc='0.3*sin(2*PI*55*t)*exp(-8*mod(t,0.6))"
    "+0.2*sin(2*PI*(220+110*floor(mod(t*2,4)))*t)*exp(-5*mod(t,0.3))"
    "+0.1*sin(2*PI*880*t)*(0.5+0.5*sin(2*PI*t/16))':s=44100:c=stereo";

struct Input {
    const char* name;
    const char* file;
    int minutes;
    std::vector<const char*> encoding;
    int runs;
};

double ms(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6));
    }
    return 0.0;
}

// Generates the file unless an earlier run left it.
fs::path generated(const Input& input)
{
    const fs::path folder = fs::temp_directory_path() / "orvanta-bench-waveform";
    fs::create_directories(folder);
    const fs::path file = folder / input.file;
    if (fs::exists(file))
        return file;
    std::printf("  generating %s ...\n", file.string().c_str());
    std::fflush(stdout);
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", kMusic,
                          "-t",           QString::number(input.minutes * 60)};
    for (const char* option : input.encoding)
        arguments << option;
    const fs::path partial = folder / ("partial-" + std::string(input.file));
    arguments << QString::fromStdString(partial.string());
    if (QProcess::execute("ffmpeg", arguments) != 0) {
        std::fprintf(stderr, "bench_waveform needs the ffmpeg CLI (scripts/setup.sh fixtures)\n");
        std::exit(1);
    }
    fs::rename(partial, file);
    return file;
}

// Times the events the GUI thread delivers: the longest of all (the outermost delivery
// of each), and the longest delivered to the waveform's objects, at any depth: the
// overview's hand-overs to the service, the strip's and the magnifier's paints.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!measuring_)
            return QApplication::notify(receiver, event);
        const bool outermost = depth_ == 0;
        // Asked before the delivery, which may delete the receiver.
        const bool waveform = isWaveform(receiver);
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        ++depth_;
        const bool result = QApplication::notify(receiver, event);
        --depth_;
        const auto spent = Clock::now() - start;
        if (outermost)
            longestOfAll_ = std::max(longestOfAll_, spent);
        if (waveform) {
            longestOfWaveform_ = std::max(longestOfWaveform_, spent);
            longestWaveformCpuMs_ = std::max(longestWaveformCpuMs_, threadCpuMs() - cpuStart);
        }
        return result;
    }

    void startMeasuring(std::vector<const QWidget*> widgets)
    {
        widgets_ = std::move(widgets);
        longestOfAll_ = longestOfWaveform_ = {};
        longestWaveformCpuMs_ = 0.0;
        measuring_ = true;
    }
    void stopMeasuring() { measuring_ = false; }
    Clock::duration longestOfAll() const { return longestOfAll_; }
    Clock::duration longestOfWaveform() const { return longestOfWaveform_; }
    // The same deliveries counted in the GUI thread's CPU time: without the time the
    // thread waited for a core (this machine is shared), what the waveform really costs.
    double longestWaveformCpuMs() const { return longestWaveformCpuMs_; }

private:
    bool isWaveform(QObject* receiver) const
    {
        return dynamic_cast<WaveformService*>(receiver) != nullptr ||
               std::find(widgets_.begin(), widgets_.end(), receiver) != widgets_.end();
    }

    int depth_ = 0;
    bool measuring_ = false;
    std::vector<const QWidget*> widgets_;
    Clock::duration longestOfAll_{};
    Clock::duration longestOfWaveform_{};
    double longestWaveformCpuMs_ = 0.0;
};

// Notes when a widget's paint event ends.
class PaintWatch : public QObject {
public:
    std::optional<Clock::time_point> firstWithPeaks;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* strip = static_cast<WaveformStrip*>(watched);
        if (event->type() == QEvent::Paint && !firstWithPeaks && strip->envelope().width() > 0 &&
            strip->envelope().at(0)) {
            // The filter runs before the paint: let it happen, then note the time.
            strip->removeEventFilter(this);
            QCoreApplication::sendEvent(strip, event);
            firstWithPeaks = Clock::now();
            return true;
        }
        return false;
    }
};

// The page as the program shows it, on storage and a cache of its own.
class Scene {
public:
    explicit Scene(const fs::path& track)
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("cache"))));
        QDir().mkpath(dir_.filePath(QStringLiteral("music")));
        QFile::link(QString::fromStdString(track.string()),
                    dir_.filePath(QStringLiteral("music/a ")) + QString::fromStdString(track.filename().string()));
        QFile stand(dir_.filePath(QStringLiteral("music/b stand-in.mp3")));
        stand.open(QIODevice::WriteOnly);
        stand.write("not really audio");
        stand.close();
        const AudioDecoder decoder(track);
        duration_ = std::chrono::microseconds(decoder.length() * 1'000'000 / decoder.format().sampleRate);
        storage_.initialize(dir_.filePath(QStringLiteral("documents")));
        app_.emplace([this] {
            page_ = new PlayerPage(storage_, dialogs_, alerts_, [this] {
                auto component = std::make_unique<test::FakeAudioComponent>();
                audio_ = component.get();
                return component;
            });
            return page_;
        });
        app_->resize(1280, 800);
        app_->show();
        if (!QTest::qWaitForWindowExposed(&*app_))
            std::fprintf(stderr, "the window was never shown\n");
        dialogs_.answer(dir_.filePath(QStringLiteral("music")));
        controller().pickDirectory(1);
        QCoreApplication::processEvents();
        // Playing: a position every display frame.
        frames_.setInterval(16);
        QObject::connect(&frames_, &QTimer::timeout, [this] {
            position_ += 16ms;
            audio_->reportPosition(position_);
        });
        frames_.start();
    }

    PlayerController& controller() { return page_->controller(); }
    PlayerPage& page() { return *page_; }
    // The path the page plays the track of that row from (the cache is keyed by it).
    QString pathOf(int row) { return controller().slotStates().at(1)->tracks.at(row)->path; }

    // The track of that row, with its duration as the engine reports it.
    void choose(int row)
    {
        audio_->setDurationFor(pathOf(row), row == 0 ? std::optional(duration_) : std::nullopt);
        controller().selectTrack(row, 1);
    }

    bool overviewComplete()
    {
        const PeakSpanPtr& overview = controller().waveform.value();
        return overview && overview->complete();
    }

private:
    QTemporaryDir dir_;
    tarnel::TarnelImpl store_;
    StorageService storage_{store_};
    test::ScriptedDialogs dialogs_;
    QtAlertDialogs alerts_;
    test::FakeAudioComponent* audio_ = nullptr;
    PlayerPage* page_ = nullptr;
    std::optional<TessiloApp> app_;
    QTimer frames_;
    std::chrono::milliseconds position_{0};
    std::chrono::microseconds duration_{0};
};

struct Run {
    double firstMs = 0.0;
    double wholeMs = 0.0;
    double cacheMs = 0.0;
    double guiMs = 0.0;
    double anyEventMs = 0.0;
    double guiCpuMs = 0.0;
    double loadCallMs = 0.0;
    double serviceCacheMs = 0.0;
    double overviewKb = 0.0;
    double magnifierKb = 0.0;
    double grownKb = 0.0;
};

// Wakes for each event, so that a hand-over is seen as it comes (QTest::qWaitFor
// sleeps in slices of 10 ms, which would show in the cache's figures).
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = 120s)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

Run measure(TimedApplication& application, const fs::path& track)
{
    Run run;
    Scene scene(track);
    const double residentBefore = residentKb();
    PaintWatch watch;
    scene.page().waveformStrip()->installEventFilter(&watch);

    application.startMeasuring({scene.page().waveformStrip(), scene.page().loopMagnifier()});
    const auto chosen = Clock::now();
    scene.choose(0);
    waitFor([&] { return watch.firstWithPeaks.has_value(); });
    run.firstMs = watch.firstWithPeaks ? ms(*watch.firstWithPeaks - chosen) : -1.0;
    waitFor([&] { return scene.overviewComplete(); });
    run.wholeMs = ms(Clock::now() - chosen);
    run.overviewKb = static_cast<double>(scene.controller().waveform.value()->columns.size() * sizeof(Peak)) / 1024.0;

    // The loop magnifier on ten seconds of it, with the peaks it asks for.
    scene.controller().updateLoop(60.0, 70.0, true);
    LoopMagnifier* magnifier = scene.page().loopMagnifier();
    waitFor([&] { return magnifier->detail() != nullptr; }, 10s);
    QCoreApplication::processEvents();
    application.stopMeasuring();
    run.guiMs = ms(application.longestOfWaveform());
    run.guiCpuMs = application.longestWaveformCpuMs();
    run.anyEventMs = ms(application.longestOfAll());
    if (magnifier->detail())
        run.magnifierKb = static_cast<double>(magnifier->detail()->columns.size() * sizeof(Peak)) / 1024.0;
    run.grownKb = residentKb() - residentBefore;

    // Another track, then this one again: now from the cache (written just after
    // the overview was handed over).
    QTest::qWait(300);
    scene.choose(1);
    QCoreApplication::processEvents();
    const auto again = Clock::now();
    scene.choose(0);
    run.loadCallMs = ms(Clock::now() - again);
    waitFor([&] { return scene.overviewComplete(); });
    run.cacheMs = ms(Clock::now() - again);

    // The service on its own, on the same cache, with the GUI thread idle.
    WaveformService service(waveformCacheFolder());
    bool complete = false;
    service.setOnOverview([&](const PeakSpanPtr& overview) { complete = overview->complete(); });
    const auto alone = Clock::now();
    service.load(scene.pathOf(0));
    waitFor([&] { return complete; });
    run.serviceCacheMs = ms(Clock::now() - alone);
    return run;
}

void report(const char* name, const std::vector<Run>& runs, bool wholeBudget)
{
    const auto column = [&](double Run::*field) {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(run.*field);
        return values;
    };
    const auto verdict = [](double value, double budget) { return value <= budget ? "ok" : "OVER"; };
    const double first = median(column(&Run::firstMs));
    const double whole = median(column(&Run::wholeMs));
    const double cache = median(column(&Run::cacheMs));
    const std::vector<double> gui = column(&Run::guiMs);
    const double guiWorst = *std::max_element(gui.begin(), gui.end());
    const double held = median(column(&Run::overviewKb)) + median(column(&Run::magnifierKb));
    std::printf("  %s (medians of %zu runs)\n", name, runs.size());
    std::printf("    first columns shown    %8.1f ms   (budget %.0f ms: %s)\n", first, kFirstColumnsBudgetMs,
                verdict(first, kFirstColumnsBudgetMs));
    if (wholeBudget)
        std::printf("    whole overview         %8.1f ms   (budget %.0f ms: %s)\n", whole, kWholeBudgetMs,
                    verdict(whole, kWholeBudgetMs));
    else
        std::printf("    whole overview         %8.1f ms\n", whole);
    std::printf("    from the cache         %8.1f ms   (budget %.0f ms: %s)\n", cache, kCacheBudgetMs,
                verdict(cache, kCacheBudgetMs));
    std::printf("      (of which the page's own loading of the track %.1f ms; the service alone %.1f ms)\n",
                median(column(&Run::loadCallMs)), median(column(&Run::serviceCacheMs)));
    std::printf("    longest GUI block      %8.2f ms median, %.2f ms worst   (budget %.0f ms: %s)\n", median(gui),
                guiWorst, kGuiBudgetMs, verdict(median(gui), kGuiBudgetMs));
    std::printf("      (in the GUI thread's CPU time %.2f ms median; the longest event of any kind meanwhile\n"
                "       %.2f ms: the page's own loading and repaints)\n",
                median(column(&Run::guiCpuMs)), median(column(&Run::anyEventMs)));
    std::printf("    peaks held             %8.1f KB   (overview %.1f KB + magnifier %.1f KB; budget %.0f KB: %s)\n",
                held, median(column(&Run::overviewKb)), median(column(&Run::magnifierKb)), kMemoryBudgetKb,
                verdict(held, kMemoryBudgetKb));
    std::printf("    process grew by        %8.1f KB   (while decoding: decoders, buffers, Qt's own)\n",
                median(column(&Run::grownKb)));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TimedApplication application(argc, argv);
    const std::vector<Input> inputs{
        {"5-minute mp3 (192 kb/s)", "5min.mp3", 5, {"-c:a", "libmp3lame", "-b:a", "192k"}, 5},
        {"60-minute flac", "60min.flac", 60, {"-c:a", "flac"}, 3},
    };
    std::printf("waveform of a track on the player page, 1280 px wide, while it plays\n");
    for (const Input& input : inputs) {
        const fs::path track = generated(input);
        measure(application, track);  // warm-up: libraries loaded, fonts cached
        std::vector<Run> runs;
        for (int i = 0; i < input.runs; ++i)
            runs.push_back(measure(application, track));
        report(input.name, runs, input.minutes == 5);
    }
    return 0;
}
