#pragma once

#include "services/loop_file/loop_file.h"

#include <chrono>
#include <string>
#include <vector>

namespace orvanta {

// The UTF-8 text of a loop file: the root members "format", "version", "exportedAt",
// "count" and "loops" in that order, pretty-printed with two spaces per level, entries
// in the given order, no line break after the last "}". A loop point that is not a
// finite number throws std::domain_error: no part of such a file is produced.
std::string loopFileText(const std::vector<LoopFileEntry>& entries, std::chrono::system_clock::time_point exportedAt);

}  // namespace orvanta
