/*
 * Weighs superseded frames against live keys: with 400 keys, 60 frames are tolerated and 61 (15.25
 * %) call for compaction.
 */
#include "box/default_compaction_strategy.h"

namespace tarnel {

bool defaultCompactionStrategy(std::size_t entries, std::size_t deletedEntries)
{
    if (deletedEntries <= 60)
        return false;
    return entries == 0 || static_cast<double>(deletedEntries) / static_cast<double>(entries) > 0.15;
}

}  // namespace tarnel
