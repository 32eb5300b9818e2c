/*
 * Picks the subcommand: the first argument is compared with the names in kCommands, and the match
 * runs with the remaining arguments, its status becoming the result. Without a match the usage of
 * the whole table goes to err and the status is 2.
 */
#include "tool.h"

#include "command.h"
#include "exchange_commands.h"
#include "log_command.h"
#include "render_command.h"

#include <array>

namespace orvanta::tool {
namespace {

// Every command the tool knows; a new command is one more entry.
const std::array kCommands{
    renderCommand(),
    exportCommand(),
    importCommand(),
    convertCsvCommand(),
    convertDravikCommand(),
    logCommand(),
};

void printUsage(std::ostream& err)
{
    err << "usage:\n";
    for (const Command& command : kCommands)
        err << "  orvanta-tool " << command.name << ' ' << command.usage << '\n';
}

}  // namespace

int runTool(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    if (!arguments.isEmpty()) {
        for (const Command& command : kCommands) {
            // The name must match exactly, including case.
            if (arguments.first() == QLatin1String(command.name))
                return command.run(arguments.mid(1), out, err);
        }
    }
    printUsage(err);
    return 2;
}

}  // namespace orvanta::tool
