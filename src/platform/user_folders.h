#pragma once

#include <QString>

namespace orvanta {

// The user's own folders, where a picker opens when the slot it fills has no folder of
// its own yet. Either may not exist.
struct UserFolders {
    QString music;
    QString home;
};

// This user's music and home folders as the platform names them.
UserFolders userFolders();

}  // namespace orvanta
