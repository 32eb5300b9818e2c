#pragma once

#include "command.h"

namespace orvanta::tool {

// log BOXDIR: the practice log's totals as text, as the player's page shows them:
// today, this week and all time, then one line per piece, the most practised first,
// with its time this week and in all. A folder whose practice log was never written
// gets zero totals and no new file.
Command logCommand();

}  // namespace orvanta::tool
