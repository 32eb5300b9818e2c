#include "ui/start_up.h"

#include "platform/audio/audio_engine.h"
#include "platform/qt_dialogs.h"
#include "services/storage_service.h"
#include "ui/pages/player_page.h"
#include "ui/qt_alert_dialogs.h"
#include "ui/tessilo_app.h"
#include "ui/theme.h"

#include <tarnel/tarnel.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace orvanta {

int runOrvanta(QApplication& application)
{
    applyTheme(application);

    tarnel::TarnelImpl store;
    StorageService storage(store);
    QtAlertDialogs alerts;
    if (!openStorageOrTell(storage, alerts))
        return EXIT_FAILURE;

    QtDialogs dialogs;
    TessiloApp window([&] { return new PlayerPage(storage, dialogs, alerts, createAudioEngine); });
    window.show();
    return application.exec();
}

bool openStorageOrTell(StorageService& storage, AlertDialogs& alerts,
                       const std::function<QString()>& findDocumentsFolder)
{
    QString failure;
    try {
        storage.initialize(findDocumentsFolder());
        return true;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    std::fprintf(stderr, "orvanta: %s\n", qPrintable(failure));
    std::fflush(stderr);
    alerts.showAlert(QStringLiteral("orvanta"), failure);
    return false;
}

}  // namespace orvanta
