#include "services/loop_db_service.h"

#include "platform/utf8_file.h"
#include "services/format_error.h"
#include "services/loop_file/exchange_files.h"
#include "services/loop_file/loop_file_reader.h"
#include "services/loop_file/loop_file_writer.h"
#include "services/track_key.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>

namespace orvanta {

// The keys an import matches against (the working map's keys): the stored ones (none
// under replace) and those it creates, grouped by file-name part, each group in the
// order its keys became known. A key's own group tells whether it is known, so one
// lookup serves an entry. The import adds a key only to an empty group (a key whose
// file name is known goes to the fallback instead), so no group grows longer than the
// store made it. The keys are those of the snapshot and the file, which outlive this.
class LoopDbService::MatchKeys {
public:
    using Group = QVarLengthArray<const QString*, 1>;

    explicit MatchKeys(qsizetype expectedKeys) { _groups.reserve(expectedKeys); }

    // The group of a key's file-name part; empty when none is known. Valid until the
    // next call.
    Group& groupOf(const QString& key) { return _groups[trackKey::fileNamePart(key)]; }

    static bool contains(const Group& group, const QString& key)
    {
        return std::any_of(group.begin(), group.end(), [&key](const QString* known) { return *known == key; });
    }

private:
    QHash<QStringView, Group> _groups;
};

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
    if (replace && content.validLoops.empty())
        throw FormatError(QStringLiteral("Keine gültigen Loop-Einträge zum Ersetzen gefunden."));

    // Nothing was written before this point: a rejected file leaves the store as it was.
    if (replace)
        storage.deleteAllTrackLoops();
    MatchKeys keys(static_cast<qsizetype>((replace ? 0 : existing.size()) + content.validLoops.size()));
    if (!replace) {
        for (const auto& [key, loop] : existing)
            keys.groupOf(key).append(&key);
    }
    ImportStats stats;
    stats.invalid = content.invalid;
    for (const ValidatedLoop& entry : content.validLoops)
        _importEntry(entry, filenameOnly, keys, stats);
    return ImportResult{stats, static_cast<int>(content.validLoops.size())};
}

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
        stats.filenameFallback += static_cast<int>(candidates.size());
        return;
    }
    if (filenameOnly) {
        ++stats.skipped;
        return;
    }
    storage.saveTrackLoop(entry.trackKey, entry.loop);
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
    const std::string text = loopFileText(entries, _clock());
    const std::optional<QString> path =
        saveLoopFile(_dialogs, QStringLiteral("Loop-DB speichern"), QStringLiteral("loop_db.json"), text);
    if (!path)
        return std::nullopt;
    return ExportResult{*path, static_cast<int>(entries.size())};
}

}  // namespace orvanta
