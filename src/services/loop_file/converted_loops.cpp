/*
 * Gathers rows of a path and two loop points as loop file entries and writes them out through the
 * save dialog. Unusable rows are only counted, and saving reads the gathered state without
 * changing it, so it can be repeated.
 */
#include "services/loop_file/converted_loops.h"

#include "platform/paths.h"
#include "services/loop_file/exchange_files.h"
#include "services/loop_file/loop_file_writer.h"
#include "services/loop_file/loop_point_text.h"
#include "services/track_key.h"

#include <cmath>

namespace orvanta {

namespace {

constexpr int kConvertedSlot = 1;

bool isFinite(std::optional<double> value)
{
    return value.has_value() && std::isfinite(*value);
}

}  // namespace

void ConvertedLoops::add(const QString& path, std::optional<double> a, std::optional<double> b)
{
    const QStringView trimmedPath = trimWhiteSpace(path);
    if (trimmedPath.isEmpty() || !isFinite(a) || !isFinite(b)) {
        skip();
        return;
    }
    // Only the base name enters the key. Nothing here looks for duplicates, so two rows that give
    // the same key both stay as entries.
    const QString key = trackKey::folderSlotKey(kConvertedSlot, paths::windowsBaseName(trimmedPath.toString()));
    _entries.push_back({key, *a, *b, true});
}

std::optional<ConversionResult> ConvertedLoops::save(Dialogs& dialogs, const QString& proposedName,
                                                     std::chrono::system_clock::time_point exportedAt) const
{
    // Built before the dialog opens, so an error here leaves every file untouched.
    const std::string text = loopFileText(_entries, exportedAt);
    const std::optional<QString> path = saveLoopFile(dialogs, QStringLiteral("Loop-JSON speichern"), proposedName, text);
    if (!path)
        return std::nullopt;
    return ConversionResult{*path, static_cast<int>(_entries.size()), _skipped};
}

}  // namespace orvanta
