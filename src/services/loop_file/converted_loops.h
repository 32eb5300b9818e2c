#pragma once

#include "services/loop_file/loop_file.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace orvanta {

class Dialogs;

// What a finished conversion reports.
struct ConversionResult {
    QString outputPath;  // the loop file written
    int converted = 0;   // its entries
    int skipped = 0;     // rows that gave no entry
};

// The loop entries a converter makes from another program's rows, in row order, and
// the number of rows it had to skip. Each entry takes the folder-slot key of slot 1
// for the base name of the row's path (Windows rules) and is enabled.
class ConvertedLoops {
public:
    // Skips the row when the trimmed path is empty or a loop point is missing. A loop
    // point that is not a finite number (NaN, Infinity) is skipped too: a loop file
    // cannot hold it, and one such row must not cost the user all the others.
    void add(const QString& path, std::optional<double> a, std::optional<double> b);
    void skip() { ++_skipped; }

    const std::vector<LoopFileEntry>& entries() const { return _entries; }

    // Writes the entries as a loop file where the user says in the save dialog
    // ("Loop-JSON speichern"); nullopt when the user cancels.
    std::optional<ConversionResult> save(Dialogs& dialogs, const QString& proposedName,
                                         std::chrono::system_clock::time_point exportedAt) const;

private:
    std::vector<LoopFileEntry> _entries;
    int _skipped = 0;
};

}  // namespace orvanta
