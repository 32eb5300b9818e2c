#pragma once

#include <cstddef>

namespace tarnel {

// Whether the superseded frames are worth a compaction: more than 60 of them and
// more than 15 % of the live key count (any number over 60 when no key is live).
bool defaultCompactionStrategy(std::size_t entries, std::size_t deletedEntries);

}  // namespace tarnel
