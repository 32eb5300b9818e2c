#pragma once

#include <QStringList>

#include <ostream>

namespace orvanta::tool {

// Runs the command named by the first argument; prints the usage of every
// command for an unknown or missing one.
int runTool(const QStringList& arguments, std::ostream& out, std::ostream& err);

}  // namespace orvanta::tool
