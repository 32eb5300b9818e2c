#pragma once

#include "platform/documents_folder.h"

#include <QString>

#include <functional>

class QApplication;

namespace orvanta {

class AlertDialogs;
class StorageService;

// Everything the program does once its application object exists: the theme, the
// storage opened in the documents folder before the window shows, the window with the
// player page as its home, and the event loop. SIGTERM, SIGINT and SIGHUP close every
// window, as the user's close does. Returns the program's exit code.
int runOrvanta(QApplication& application);

// Opens the storage in the user's documents folder, the one wait before the window
// shows. When the folder is not found or a box cannot be opened, the user is told the
// failure's text (a lock held by another program in German words saying what to do),
// it goes to stderr as well, and false comes back: the program must end instead of showing an
// empty window. The failing open has written nothing.
bool openStorageOrTell(StorageService& storage, AlertDialogs& alerts,
                       const std::function<QString()>& findDocumentsFolder = documentsFolder);

}  // namespace orvanta
