#include "services/loop_db_service.h"

#include "platform/utf8_file.h"
#include "services/format_error.h"
#include "services/loop_file/exchange_files.h"
#include "services/loop_file/loop_file_reader.h"
#include "services/loop_file/loop_file_writer.h"
#include "services/track_key.h"

#include <QHash>
#include <QSet>

namespace orvanta {

// The keys an import matches against: the stored ones (none under replace) and those
// it creates, with the keys of each file-name part in the order they became known.
class LoopDbService::MatchKeys {
public:
    explicit MatchKeys(const TrackLoopList& stored)
    {
        _keys.reserve(static_cast<qsizetype>(stored.size()));
        for (const auto& [key, loop] : stored)
            add(key, trackKey::fileNamePart(key));
    }

    bool contains(const QString& key) const { return _keys.contains(key); }

    QStringList withFileName(const QString& fileName) const { return _byFileName.value(fileName); }

    void add(const QString& key, const QString& fileName)
    {
        _keys.insert(key);
        _byFileName[fileName].append(key);
    }

private:
    QSet<QString> _keys;
    QHash<QString, QStringList> _byFileName;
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
    const LoopFileContent content = readLoopFile(readUtf8File(*path));
    if (replace && content.validLoops.empty())
        throw FormatError(QStringLiteral("Keine gültigen Loop-Einträge zum Ersetzen gefunden."));

    // Nothing was written before this point: a rejected file leaves the store as it was.
    if (replace)
        storage.deleteAllTrackLoops();
    MatchKeys keys(replace ? TrackLoopList{} : existing);
    ImportStats stats;
    stats.invalid = content.invalid;
    for (const ValidatedLoop& entry : content.validLoops)
        _importEntry(entry, filenameOnly, keys, stats);
    return ImportResult{stats, static_cast<int>(content.validLoops.size())};
}

void LoopDbService::_importEntry(const ValidatedLoop& entry, bool filenameOnly, MatchKeys& keys, ImportStats& stats)
{
    if (!filenameOnly && keys.contains(entry.trackKey)) {
        storage.saveTrackLoop(entry.trackKey, entry.loop);
        ++stats.exactOverwritten;
        return;
    }
    const QString fileName = trackKey::fileNamePart(entry.trackKey);
    const QStringList candidates = keys.withFileName(fileName);
    if (!candidates.isEmpty()) {
        for (const QString& key : candidates)
            storage.saveTrackLoop(key, entry.loop);
        stats.filenameFallback += static_cast<int>(candidates.size());
        return;
    }
    if (filenameOnly) {
        ++stats.skipped;
        return;
    }
    storage.saveTrackLoop(entry.trackKey, entry.loop);
    keys.add(entry.trackKey, fileName);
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
