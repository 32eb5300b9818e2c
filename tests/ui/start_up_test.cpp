#include "fixtures.h"
#include "path_text.h"
#include "private_bus.h"
#include "scripted_alerts.h"
#include "temp_dir.h"
#include "test_display.h"

#include "services/storage_service.h"
#include "ui/start_up.h"

#include <tarnel/tarnel.h>

#include <QDBusInterface>
#include <QDBusMetaType>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// Every file of a folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& folder)
{
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = {readFile(entry.path()), entry.last_write_time()};
    return files;
}

// A documents folder that an earlier run filled: a volume and a loop are stored.
fs::path usedDocumentsFolder(const TempDir& dir)
{
    const fs::path folder = dir / "Documents";
    fs::create_directories(folder);
    tarnel::TarnelImpl store;
    StorageService storage(store);
    storage.initialize(qstr(folder));
    storage.saveVolume(0.5);
    storage.saveTrackLoop(QStringLiteral("fs:1:a.mp3"), *TrackLoop::make(1.0, 2.0, true));
    return folder;
}

TEST(StartUp, OpensTheStorageAndTellsNothing)
{
    TempDir dir;
    const fs::path folder = usedDocumentsFolder(dir);
    tarnel::TarnelImpl store;
    StorageService storage(store);
    ScriptedAlerts alerts;
    EXPECT_TRUE(openStorageOrTell(storage, alerts, [&] { return qstr(folder); }));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(storage.getVolume(), 0.5);
}

TEST(StartUp, AMissingDocumentsFolderIsToldAndEndsTheStart)
{
    tarnel::TarnelImpl store;
    StorageService storage(store);
    ScriptedAlerts alerts;
    testing::internal::CaptureStderr();
    const bool opened = openStorageOrTell(storage, alerts, []() -> QString {
        throw std::runtime_error("Der Dokumente-Ordner des Benutzers wurde nicht gefunden.");
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvanta: Der Dokumente-Ordner des Benutzers wurde nicht gefunden.\n");
    EXPECT_FALSE(opened);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, QStringLiteral("orvanta"));
    EXPECT_EQ(alerts.shown[0].text, QStringLiteral("Der Dokumente-Ordner des Benutzers wurde nicht gefunden."));
}

// Another program holds the lock of one box (an orvanta of this session would have
// taken the start over): this start fails on it, whether it is the first box opened or
// the last, tells in German which lock file it is and what to do, and writes nothing.
TEST(StartUp, ABoxLockedByAnotherProgramIsToldInGermanAndNothingIsWritten)
{
    for (const char* held : {"directories", "settings"}) {
        TempDir dir;
        const fs::path folder = usedDocumentsFolder(dir);
        tarnel::TarnelImpl other;
        other.init(folder.string());
        other.openBox(held);
        const auto before = snapshot(folder);

        tarnel::TarnelImpl store;
        StorageService storage(store);
        ScriptedAlerts alerts;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(openStorageOrTell(storage, alerts, [&] { return qstr(folder); })) << held;
        const std::string reported = testing::internal::GetCapturedStderr();

        ASSERT_EQ(alerts.shown.size(), 1u) << held;
        EXPECT_EQ(alerts.shown[0].title, QStringLiteral("orvanta"));
        EXPECT_TRUE(alerts.shown[0].text.contains(QStringLiteral("%1.lock").arg(QString::fromUtf8(held))))
            << alerts.shown[0].text.toStdString();
        EXPECT_TRUE(alerts.shown[0].text.contains(QStringLiteral("Beenden Sie"))) << "it says what to do";
        EXPECT_EQ(reported.rfind("orvanta: " + alerts.shown[0].text.toStdString() + "\n(Cannot lock ", 0), 0u)
            << reported << ": the technical cause goes to stderr too";
        EXPECT_EQ(snapshot(folder), before) << held;
    }
}

// The program itself, started while another program holds the box lock: the message
// appears (as the window titled "orvanta"), and confirming it ends the program with a
// failure. Needs a display server and a way to press a key: Xvfb and xdotool.
TEST(StartUp, TheProgramShowsTheFailureAndExitsWithAnError)
{
    TempDir home;
    TestDisplay display(home);
    if (!display.ready())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh display)";
    const fs::path folder = usedDocumentsFolder(home);
    tarnel::TarnelImpl holder;
    StorageService holding(holder);
    holding.initialize(qstr(folder));
    const auto before = snapshot(folder);

    QProcess orvanta;
    display.start(orvanta);
    ASSERT_TRUE(orvanta.waitForStarted());
    const QString window = display.orvantaWindow();
    EXPECT_FALSE(window.isEmpty()) << "no window titled orvanta";
    // A window can be mapped before it takes keys: press Return until the program ends.
    bool ended = false;
    for (int attempt = 0; attempt < 60 && !window.isEmpty() && !ended; ++attempt) {
        display.pressKeys(window, {QStringLiteral("Return")});
        ended = orvanta.waitForFinished(500);
    }
    if (!ended)
        orvanta.kill();
    ASSERT_TRUE(ended) << "the message was not confirmed";
    EXPECT_EQ(orvanta.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(orvanta.exitCode(), 1);
    const QString reported = QString::fromLocal8Bit(orvanta.readAllStandardError());
    EXPECT_TRUE(reported.contains(QStringLiteral("Sperrdatei"))) << reported.toStdString();
    EXPECT_TRUE(reported.contains(QStringLiteral("Cannot lock"))) << "the technical cause too";
    EXPECT_EQ(snapshot(folder), before);
}

// Two starts on one desktop: the second hands its file to the running player, which
// fills the first empty slot with it and loads it, and ends at once without an error.
// The running player is on a session bus of its own, where the media-player interface
// shows the loaded track and ends the player when asked to quit.
TEST(StartUp, ASecondStartHandsItsFileToTheRunningPlayerAndEnds)
{
    TempDir home;
    TestDisplay display(home);
    if (!display.ready())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh display)";
    PrivateBus bus(home);
    ASSERT_FALSE(bus.address().isEmpty()) << "needs dbus-daemon (scripts/setup.sh)";
    display.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    display.environment().insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    const fs::path folder = home / "Documents";
    fs::create_directories(folder);
    const fs::path track = home / "Übung.wav";
    fs::copy_file(fixturePath("chirp.wav"), track);

    QProcess first;
    display.start(first);
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_FALSE(display.orvantaWindow().isEmpty()) << "no window titled orvanta";

    QProcess second;
    display.start(second, {qstr(track)});
    ASSERT_TRUE(second.waitForFinished(30'000)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // The running player on the bus: the handed file is its loaded track.
    QDBusConnection client = bus.connect(QStringLiteral("start-up test"));
    QDBusInterface player(QStringLiteral("org.mpris.MediaPlayer2.orvanta"), QStringLiteral("/org/mpris/MediaPlayer2"),
                          QStringLiteral("org.mpris.MediaPlayer2.Player"), client);
    QString title;
    for (int attempt = 0; attempt < 100 && title.isEmpty(); ++attempt) {
        const QVariantMap metadata = qdbus_cast<QVariantMap>(player.property("Metadata"));
        title = metadata.value(QStringLiteral("xesam:title")).toString();
        if (title.isEmpty())
            QTest::qWait(100);
    }
    EXPECT_EQ(title, QStringLiteral("Übung.wav"));
    QDBusInterface root(QStringLiteral("org.mpris.MediaPlayer2.orvanta"), QStringLiteral("/org/mpris/MediaPlayer2"),
                        QStringLiteral("org.mpris.MediaPlayer2"), client);
    EXPECT_EQ(root.property("DesktopEntry").toString(), QStringLiteral(ORVANTA_APP_ID));
    root.call(QStringLiteral("Quit"));
    const bool ended = first.waitForFinished(30'000);
    if (!ended)
        first.kill();
    QDBusConnection::disconnectFromBus(QStringLiteral("start-up test"));
    ASSERT_TRUE(ended) << "Quit did not end the player";
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();

    // What the running player stored, as a pick would store it.
    tarnel::TarnelImpl store;
    StorageService storage(store);
    storage.initialize(qstr(folder));
    const SlotSourcePtr source = storage.getSlotSource(1);
    EXPECT_EQ(source->mode, SlotMode::files);
    EXPECT_EQ(source->filePaths, QStringList{qstr(track)});
    EXPECT_TRUE(storage.getLastSelected(1).value_or(QString()).startsWith(QStringLiteral("file:1:Übung.wav:")));
}

}  // namespace
}  // namespace orvanta::test
