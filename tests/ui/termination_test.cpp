#include "path_text.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "test_display.h"
#include "x11_close_request.h"

#include "platform/termination_signals.h"
#include "services/practice_log_service.h"
#include "services/storage_service.h"

#include <tarnel/tarnel.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

TEST(TerminationSignals, EachRequestToEndArrivesInTheEventLoop)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        sigaction(number, nullptr, &before);
        {
            TerminationSignals watcher;
            QSignalSpy received(&watcher, &TerminationSignals::received);
            std::raise(number);
            ASSERT_TRUE(received.wait(5000)) << number;
            EXPECT_EQ(received.takeFirst().at(0).toInt(), number);
        }
        struct sigaction after {};
        sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << "the handling before is back";
    }
}

// 30 seconds of silence as a 16-bit mono WAV file at 8 kHz.
std::string silentWav()
{
    constexpr std::uint32_t kRate = 8000;
    constexpr std::uint32_t kDataBytes = 30 * kRate * 2;
    std::string wav = "RIFF";
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(36 + kDataBytes, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    put(kDataBytes, 4);
    wav.append(kDataBytes, '\0');
    return wav;
}

// A home whose documents hold slot 1: a folder with one long track, selected last time.
fs::path prepareHome(const TempDir& home)
{
    const fs::path music = home.write("Musik/Lang.wav", silentWav()).parent_path();
    const fs::path documents = home / "Documents";
    fs::create_directories(documents);
    tarnel::TarnelImpl store;
    StorageService storage(store);
    storage.initialize(qstr(documents));
    storage.saveSlotSource(*SlotSource::make(1, SlotMode::directory, QStringLiteral("[Ordner] Musik"), qstr(music), {}));
    storage.saveLastSelected(1, QStringLiteral("fs:1:Lang.wav"));
    return documents;
}

// What an end of the program leaves in the documents folder: every file with its
// bytes, but for the practice log only the pieces and whether time was recorded, since
// two runs play for different times.
struct LeftBehind {
    std::map<std::string, std::string> files;
    QStringList practisedPieces;
    bool timeRecorded = false;

    friend bool operator==(const LeftBehind&, const LeftBehind&) = default;
};

LeftBehind leftIn(const fs::path& documents)
{
    LeftBehind left;
    for (const fs::directory_entry& entry : fs::directory_iterator(documents)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("practicelog."))
            left.files[name] = readFile(entry.path());
    }
    tarnel::TarnelImpl store;
    StorageService storage(store);
    storage.initialize(qstr(documents));
    ScriptedDialogs dialogs;
    const PracticeHistory history = PracticeLogService(storage, dialogs).history();
    left.practisedPieces = history.pieces();
    for (const PracticeDay& day : history.days())
        left.timeRecorded = left.timeRecorded || day.totalSeconds() > 0.0;
    return left;
}

void PrintTo(const LeftBehind& left, std::ostream* out)
{
    for (const auto& [name, bytes] : left.files)
        *out << name << " (" << bytes.size() << " bytes) ";
    *out << "practised " << left.practisedPieces.join(QLatin1Char(',')).toStdString()
         << (left.timeRecorded ? " with time" : " without time");
}

enum class Ending { sigterm, windowClose };

struct Outcome {
    bool played = false;
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
};

// Starts the program, plays slot 1's selected track from the keyboard (Ctrl+1 takes
// the focus to its list, Return plays it), and ends the program while the sound
// device writes what it plays to a file.
Outcome playThenEnd(TestDisplay& display, const TempDir& home, Ending ending)
{
    const fs::path played = home / "played.raw";
    fs::remove(played);
    display.environment().insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    display.environment().insert(QStringLiteral("SDL_DISKAUDIOFILE"), qstr(played));

    QProcess orvanta;
    orvanta.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    display.start(orvanta);
    Outcome outcome;
    if (!orvanta.waitForStarted())
        return outcome;
    const QString window = display.orvantaWindow();
    // The slots fill in after the first frame, and a window can be mapped before it
    // takes keys: press them until the sound starts.
    for (int attempt = 0; attempt < 20 && !window.isEmpty() && !outcome.played; ++attempt) {
        display.pressKeys(window, {QStringLiteral("ctrl+1"), QStringLiteral("Return")});
        for (int wait = 0; wait < 10 && !outcome.played; ++wait) {
            QTest::qWait(100);
            outcome.played = fs::exists(played) && fs::file_size(played) > 0;
        }
    }
    if (outcome.played) {
        if (ending == Ending::sigterm)
            orvanta.terminate();
        else
            requestWindowClose(display.name(), window.toULong());
        outcome.ended = orvanta.waitForFinished(10'000);
    }
    if (!outcome.ended) {
        orvanta.kill();
        orvanta.waitForFinished();
        return outcome;
    }
    outcome.status = orvanta.exitStatus();
    outcome.exitCode = orvanta.exitCode();
    return outcome;
}

// The program itself, playing: SIGTERM ends it cleanly, and the box files are left
// exactly as closing the window leaves them, the time played recorded in the practice
// log included. Needs Xvfb and xdotool.
TEST(Termination, SigtermWhilePlayingEndsTheProgramAsClosingTheWindowDoes)
{
    const TempDir home;
    TestDisplay display(home);
    if (!display.ready())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh display)";
    const fs::path documents = prepareHome(home);
    const fs::path before = home / "before";
    fs::copy(documents, before);

    LeftBehind left[2];
    for (const Ending ending : {Ending::sigterm, Ending::windowClose}) {
        const char* name = ending == Ending::sigterm ? "SIGTERM" : "window close";
        fs::remove_all(documents);
        fs::copy(before, documents);
        const Outcome outcome = playThenEnd(display, home, ending);
        ASSERT_TRUE(outcome.played) << name << ": the track did not start";
        ASSERT_TRUE(outcome.ended) << name << ": the program did not end";
        EXPECT_EQ(outcome.status, QProcess::NormalExit) << name;
        EXPECT_EQ(outcome.exitCode, 0) << name;
        left[static_cast<int>(ending)] = leftIn(documents);
    }
    EXPECT_EQ(left[0], left[1]);
    EXPECT_EQ(left[0].practisedPieces, QStringList{QStringLiteral("Lang.wav")});
    EXPECT_TRUE(left[0].timeRecorded);
}

}  // namespace
}  // namespace orvanta::test
