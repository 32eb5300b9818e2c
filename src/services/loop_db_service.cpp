/*
 * Moves loops between the store and loop files. An import reads and validates the whole file,
 * builds the set of known keys from the caller's snapshot, and then decides entry by entry between
 * overwriting, spreading by file name, creating and skipping. Entries created on the way join the
 * known keys, so the file's order matters. An export takes the stored loops, makes the text and
 * lets the user choose where it goes.
 */
#include "services/loop_db_service.h"

#include "platform/utf8_file.h"
#include "services/format_error.h"
#include "services/import_match_keys.h"
#include "services/loop_file/exchange_files.h"
#include "services/loop_file/loop_file_reader.h"
#include "services/loop_file/loop_file_writer.h"

namespace orvanta {

LoopDbService::LoopDbService(StorageService& storage, AndroidFilePermissionService permissionService,
                             Dialogs& dialogs, WallClock clock)
    : storage(storage), permissionService(permissionService), _dialogs(dialogs), _clock(std::move(clock))
{
}

std::optional<ImportResult> LoopDbService::importLoops(const TrackLoopList& existing, bool filenameOnly, bool replace)
{
    const std::optional<QString> path =
        pickInputFile(permissionService, _dialogs, QStringLiteral("Loop-DB JSON wählen"), {QStringLiteral("json")});
    if (!path)
        return std::nullopt;
    Utf8FileReader file(*path);
    const LoopFileContent content = readLoopFile(file);
    // Checked before the deletion, so a file without a usable entry cannot empty the store.
    if (replace && content.validLoops.empty())
        throw FormatError(QStringLiteral("Keine gültigen Loop-Einträge zum Ersetzen gefunden."));

    // Nothing was written before this point: a rejected file leaves the store as it was.
    if (replace)
        storage.deleteAllTrackLoops();
    // An upper bound for the file names: 200 stored keys and 50 entries reserve 250, though
    // several may share a name.
    MatchKeys keys((replace ? 0 : existing.size()) + content.validLoops.size());
    if (!replace) {
        // The binding is a reference, so the address taken is that of the key in the snapshot,
        // which has to outlive the keys object.
        for (const auto& [key, loop] : existing)
            keys.groupOf(key).append(&key);
    }
    ImportStats stats;
    stats.invalid = content.invalid;
    for (const ValidatedLoop& entry : content.validLoops)
        _importEntry(entry, filenameOnly, keys, stats);
    return ImportResult{stats, static_cast<int>(content.validLoops.size())};
}

// With filenameOnly an exact match gets no special treatment: all known keys of that file name
// receive the loop. Otherwise an exact key is overwritten alone, and its namesakes stay as they
// are.
void LoopDbService::_importEntry(const ValidatedLoop& entry, bool filenameOnly, MatchKeys& keys, ImportStats& stats)
{
    MatchKeys::Group& candidates = keys.groupOf(entry.trackKey);
    if (!filenameOnly && MatchKeys::contains(candidates, entry.trackKey)) {
        storage.saveTrackLoop(entry.trackKey, entry.loop);
        ++stats.exactOverwritten;
        return;
    }
    if (!candidates.isEmpty()) {
        for (const QString* key : candidates)
            storage.saveTrackLoop(*key, entry.loop);
        // Counts keys written, not entries read: one entry whose file name is known under three
        // keys adds 3, so the sum of the counts can exceed the number of entries.
        stats.filenameFallback += static_cast<int>(candidates.size());
        return;
    }
    if (filenameOnly) {
        ++stats.skipped;
        return;
    }
    storage.saveTrackLoop(entry.trackKey, entry.loop);
    // The group is still valid because groupOf was not called again. If the same key comes a
    // second time in the file, it is found here and counted as overwritten.
    candidates.append(&entry.trackKey);
    ++stats.created;
}

std::optional<ExportResult> LoopDbService::exportLoops()
{
    const TrackLoopList stored = storage.getAllTrackLoops();
    std::vector<LoopFileEntry> entries;
    entries.reserve(stored.size());
    for (const auto& [key, loop] : stored)
        entries.push_back({key, loop->a, loop->b, loop->enabled});
    // The text is complete before the dialog opens, so the file holds the loops as they were when
    // the export began.
    const std::string text = loopFileText(entries, _clock());
    const std::optional<QString> path =
        saveLoopFile(_dialogs, QStringLiteral("Loop-DB speichern"), QStringLiteral("loop_db.json"), text);
    if (!path)
        return std::nullopt;
    return ExportResult{*path, static_cast<int>(entries.size())};
}

}  // namespace orvanta
