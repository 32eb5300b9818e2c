#include "ui/start_up.h"

#include "services/storage_service.h"
#include "ui/alert_dialogs.h"

#include <cstdio>
#include <exception>

namespace orvanta {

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
