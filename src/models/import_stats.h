#pragma once

#include <QStringList>

namespace orvanta {

// What an import did. Because one entry can reach several keys through the file-name
// fallback, the counters need not add up to the number of valid entries.
struct ImportStats {
    int exactOverwritten = 0;  // entries written under their own, already known key
    int filenameFallback = 0;  // keys written through file-name matching
    int created = 0;           // entries written under their own new key
    int skipped = 0;           // valid entries that wrote nothing
    int invalid = 0;           // elements that are not objects or lack a member

    friend bool operator==(const ImportStats&, const ImportStats&) = default;
};

// The six lines the tools page shows after an import, starting with the number of
// valid entries: "Gueltige Eintraege: 3", "Exakt ueberschrieben: 1", ...
QStringList importStatsLines(const ImportStats& stats, int validCount);

}  // namespace orvanta
