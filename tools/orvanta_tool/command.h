#pragma once

#include <QStringList>

#include <ostream>

namespace orvanta::tool {

// One subcommand of orvanta-tool. `run` gets the arguments after the command's
// name and returns the process's exit status: 0 done, 1 failed, 2 misused.
struct Command {
    const char* name;
    const char* usage;  // the arguments, after "orvanta-tool <name> "
    int (*run)(const QStringList& arguments, std::ostream& out, std::ostream& err);
};

}  // namespace orvanta::tool
