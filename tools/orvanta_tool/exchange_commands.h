#pragma once

#include "command.h"

namespace orvanta::tool {

// The loop exchange of the tools page, for scripts and migrations:
//   export BOXDIR OUT.json
//   import BOXDIR IN.json [--filename-only] [--replace]
//   convert-csv IN OUT.json
//   convert-dravik IN OUT.json
// They print the lines the tools page shows and exit 1 on a failure.
Command exportCommand();
Command importCommand();
Command convertCsvCommand();
Command convertDravikCommand();

}  // namespace orvanta::tool
