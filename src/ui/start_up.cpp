#include "ui/start_up.h"

#include "platform/audio/audio_engine.h"
#include "platform/instance/instance_client.h"
#include "platform/qt_dialogs.h"
#include "platform/termination_signals.h"
#include "services/storage_service.h"
#include "ui/controllers/player_controller.h"
#include "ui/desktop/desktop_integration.h"
#include "ui/desktop/launch_arguments.h"
#include "ui/desktop/locked_storage_message.h"
#include "ui/pages/player_page.h"
#include "ui/qt_alert_dialogs.h"
#include "ui/tessilo_app.h"
#include "ui/theme.h"

#include <tarnel/tarnel.h>

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace orvanta {

int runOrvanta(QApplication& application)
{
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANTA_APP_ID));
    // A later start hands its paths to the running player and ends.
    const QStringList paths = pathsFromArguments(QApplication::arguments(), QDir::currentPath());
    const QString socketPath = instanceSocketPath();
    if (handToRunningInstance(socketPath, paths))
        return EXIT_SUCCESS;

    // Ending by a signal is ending as the user does: every window closes, so the program
    // leaves by the same path and the box files end up the same.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &application,
                     &QApplication::closeAllWindows);
    applyTheme(application);

    tarnel::TarnelImpl store;
    StorageService storage(store);
    QtAlertDialogs alerts;
    if (!openStorageOrTell(storage, alerts))
        return EXIT_FAILURE;

    // The loop exchange's and the practice log's dialogs open first where the boxes live.
    QtDialogs dialogs(documentsFolder());
    PlayerPage* page = nullptr;
    TessiloApp window([&] { return page = new PlayerPage(storage, dialogs, alerts, createAudioEngine); });
    // Listening starts while this process holds the storage's lock: it is the one instance.
    DesktopIntegration desktop(window, *page);
    desktop.listenForLaterStarts(socketPath);
    desktop.open(paths);
    desktop.publishMediaPlayerAfterFirstFrame();
    window.show();
    return application.exec();
}

bool openStorageOrTell(StorageService& storage, AlertDialogs& alerts,
                       const std::function<QString()>& findDocumentsFolder)
{
    QString failure;
    QString told;
    try {
        storage.initialize(findDocumentsFolder());
        return true;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        told = lockedStorageMessage(error).value_or(failure);
    }
    // The technical cause goes to stderr as well, where the user is told in other words.
    if (told == failure)
        std::fprintf(stderr, "orvanta: %s\n", qPrintable(told));
    else
        std::fprintf(stderr, "orvanta: %s\n(%s)\n", qPrintable(told), qPrintable(failure));
    std::fflush(stderr);
    alerts.showAlert(QStringLiteral("orvanta"), told);
    return false;
}

}  // namespace orvanta
