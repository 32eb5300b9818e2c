/*
 * Turns the counters of an import into labelled German text lines.
 */
#include "models/import_stats.h"

namespace orvanta {

QStringList importStatsLines(const ImportStats& stats, int validCount)
{
    const auto line = [](const char* label, int number) { return QString::fromUtf8(label) + QString::number(number); };
    // The valid count is passed in because the counters cannot give it: one fallback entry may
    // count several keys.
    return {
        line("Gueltige Eintraege: ", validCount),        line("Exakt ueberschrieben: ", stats.exactOverwritten),
        line("Dateiname-Fallback: ", stats.filenameFallback), line("Neu angelegt: ", stats.created),
        line("Uebersprungen: ", stats.skipped),           line("Ungueltig: ", stats.invalid),
    };
}

}  // namespace orvanta
