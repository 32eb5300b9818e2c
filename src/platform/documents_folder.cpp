/*
 * Asks Qt for the writable documents location and turns its empty answer into an exception, so
 * callers never get an empty path.
 */
#include "platform/documents_folder.h"

#include <QStandardPaths>

#include <stdexcept>

namespace orvanta {

QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw std::runtime_error("Der Dokumente-Ordner des Benutzers wurde nicht gefunden.");
    return folder;
}

}  // namespace orvanta
