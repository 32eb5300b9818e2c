/*
 * Shared groundwork of the subcommands: it parts arguments into files and flags, runs a command's
 * work so that an exception becomes a message and status 1, and checks a box folder before storage
 * opens in it. A command calls split first and answers with misused when that gives nothing, so a
 * bad command line touches no folder.
 */
#include "command_support.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <stdexcept>

namespace orvanta::tool {

namespace {

bool holdsBoxFiles(const QString& folder)
{
    static const std::array names{"directories", "tracks", "lastselected", "settings"};
    for (const char* name : names) {
        // One match is enough, and it must be a plain file: a directory of that name does not
        // count.
        if (QFileInfo(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".tarnel"))).isFile())
            return true;
    }
    return false;
}

}  // namespace

std::optional<Invocation> split(const QStringList& arguments, int fileCount, const QStringList& knownFlags)
{
    Invocation invocation;
    for (const QString& argument : arguments) {
        // Flags may stand anywhere among the files; a single dash does not make a flag.
        if (!argument.startsWith(QLatin1String("--")))
            invocation.files << argument;
        else if (knownFlags.contains(argument))
            invocation.flags << argument;
        else
            return std::nullopt;
    }
    if (invocation.files.size() != fileCount)
        return std::nullopt;
    return invocation;
}

void printLines(std::ostream& out, const QStringList& lines)
{
    for (const QString& line : lines)
        out << line.toStdString() << '\n';
}

int attempt(const char* command, std::ostream& err, const std::function<void()>& work)
{
    try {
        work();
        return 0;
    } catch (const std::exception& error) {
        err << "orvanta-tool " << command << ": " << error.what() << '\n';
        return 1;
    }
}

int misused(const char* command, const char* usage, std::ostream& err)
{
    err << "usage: orvanta-tool " << command << ' ' << usage << '\n';
    return 2;
}

OpenStorage::OpenStorage(const QString& folder)
{
    if (!holdsBoxFiles(folder))
        throw std::runtime_error(folder.toStdString() + " holds no box file of orvanta");
    storage.initialize(folder);
}

}  // namespace orvanta::tool
