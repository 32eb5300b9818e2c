// The program as a user starts it, on a display server of its own (Xvfb) with the dummy
// sound driver:
//   - process start to the first painted frame of the window, with three folder slots
//     of 1,000 tracks each stored (their restoration may finish after that frame):
//     one warm-up run, then the median of five; beside it in turns an empty Qt window
//     of the same size, which no start of the player can beat, and the ratio of the two;
//   - the whole program's CPU time while it plays a track with the window shown, over
//     60 seconds (a number of seconds as the argument changes that), untouched and with
//     the tempo at 75 % and the pitch at +2 semitones (budget 20 % of one core);
//   - how long the process outlives its window: from the window's close to the end of
//     the process, never played, while playing and after playback was paused; and from
//     SIGTERM while playing to the end: one warm-up run, then the median of eleven
//     (`bench_ui exit` measures only these, `bench_ui start` only the first frame).
// Each run is a child process of this one that runs the program's own start-up with a
// probe added; the parent prepares the documents folders and prints the figures.

#include "virtual_display.h"

#include "services/storage_service.h"
#include "ui/controllers/player_controller.h"
#include "ui/pages/player_page.h"
#include "ui/start_up.h"
#include "ui/tessilo_app.h"

#include <tarnel/tarnel.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace orvanta;
using test::VirtualDisplay;

constexpr int kTracksPerSlot = 1000;
constexpr int kRuns = 5;
// An exit takes a tenth of a second and varies with what else the machine does.
constexpr int kExitRuns = 11;
constexpr int kDefaultPlayingSeconds = 60;
// Playback settles (the device opens, the first buffers fill) before CPU is counted.
constexpr int kSettleMilliseconds = 2000;
constexpr double kStartBudgetMs = 400.0;
constexpr double kCpuBudgetPercent = 5.0;
constexpr double kStretchedCpuBudgetPercent = 20.0;
constexpr double kExitBudgetMs = 200.0;
constexpr double kTerminateBudgetMs = 1000.0;

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A 16-bit stereo WAV file of a quiet sine tone.
QByteArray sineWave(int seconds)
{
    constexpr int kRate = 44100;
    constexpr int kChannels = 2;
    const qint32 dataBytes = seconds * kRate * kChannels * 2;
    QByteArray wav;
    const auto put32 = [&](qint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](qint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav.append("RIFF");
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(kChannels);
    put32(kRate);
    put32(kRate * kChannels * 2);
    put16(kChannels * 2);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    wav.reserve(wav.size() + dataBytes);
    for (int i = 0; i < seconds * kRate; ++i) {
        const auto sample = static_cast<qint16>(3000 * std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
        put16(sample);
        put16(sample);
    }
    return wav;
}

// ---- the child: the program's start-up with a probe -------------------------------

PlayerPage* playerPage()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* shell = qobject_cast<TessiloApp*>(window))
            return qobject_cast<PlayerPage*>(shell->homePage());
    }
    return nullptr;
}

// Calls `then` once a window of the class `window` (by default the shell's) has painted
// its first frame: after the first paint event, once the event loop has flushed the
// frame to the display.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(std::function<void()> then, const QMetaObject& window = TessiloApp::staticMetaObject)
        : then_(std::move(then)), window_(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->metaObject()->inherits(&window_)) {
            seen_ = true;
            QTimer::singleShot(0, then_);
        }
        return false;
    }

private:
    std::function<void()> then_;
    const QMetaObject& window_;
    bool seen_ = false;
};

// Prints the child's times once a window of the class `window` shows its first frame,
// and ends the child.
std::unique_ptr<FirstFrameProbe> reportFirstFrame(QApplication& application, long long mainEntered,
                                                  const QMetaObject& window)
{
    const long long applicationReady = monotonicNanoseconds();
    auto probe = std::make_unique<FirstFrameProbe>(
        [=] {
            std::printf("%lld %lld %lld %.6f\n", mainEntered, applicationReady, monotonicNanoseconds(),
                        processCpuSeconds());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        window);
    application.installEventFilter(probe.get());
    return probe;
}

int firstFrameChild(QApplication& application, long long mainEntered)
{
    const auto probe = reportFirstFrame(application, mainEntered, TessiloApp::staticMetaObject);
    return runOrvanta(application);
}

// The peer: a window with nothing in it, as large as the player's first window.
int emptyWindowChild(QApplication& application, long long mainEntered)
{
    const auto probe = reportFirstFrame(application, mainEntered, QWidget::staticMetaObject);
    QWidget window;
    window.setWindowTitle(QStringLiteral("orvanta"));
    window.resize(1280, 800);
    window.show();
    return application.exec();
}

int playingChild(QApplication& application, int seconds, double speed, double pitch)
{
    double cpuAtStart = 0.0;
    long long wallAtStart = 0;
    FirstFrameProbe probe([&] {
        // Slot 1 holds the one long track; the slots are restored after the first frame.
        QTimer::singleShot(100, [&] {
            PlayerController& controller = playerPage()->controller();
            controller.activateSelectedTrack(1);
            controller.setSpeed(speed);
            controller.setPitch(pitch);
            if (!controller.currentTrack() || controller.errorMessage) {
                std::fprintf(stderr, "no track is playing: %s\n",
                             qPrintable(controller.errorMessage.value_or(QStringLiteral("nothing selected"))));
                QCoreApplication::exit(1);
                return;
            }
            QTimer::singleShot(kSettleMilliseconds, [&] {
                cpuAtStart = processCpuSeconds();
                wallAtStart = monotonicNanoseconds();
                QTimer::singleShot(seconds * 1000, [&] {
                    const double cpu = processCpuSeconds() - cpuAtStart;
                    const double wall = static_cast<double>(monotonicNanoseconds() - wallAtStart) / 1e9;
                    const bool playing =
                        playerPage()->controller().playbackState.value() == AudioPlaybackState::playing;
                    std::printf("cpu %.6f wall %.6f playing %d\n", cpu, wall, playing ? 1 : 0);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            });
        });
    });
    application.installEventFilter(&probe);
    return runOrvanta(application);
}

// What the program does before it is asked to end.
enum class BeforeExit { idle, playing, paused };

// Runs `then` once slot 1's track has been playing for a while (paused again for
// BeforeExit::paused), or right after the first frame for BeforeExit::idle.
void prepareExit(BeforeExit before, std::function<void()> then)
{
    constexpr int kPlayMilliseconds = 1500;
    constexpr int kPausedMilliseconds = 300;
    if (before == BeforeExit::idle) {
        QTimer::singleShot(kPausedMilliseconds, then);
        return;
    }
    QTimer::singleShot(100, [=] {
        PlayerController& controller = playerPage()->controller();
        controller.activateSelectedTrack(1);
        QTimer::singleShot(kPlayMilliseconds, [=] {
            if (playerPage()->controller().playbackState.value() != AudioPlaybackState::playing) {
                std::fprintf(stderr, "no track is playing\n");
                QCoreApplication::exit(1);
                return;
            }
            if (before == BeforeExit::paused)
                playerPage()->controller().pause();
            QTimer::singleShot(kPausedMilliseconds, then);
        });
    });
}

void printStamp(const char* what)
{
    std::printf("%s %lld\n", what, monotonicNanoseconds());
    std::fflush(stdout);
}

// Closes the window as its close button does and prints when, when the event loop
// ends and when the program's start-up function has returned (its window, player page
// and storage are gone then).
int closingChild(QApplication& application, BeforeExit before)
{
    FirstFrameProbe probe([=] {
        prepareExit(before, [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (qobject_cast<TessiloApp*>(window) != nullptr) {
                    printStamp("closing");
                    window->close();
                }
            }
        });
    });
    application.installEventFilter(&probe);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { printStamp("quitting"); });
    const int code = runOrvanta(application);
    printStamp("returned");
    return code;
}

// Says when it plays; the parent then sends SIGTERM.
int terminatedChild(QApplication& application)
{
    FirstFrameProbe probe([] {
        prepareExit(BeforeExit::playing, [] {
            std::printf("playing\n");
            std::fflush(stdout);
        });
    });
    application.installEventFilter(&probe);
    return runOrvanta(application);
}

// ---- the parent -------------------------------------------------------------------

// A home folder whose documents hold the stored slots.
struct Home {
    QTemporaryDir dir;

    QString documents() const { return dir.filePath(QStringLiteral("Documents")); }

    // Private to the user, as a runtime folder must be.
    QString runtime() const
    {
        const QString folder = dir.filePath(QStringLiteral("runtime"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }

    // Folder slots 1 to 3 from `folders`, each with its first track as the last selection.
    void storeSlots(const QStringList& folders) const
    {
        tarnel::TarnelImpl store;
        StorageService storage(store);
        QDir().mkpath(documents());
        storage.initialize(documents());
        for (int slot = 1; slot <= folders.size(); ++slot) {
            const QString folder = folders.at(slot - 1);
            storage.saveSlotSource(
                *SlotSource::make(slot, SlotMode::directory, QStringLiteral("[Ordner] ") + QDir(folder).dirName(), folder, {}));
            const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
            storage.saveLastSelected(slot, QStringLiteral("fs:%1:%2").arg(slot).arg(names.value(0)));
        }
    }

    QString makeFolder(const QString& name) const
    {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }
};


struct ChildRun {
    long long startedAt = 0;
    QString output;
};

QProcessEnvironment childEnvironment(const VirtualDisplay& display, const Home& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    environment.insert(QStringLiteral("HOME"), home.dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.dir.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.dir.filePath(QStringLiteral(".local/share")));
    // A runtime folder of its own: a player running elsewhere on the machine must not take
    // the child's start as its second instance.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.runtime());
    return environment;
}

ChildRun runChild(const VirtualDisplay& display, const Home& home, const QStringList& arguments, int timeoutMs)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(display, home));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildRun run;
    run.startedAt = monotonicNanoseconds();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs) || child.exitCode() != 0)
        throw std::runtime_error("the child run failed: " + arguments.join(QLatin1Char(' ')).toStdString());
    run.output = QString::fromLatin1(child.readAllStandardOutput());
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void measureFirstFrame(const VirtualDisplay& display)
{
    Home home;
    QStringList folders;
    for (int slot = 1; slot <= 3; ++slot) {
        const QString folder = home.makeFolder(QStringLiteral("Sammlung %1").arg(slot));
        for (int i = 0; i < kTracksPerSlot; ++i)
            writeFile(QStringLiteral("%1/Track %2 - Etüde.mp3").arg(folder).arg(i, 4, 10, QLatin1Char('0')), "x");
        folders << folder;
    }
    home.storeSlots(folders);

    // Per run: process start to main, main to a connected application object, and
    // from there to the first frame; and the whole. The player and the empty window
    // take turns, so that both meet the machine's load alike.
    struct Figures {
        std::vector<double> toMain, toApplication, toFrame, total, cpu;
    };
    const auto measure = [&](const char* mode, Figures& figures, bool warmUp) {
        const ChildRun child = runChild(display, home, {QString::fromLatin1(mode)}, 30'000);
        long long mainEntered = 0;
        long long applicationReady = 0;
        long long firstFrame = 0;
        double cpuSeconds = 0.0;
        if (std::sscanf(child.output.toLatin1().constData(), "%lld %lld %lld %lf", &mainEntered, &applicationReady,
                        &firstFrame, &cpuSeconds) != 4)
            throw std::runtime_error("unexpected child output: " + child.output.toStdString());
        if (warmUp)  // the first run warms the caches
            return;
        const auto ms = [](long long from, long long to) { return static_cast<double>(to - from) / 1e6; };
        figures.toMain.push_back(ms(child.startedAt, mainEntered));
        figures.toApplication.push_back(ms(mainEntered, applicationReady));
        figures.toFrame.push_back(ms(applicationReady, firstFrame));
        figures.total.push_back(ms(child.startedAt, firstFrame));
        figures.cpu.push_back(cpuSeconds * 1000.0);
    };
    Figures player;
    Figures empty;
    for (int run = 0; run <= kRuns; ++run) {
        measure("--first-frame", player, run == 0);
        measure("--empty-window", empty, run == 0);
    }
    const std::vector<double>& total = player.total;
    std::printf("start to first painted frame (3 slots x %d tracks stored): median %.1f ms of %d runs "
                "(min %.1f, max %.1f); budget %.0f ms\n",
                kTracksPerSlot, median(total), kRuns, *std::min_element(total.begin(), total.end()),
                *std::max_element(total.begin(), total.end()), kStartBudgetMs);
    std::printf("  medians: process start to main %.1f ms, application object %.1f ms, "
                "theme, storage, window and first paint %.1f ms; CPU time of the process %.1f ms\n",
                median(player.toMain), median(player.toApplication), median(player.toFrame), median(player.cpu));
    std::printf("an empty Qt window of the same size, in turns with it: median %.1f ms (application object "
                "%.1f ms, window and first paint %.1f ms; CPU %.1f ms); the player takes %.2fx as long\n",
                median(empty.total), median(empty.toApplication), median(empty.toFrame), median(empty.cpu),
                median(player.total) / median(empty.total));
}

void measurePlaying(const VirtualDisplay& display, int seconds, double speed, double pitch)
{
    Home home;
    const QString folder = home.makeFolder(QStringLiteral("Lang"));
    writeFile(folder + QStringLiteral("/Lang.wav"), sineWave(seconds + 30));
    home.storeSlots({folder});

    const ChildRun child = runChild(display, home,
                                    {QStringLiteral("--playing"), QString::number(seconds), QString::number(speed),
                                     QString::number(pitch)},
                                    (seconds + 60) * 1000);
    double cpu = 0.0;
    double wall = 0.0;
    int playing = 0;
    if (std::sscanf(child.output.toLatin1().constData(), "cpu %lf wall %lf playing %d", &cpu, &wall, &playing) != 3)
        throw std::runtime_error("unexpected child output: " + child.output.toStdString());
    const bool untouched = speed == 1.0 && pitch == 0.0;
    std::printf("CPU while playing at %.0f %%, %+.0f semitones with the window shown: %.2f %% of one core over %.1f s "
                "(%.3f s CPU)%s; budget %.0f %%\n",
                speed * 100, pitch, 100.0 * cpu / wall, wall, cpu, playing ? "" : " - NOT PLAYING at the end",
                untouched ? kCpuBudgetPercent : kStretchedCpuBudgetPercent);
}

// Milliseconds from the child's close of its window to the end of the event loop, to
// the return of the start-up function, to the end of the application object and to the
// end of the process.
struct ExitPhases {
    double quit = 0.0;
    double returned = 0.0;
    double destroyed = 0.0;
    double ended = 0.0;
};

std::optional<ExitPhases> closeToExit(const VirtualDisplay& display, const Home& home, const char* before)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(display, home));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--close"), QString::fromLatin1(before)});
    if (!child.waitForFinished(30'000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    const long long ended = monotonicNanoseconds();
    long long closing = 0;
    long long quitting = 0;
    long long returned = 0;
    long long destroyed = 0;
    if (child.exitCode() != 0 || std::sscanf(child.readAllStandardOutput().constData(),
                                             "closing %lld quitting %lld returned %lld destroyed %lld", &closing,
                                             &quitting, &returned, &destroyed) != 4)
        throw std::runtime_error(std::string("the closing child failed: ") + before);
    const auto ms = [&](long long at) { return static_cast<double>(at - closing) / 1e6; };
    return ExitPhases{ms(quitting), ms(returned), ms(destroyed), ms(ended)};
}

// Milliseconds from SIGTERM to the end of the process, or none when it is still running
// ten seconds later.
std::optional<double> terminateToExit(const VirtualDisplay& display, const Home& home)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(display, home));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--terminate")});
    if (!child.waitForReadyRead(30'000))
        throw std::runtime_error("the terminated child did not start playing");
    const long long sent = monotonicNanoseconds();
    child.terminate();
    const bool ended = child.waitForFinished(10'000);
    const long long endedAt = monotonicNanoseconds();
    if (!ended) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    return static_cast<double>(endedAt - sent) / 1e6;
}

// Runs one warm-up and then kExitRuns measurements; the figures of the runs that ended.
template <typename Figure>
std::vector<Figure> exitRuns(const std::function<std::optional<Figure>()>& run, int& stuck)
{
    std::vector<Figure> figures;
    for (int i = 0; i <= kExitRuns; ++i) {
        const std::optional<Figure> figure = run();
        if (!figure)
            ++stuck;
        else if (i > 0)  // the first run warms the caches
            figures.push_back(*figure);
    }
    return figures;
}

std::string spread(std::vector<double> values)
{
    char text[96];
    std::snprintf(text, sizeof text, "median %.1f ms of %zu runs (min %.1f, max %.1f)", median(values), values.size(),
                  *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
    return text;
}

void printCloseFigure(const char* before, const VirtualDisplay& display, const Home& home)
{
    int stuck = 0;
    const std::vector<ExitPhases> runs =
        exitRuns<ExitPhases>([&] { return closeToExit(display, home, before); }, stuck);
    if (runs.empty()) {
        std::printf("window close to process end, %s: the process did not end in any run\n", before);
        return;
    }
    std::vector<double> quit, returned, destroyed, ended, total;
    for (const ExitPhases& phases : runs) {
        quit.push_back(phases.quit);
        returned.push_back(phases.returned - phases.quit);
        destroyed.push_back(phases.destroyed - phases.returned);
        ended.push_back(phases.ended - phases.destroyed);
        total.push_back(phases.ended);
    }
    std::printf("window close to process end, %s: %s; budget %.0f ms\n", before, spread(total).c_str(), kExitBudgetMs);
    std::printf("  medians: to the end of the event loop %.1f ms, window, player page and storage gone %.1f ms, "
                "application object gone %.1f ms, process end %.1f ms\n",
                median(quit), median(returned), median(destroyed), median(ended));
}

void measureExit(const VirtualDisplay& display)
{
    Home home;
    const QString folder = home.makeFolder(QStringLiteral("Lang"));
    writeFile(folder + QStringLiteral("/Lang.wav"), sineWave(60));
    home.storeSlots({folder});
    for (const char* before : {"never played", "while playing", "after playback paused"})
        printCloseFigure(before, display, home);
    int stuck = 0;
    const std::vector<double> terminated =
        exitRuns<double>([&] { return terminateToExit(display, home); }, stuck);
    if (terminated.empty())
        std::printf("SIGTERM to process end, while playing: the process did not end in any run\n");
    else
        std::printf("SIGTERM to process end, while playing: %s%s; budget %.0f ms\n", spread(terminated).c_str(),
                    stuck > 0 ? " - some runs did not end" : "", kTerminateBudgetMs);
}

}  // namespace

int main(int argc, char** argv)
{
    const long long mainEntered = monotonicNanoseconds();
    if (argc >= 2 && std::strcmp(argv[1], "--first-frame") == 0) {
        QApplication application(argc, argv);
        return firstFrameChild(application, mainEntered);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--empty-window") == 0) {
        QApplication application(argc, argv);
        return emptyWindowChild(application, mainEntered);
    }
    if (argc >= 5 && std::strcmp(argv[1], "--playing") == 0) {
        QApplication application(argc, argv);
        return playingChild(application, std::atoi(argv[2]), std::atof(argv[3]), std::atof(argv[4]));
    }

    if (argc >= 3 && std::strcmp(argv[1], "--close") == 0) {
        const std::string before = argv[2];
        int code = 0;
        {
            QApplication application(argc, argv);
            code = closingChild(application, before == "never played"    ? BeforeExit::idle
                                             : before == "while playing" ? BeforeExit::playing
                                                                         : BeforeExit::paused);
        }
        printStamp("destroyed");
        return code;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--terminate") == 0) {
        QApplication application(argc, argv);
        return terminatedChild(application);
    }

    QCoreApplication application(argc, argv);
    const bool onlyExit = argc >= 2 && std::strcmp(argv[1], "exit") == 0;
    const bool onlyStart = argc >= 2 && std::strcmp(argv[1], "start") == 0;
    const int seconds = argc >= 2 ? std::atoi(argv[1]) : kDefaultPlayingSeconds;
    try {
        const VirtualDisplay display;
        if (display.name().isEmpty())
            throw std::runtime_error("Xvfb is missing or did not start (scripts/setup.sh display)");
        if (onlyExit) {
            measureExit(display);
            return 0;
        }
        measureFirstFrame(display);
        if (onlyStart)
            return 0;
        const int playing = seconds > 0 ? seconds : kDefaultPlayingSeconds;
        measurePlaying(display, playing, 1.0, 0.0);
        measurePlaying(display, playing, 0.75, 0.0);
        measurePlaying(display, playing, 1.0, 2.0);
        measureExit(display);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_ui: %s\n", error.what());
        return 1;
    }
    return 0;
}
