/*
 * Reads loop points out of a SQLite table by column position and writes them as a loop file.
 * convertDravikDbToLoopJson picks the file, readMusicTable checks the table's presence and width
 * and then collects its rows, and the collected loops are saved after the database is closed.
 * Values are converted by the type each one is stored with, because SQLite lets the rows of one
 * column differ in type.
 */
#include "services/dravik_db_converter_service.h"

#include "services/format_error.h"
#include "services/loop_file/exchange_files.h"
#include "services/loop_file/loop_point_text.h"
#include "services/sqlite/sqlite_connection.h"
#include "services/sqlite/sqlite_statement.h"

#include <QLocale>

namespace orvanta {

namespace {

// One more than kBColumn, the highest zero-based index that is read.
constexpr int kColumnsNeeded = 7;
constexpr int kPathColumn = 0;
constexpr int kAColumn = 5;
constexpr int kBColumn = 6;

void requireMusicTable(const SqliteConnection& db)
{
    SqliteStatement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?");
    // SQLite numbers bound parameters from 1, while result columns count from 0.
    tables.bindText(1, QStringLiteral("music"));
    if (!tables.step())
        throw FormatError(QStringLiteral("Die SQLite-Datei enthält keine Tabelle \"music\"."));
}

// Numbers are turned into text, so a stored 42 gives "42" and 0.5 gives "0.5" with no padding
// digits. Null gives an empty path, and a row with an empty path is counted as skipped.
QString pathText(const SqliteStatement& row, int column)
{
    switch (row.type(column)) {
    case SqliteType::integer: return QString::number(row.integer(column));
    case SqliteType::real: return QString::number(row.real(column), 'g', QLocale::FloatingPointShortest);
    case SqliteType::text: return row.text(column);
    // A path kept as bytes is most likely the path's UTF-8 text.
    case SqliteType::blob: return QString::fromUtf8(row.blob(column));
    case SqliteType::null: break;
    }
    return {};
}

// Text goes through the same parser as the CSV fields; numbers are taken as they are. Bytes and
// null give no loop point, which makes the row a skipped one.
std::optional<double> loopPoint(const SqliteStatement& row, int column)
{
    switch (row.type(column)) {
    case SqliteType::integer: return static_cast<double>(row.integer(column));
    case SqliteType::real: return row.real(column);
    case SqliteType::text: return parseLoopPoint(row.text(column));
    case SqliteType::blob:
    case SqliteType::null: break;
    }
    return std::nullopt;
}

// The connection is closed when this returns or throws.
ConvertedLoops readMusicTable(const QString& path)
{
    // Declared before the statement, so it is destroyed after it: a statement must be finished
    // before its connection closes.
    const SqliteConnection db(path);
    requireMusicTable(db);
    SqliteStatement rows(db, "SELECT * FROM music");
    // The width is known before the first step, so a table that is too narrow is refused even when
    // it has no rows. The columns come in the table's own order, which is what the fixed indexes
    // rely on.
    const int columns = rows.columnCount();
    if (columns < kColumnsNeeded)
        throw FormatError(QStringLiteral("Die Tabelle \"music\" hat nur %1 Spalten, benötigt werden mindestens 7.")
                              .arg(columns));
    ConvertedLoops loops;
    while (rows.step())
        loops.add(pathText(rows, kPathColumn), loopPoint(rows, kAColumn), loopPoint(rows, kBColumn));
    return loops;
}

}  // namespace

DravikDbConverterService::DravikDbConverterService(AndroidFilePermissionService permissionService, Dialogs& dialogs,
                                                   WallClock clock)
    : permissionService(permissionService), _dialogs(dialogs), _clock(std::move(clock))
{
}

std::optional<DravikDbConversionResult> DravikDbConverterService::convertDravikDbToLoopJson()
{
    const std::optional<QString> path =
        pickInputFile(permissionService, _dialogs, QStringLiteral("dravik.db wählen"),
                      {QStringLiteral("db"), QStringLiteral("sqlite"), QStringLiteral("sqlite3")});
    if (!path)
        return std::nullopt;
    // The whole table is in memory before the save dialog opens, so the database is not held open
    // while the user chooses.
    const ConvertedLoops loops = readMusicTable(*path);
    return loops.save(_dialogs, QStringLiteral("dravik_loop_db.json"), _clock());
}

}  // namespace orvanta
