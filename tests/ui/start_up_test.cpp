#include "path_text.h"
#include "scripted_alerts.h"
#include "temp_dir.h"

#include "services/storage_service.h"
#include "ui/start_up.h"

#include <tarnel/tarnel.h>

#include <QProcess>
#include <QStandardPaths>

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

// Another orvanta holds the lock of one box; this start fails on it, whether it is the
// first box opened or the last, and writes nothing.
TEST(StartUp, ABoxLockedByAnotherOrvantaIsToldAndNothingIsWritten)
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
        EXPECT_EQ(reported, "orvanta: " + alerts.shown[0].text.toStdString() + "\n");
        EXPECT_EQ(snapshot(folder), before) << held;
    }
}

// The program itself, started while another orvanta holds the box lock: the message
// appears (as the window titled "orvanta"), and confirming it ends the program with a
// failure. Needs a display server and a way to press a key: Xvfb and xdotool.
TEST(StartUp, TheProgramShowsTheFailureAndExitsWithAnError)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh display)";

    TempDir home;
    const fs::path folder = usedDocumentsFolder(home);
    tarnel::TarnelImpl holder;
    StorageService holding(holder);
    holding.initialize(qstr(folder));
    const auto before = snapshot(folder);

    QProcess display;
    display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    ASSERT_TRUE(display.waitForReadyRead(10'000)) << "Xvfb did not start";
    const QString displayName = QLatin1Char(':') + QString::fromLatin1(display.readLine()).trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), displayName);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), qstr(home.path()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), qstr(home / ".config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), qstr(home / ".local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qstr(home.path()));
    // The keyboard library of the X platform reads a counted, unterminated string with
    // strndup, which strict string checks would take for an overflow.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));

    QProcess orvanta;
    orvanta.setProcessEnvironment(environment);
    orvanta.start(QStringLiteral(ORVANTA_BINARY), {});
    ASSERT_TRUE(orvanta.waitForStarted());

    // xdotool on the same display; its output, or nothing when it did not finish.
    const auto xdo = [&](const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(xdotool, arguments);
        return tool.waitForFinished(30'000) ? QString::fromLatin1(tool.readAllStandardOutput()) : QString();
    };
    const QString window =
        xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--name"), QStringLiteral("^orvanta$")})
            .split(QLatin1Char('\n'))
            .first();
    EXPECT_FALSE(window.isEmpty()) << "no window titled orvanta";
    // A window can be mapped before it takes keys: press Return until the program ends.
    bool ended = false;
    for (int attempt = 0; attempt < 60 && !window.isEmpty() && !ended; ++attempt) {
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdo({QStringLiteral("key"), QStringLiteral("Return")});
        ended = orvanta.waitForFinished(500);
    }
    if (!ended)
        orvanta.kill();
    display.terminate();
    display.waitForFinished();
    ASSERT_TRUE(ended) << "the message was not confirmed";
    EXPECT_EQ(orvanta.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(orvanta.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(orvanta.readAllStandardError()).contains(QStringLiteral("Cannot lock")));
    EXPECT_EQ(snapshot(folder), before);
}

}  // namespace
}  // namespace orvanta::test
