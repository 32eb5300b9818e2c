#pragma once

#include "services/storage_service.h"

#include <tarnel/tarnel.h>

#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>

namespace orvanta::tool {

struct Invocation {
    QStringList files;
    QStringList flags;
};

// Positional arguments apart from the flags this command knows; nullopt on anything else.
std::optional<Invocation> split(const QStringList& arguments, int fileCount, const QStringList& knownFlags);

void printLines(std::ostream& out, const QStringList& lines);

// Runs the work, turning every failure into its message and exit status 1.
int attempt(const char* command, std::ostream& err, const std::function<void()>& work);

// Prints the command's usage; exit status 2.
int misused(const char* command, const char* usage, std::ostream& err);

// The player's storage in a box folder. A mistyped folder must never become an empty
// database, so the folder has to hold one of the player's box files already; the box
// lock keeps a running player's folder out.
class OpenStorage {
public:
    explicit OpenStorage(const QString& folder);

    tarnel::TarnelImpl store;
    StorageService storage{store};
};

}  // namespace orvanta::tool
