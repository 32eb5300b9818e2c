// A database file picked as dravik.db: its image written to a temp file and converted
// into a loop file. The input is never changed, and what is written reads back.
#include "exchange_fuzz_support.h"
#include "services/dravik_db_converter_service.h"
#include "services/format_error.h"
#include "services/loop_file/loop_file_reader.h"
#include "services/sqlite_error.h"

#include <QFile>

#include <sqlite3.h>

#include <cmath>

namespace orvanta::fuzz {
namespace {

// The rows of "music" as a separate read-only connection counts them; none when that
// read fails.
std::optional<int> musicRows(const QString& path)
{
    sqlite3* db = nullptr;
    std::optional<int> rows;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT * FROM music", -1, &statement, nullptr) == SQLITE_OK) {
            int count = 0;
            int step;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
                ++count;
            if (step == SQLITE_DONE)
                rows = count;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

void checkConversion(std::string_view image)
{
    ConversionFiles files(QStringLiteral("in.db"), image);
    DravikDbConverterService converter(AndroidFilePermissionService{}, files.dialogs, &fixedNow);

    std::optional<DravikDbConversionResult> result;
    try {
        result = converter.convertDravikDbToLoopJson();
    } catch (const FormatError&) {
    } catch (const SqliteError&) {
    }
    // The database is only read, whatever it holds.
    FUZZ_CHECK(readWorkFile(QStringLiteral("in.db")) == QByteArray(image.data(), static_cast<qsizetype>(image.size())));
    if (!result) {
        FUZZ_CHECK(!QFile::exists(files.output));
        return;
    }
    FUZZ_CHECK(result->outputPath == files.output && result->converted >= 0 && result->skipped >= 0);
    if (const std::optional<int> rows = musicRows(files.input))
        FUZZ_CHECK(result->converted + result->skipped == *rows);
    const LoopFileContent written = readLoopFile(readWorkFile(QStringLiteral("out.json")));
    FUZZ_CHECK(written.invalid == 0 && static_cast<int>(written.validLoops.size()) == result->converted);
    for (const ValidatedLoop& entry : written.validLoops) {
        FUZZ_CHECK(entry.trackKey.startsWith(QStringLiteral("fs:1:")));
        FUZZ_CHECK(std::isfinite(entry.loop.a) && std::isfinite(entry.loop.b) && entry.loop.enabled);
    }
}

}  // namespace
}  // namespace orvanta::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    orvanta::fuzz::checkConversion(orvanta::fuzz::asView(data, size));
    return 0;
}
