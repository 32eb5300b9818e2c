/*
 * Turns the command line into cleaned absolute paths in their given order, without checking that
 * they exist.
 */
#include "ui/desktop/launch_arguments.h"

#include <QDir>
#include <QUrl>

namespace orvanta {

QStringList pathsFromArguments(const QStringList& arguments, const QString& workingDirectory)
{
    const QDir base(workingDirectory);
    QStringList paths;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Just the first "--" ends the options; a second one counts as a path.
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(QLatin1Char('-'))))
            continue;
        const QString path = argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                 ? QUrl(argument).toLocalFile()
                                 : argument;
        // With the base /home/a, "../b/x.mp3" becomes /home/b/x.mp3; an already absolute path
        // ignores the base.
        if (!path.isEmpty())
            paths << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return paths;
}

}  // namespace orvanta
