#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace orvanta {

class AndroidFilePermissionService;
class Dialogs;

// The one file the user picks in the open-file dialog; nullopt when the file-access
// gate refuses (the dialog then never opens) or the user cancels.
std::optional<QString> pickInputFile(const AndroidFilePermissionService& permissionService, Dialogs& dialogs,
                                     const QString& title, const QStringList& extensions);

// Asks for the target in the save dialog (extension "json") and replaces whatever the
// chosen file held with the loop file text. The path is taken exactly as the dialog
// returns it. nullopt when the user cancels; a failed write throws std::system_error
// and leaves the old file as it was.
std::optional<QString> saveLoopFile(Dialogs& dialogs, const QString& title, const QString& proposedName,
                                    std::string_view text);

}  // namespace orvanta
