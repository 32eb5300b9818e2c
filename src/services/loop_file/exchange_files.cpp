/*
 * Connects the loop file exchange to the file dialogs: one function picks an input file behind the
 * permission check, the other asks for a target and writes the text there.
 */
#include "services/loop_file/exchange_files.h"

#include "platform/atomic_file_writer.h"
#include "platform/dialogs.h"
#include "services/android_file_permission_service.h"

namespace orvanta {

std::optional<QString> pickInputFile(const AndroidFilePermissionService& permissionService, Dialogs& dialogs,
                                     const QString& title, const QStringList& extensions)
{
    if (!permissionService.ensureAudioReadAccess())
        return std::nullopt;
    // The exchange's files have no folder of their own: the dialogs choose where to open.
    const std::optional<QStringList> picked = dialogs.openFiles(title, QString(), extensions, false);
    // An empty selection counts as a cancel, which also guarantees that first() has an element.
    if (!picked || picked->isEmpty())
        return std::nullopt;
    return picked->first();
}

std::optional<QString> saveLoopFile(Dialogs& dialogs, const QString& title, const QString& proposedName,
                                    std::string_view text)
{
    std::optional<QString> path = dialogs.saveFile(title, QString(), proposedName, {QStringLiteral("json")});
    // The write comes before the return, so a caller that receives a path knows the write did not
    // throw.
    if (path)
        writeFileAtomically(*path, text);
    return path;
}

}  // namespace orvanta
