/*
 * Reads a semicolon-separated text file and hands its columns to a loop-file writer.
 * convertCsvToLoopJson asks for the file, has the text split into records, feeds each record to a
 * ConvertedLoops that counts what it takes or skips, and then saves the result under the current
 * clock time. The splitting is one pass over the characters: the parser gathers a field's text and
 * RecordBuilder turns finished fields into records.
 */
#include "services/csv_converter_service.h"

#include "platform/utf8_file.h"
#include "services/loop_file/exchange_files.h"
#include "services/loop_file/loop_point_text.h"

#include <algorithm>

namespace orvanta {

namespace {

// The indexes below count from zero, so the last one read, 6, needs a record of at least seven
// fields.
constexpr qsizetype kFieldsNeeded = 7;
constexpr qsizetype kPathField = 0;
constexpr qsizetype kAField = 5;
constexpr qsizetype kBField = 6;

// Collects the fields of the record being read and keeps the records worth keeping.
class RecordBuilder {
public:
    void endField(QString& field)
    {
        // A moved-from string has no promised content, so the caller's field is set back to empty
        // before the next one is gathered.
        _fields.append(std::move(field));
        field = QString();
    }

    void endRecord()
    {
        // A blank line still arrives as one empty field, and ";;" as three. Such records are
        // dropped here and so do not count as skipped.
        const bool hasContent =
            std::any_of(_fields.cbegin(), _fields.cend(), [](const QString& f) { return !trimWhiteSpace(f).isEmpty(); });
        if (hasContent)
            _records.push_back(_fields);
        _fields.clear();
    }

    std::vector<QStringList> take() { return std::move(_records); }

private:
    QStringList _fields;
    std::vector<QStringList> _records;
};

}  // namespace

CsvConverterService::CsvConverterService(AndroidFilePermissionService permissionService, Dialogs& dialogs,
                                         WallClock clock)
    : permissionService(permissionService), _dialogs(dialogs), _clock(std::move(clock))
{
}

std::optional<CsvConversionResult> CsvConverterService::convertCsvToLoopJson()
{
    const std::optional<QString> path = pickInputFile(permissionService, _dialogs, QStringLiteral("CSV-Datei wählen"),
                                                      {QStringLiteral("csv"), QStringLiteral("txt")});
    if (!path)
        return std::nullopt;
    ConvertedLoops loops;
    for (const QStringList& record : _parseSemicolonCsv(readUtf8Text(*path))) {
        // The size is checked before any index is used, because QStringList does not check its
        // bounds in release builds.
        if (record.size() < kFieldsNeeded)
            loops.skip();
        else
            loops.add(record[kPathField], parseLoopPoint(record[kAField]), parseLoopPoint(record[kBField]));
    }
    return loops.save(_dialogs, QStringLiteral("converted_loop_db.json"), _clock());
}

std::vector<QStringList> CsvConverterService::_parseSemicolonCsv(const QString& text)
{
    RecordBuilder records;
    QString field;
    bool inQuotes = false;
    // Plain characters are not copied one by one: the run since runStart goes into the
    // field in one piece when a character with a meaning ends it.
    qsizetype runStart = 0;
    // Appends instead of assigning, since one field may consist of several runs: a"b;c"d is
    // gathered as a, then b;c, then d, giving ab;cd.
    const auto takeRun = [&](qsizetype end) { field += QStringView(text).sliced(runStart, end - runStart); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != QLatin1Char('"'))
                continue;
            takeRun(i);
            // Of a doubled quotation mark the second is appended and stepped over, so the quoted
            // part goes on. A single one ends the quoted part but not the field.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else
                inQuotes = false;
        } else if (c == QLatin1Char('"') || c == QLatin1Char(';') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            takeRun(i);
            // A carriage return gets here just to end the run: the text before it is kept and the
            // character itself is left out.
            if (c == QLatin1Char('"'))
                inQuotes = true;
            else if (c != QLatin1Char('\r'))
                records.endField(field);
            if (c == QLatin1Char('\n'))
                records.endRecord();
        } else {
            continue;
        }
        // The next run starts behind the character just handled; after a doubled quotation mark, i
        // already stands on the second one.
        runStart = i + 1;
    }
    // The last record may lack a line feed, so it is closed by hand. If the text did end in one,
    // this adds a record with a single empty field, which endRecord drops.
    takeRun(text.size());
    records.endField(field);
    records.endRecord();
    return records.take();
}

}  // namespace orvanta
