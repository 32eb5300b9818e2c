#include "platform/qt_dialogs.h"
#include "services/storage_service.h"
#include "ui/pages/player_page.h"
#include "ui/qt_alert_dialogs.h"
#include "ui/start_up.h"
#include "ui/tessilo_app.h"
#include "ui/theme.h"

#include <tarnel/tarnel.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[])
{
    using namespace orvanta;

    QApplication application(argc, argv);
    applyTheme(application);

    // The storage opens before the window shows; a failure ends the program with a
    // message instead of an empty window.
    tarnel::TarnelImpl store;
    StorageService storage(store);
    QtAlertDialogs alerts;
    if (!openStorageOrTell(storage, alerts))
        return EXIT_FAILURE;

    QtDialogs dialogs;
    TessiloApp window(new PlayerPage(storage, dialogs, alerts, createAudioEngine));
    window.show();
    return application.exec();
}
