#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

// The paths among the program's arguments (the first argument is the program itself),
// made absolute against `workingDirectory`, since the running instance that may open
// them works elsewhere. "file:" URLs count as their local paths; other arguments that
// begin with "-" are options, none of which the program knows, and are left out, until
// a "--" after which every argument is a path.
QStringList pathsFromArguments(const QStringList& arguments, const QString& workingDirectory);

}  // namespace orvanta
