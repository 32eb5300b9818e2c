/*
 * Puts up the file and folder pickers and turns a dismissed one, which QFileDialog reports as an
 * empty answer, into std::nullopt. Each of the three calls picks its folder through opensIn before
 * the dialog and calls remember only after a real answer, so a cancelled dialog leaves lastFolder_
 * as it was.
 */
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace orvanta {

namespace {

// Extensions come without their dot: "mp3" and "wav" give "(*.mp3 *.wav)", and Qt takes the
// patterns from between the parentheses.
QString nameFilter(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
}

QString folderOf(const QString& filePath)
{
    return QFileInfo(filePath).absolutePath();
}

}  // namespace

QtDialogs::QtDialogs(QString firstFolder) : lastFolder_(std::move(firstFolder)) {}

QString QtDialogs::opensIn(const QString& startFolder) const
{
    return startFolder.isEmpty() ? lastFolder_ : startFolder;
}

void QtDialogs::remember(const QString& startFolder, const QString& answeredFolder)
{
    if (startFolder.isEmpty())
        lastFolder_ = answeredFolder;
}

std::optional<QStringList> QtDialogs::openFiles(const QString& title, const QString& startFolder,
                                                const QStringList& extensions, bool allowMultiple)
{
    QWidget* parent = QApplication::activeWindow();
    const QString folder = opensIn(startFolder);
    QStringList paths;
    if (allowMultiple) {
        paths = QFileDialog::getOpenFileNames(parent, title, folder, nameFilter(extensions));
    } else {
        // The single path goes into the same list, so both branches share the check for a
        // cancelled dialog below; an empty string must not enter it, or the list would count as an
        // answer.
        const QString path = QFileDialog::getOpenFileName(parent, title, folder, nameFilter(extensions));
        if (!path.isEmpty())
            paths.append(path);
    }
    if (paths.isEmpty())
        return std::nullopt;
    // The first path alone decides the remembered folder.
    remember(startFolder, folderOf(paths.front()));
    return paths;
}

std::optional<QString> QtDialogs::chooseFolder(const QString& title, const QString& startFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, opensIn(startFolder));
    if (folder.isEmpty())
        return std::nullopt;
    // The chosen folder itself is remembered, not its parent as with files.
    remember(startFolder, folder);
    return folder;
}

std::optional<QString> QtDialogs::saveFile(const QString& title, const QString& startFolder,
                                           const QString& proposedName, const QStringList& extensions)
{
    // A folder and a name: the dialog opens in the folder with the name filled in.
    const QString proposal = QDir(opensIn(startFolder)).filePath(proposedName);
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposal, nameFilter(extensions));
    if (path.isEmpty())
        return std::nullopt;
    remember(startFolder, folderOf(path));
    return path;
}

}  // namespace orvanta
