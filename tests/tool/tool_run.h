/*
 * Runs the tool inside the test process, with string streams in place of the console, and returns
 * its exit status and both texts as one value; q turns paths into the strings it takes as
 * arguments.
 */
#pragma once

#include "tool.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <sstream>
#include <string>

namespace orvanta::tool {

inline QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// One run of orvanta-tool, as a script sees it.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

inline ToolRun run(const QStringList& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = runTool(arguments, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace orvanta::tool
