/*
 * Asks Qt for the music location and home directory on each call.
 */
#include "platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace orvanta {

UserFolders userFolders()
{
    return {QStandardPaths::writableLocation(QStandardPaths::MusicLocation), QDir::homePath()};
}

}  // namespace orvanta
