#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace orvanta {

namespace {

QString nameFilter(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace

std::optional<QStringList> QtDialogs::openFiles(const QString& title, const QStringList& extensions,
                                                bool allowMultiple)
{
    QWidget* parent = QApplication::activeWindow();
    QStringList paths;
    if (allowMultiple) {
        paths = QFileDialog::getOpenFileNames(parent, title, QString(), nameFilter(extensions));
    } else {
        const QString path = QFileDialog::getOpenFileName(parent, title, QString(), nameFilter(extensions));
        if (!path.isEmpty())
            paths.append(path);
    }
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

std::optional<QString> QtDialogs::chooseFolder(const QString& title)
{
    const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtDialogs::saveFile(const QString& title, const QString& proposedName,
                                           const QStringList& extensions)
{
    const QString path =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposedName, nameFilter(extensions));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

}  // namespace orvanta
