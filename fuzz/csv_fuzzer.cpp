// A semicolon-separated file from another program, split into records and converted
// into a loop file, against a plain model of the splitting and the number rule.
#include "binary/utf8.h"
#include "exchange_fuzz_support.h"
#include "platform/read_error.h"
#include "services/csv_converter_service.h"
#include "services/loop_file/loop_file_reader.h"
#include "services/loop_file/loop_point_text.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <vector>

namespace orvanta {

// Reaches the converter's private record splitter.
class CsvParserTest {
public:
    static std::vector<QStringList> parse(const QString& text) { return CsvConverterService::_parseSemicolonCsv(text); }
};

namespace fuzz {
namespace {

// Unicode White_Space and the byte-order mark.
bool isBlank(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}

QString modelTrim(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start].unicode()))
        ++start;
    while (end > start && isBlank(text[end - 1].unicode()))
        --end;
    return text.mid(start, end - start);
}

// The rules one code unit at a time, without shortcuts.
std::vector<QStringList> modelRecords(const QString& text)
{
    std::vector<QStringList> records;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    // A record whose fields are all blank is dropped, so an empty line or ";;" leaves nothing,
    // while " ;x" stays with its blanks untrimmed.
    const auto endRecord = [&] {
        fields.append(field);
        field.clear();
        for (const QString& f : fields) {
            if (!modelTrim(f).isEmpty()) {
                records.push_back(fields);
                break;
            }
        }
        fields.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes, semicolons and line breaks are plain text and a doubled quote stands for
        // one: a;"b;""c" gives the two fields a and b;"c.
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // A quote opens quoting anywhere in a field, so ab"c;d" becomes abc;d.
            inQuotes = true;
        } else if (c == u';') {
            fields.append(field);
            field.clear();
        } else if (c == u'\n') {
            endRecord();
        } else if (c != u'\r') {
            // A carriage return outside quotes is left out, so CRLF ends a record just as LF does.
            field += c;
        }
    }
    // Ends a last line without a line break, even one with an open quote; after a final line break
    // it sees one empty field and adds nothing.
    endRecord();
    return records;
}

std::optional<double> modelNumber(const QString& field)
{
    // A decimal comma becomes a point: "1,5" gives 1.5, but "1.234,5" becomes 1.234.5 and is no
    // number.
    const std::string text = modelTrim(field).replace(u',', u'.').toStdString();
    if (text == "NaN")
        return std::nan("");
    if (text == "Infinity" || text == "-Infinity")
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    // strtod alone would also take hexadecimal, "inf" or a number with trailing text, so the
    // pattern has to match the whole field first. "5." and ".5" pass, "." does not.
    static const std::regex decimal(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    if (!std::regex_match(text, decimal))
        return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

// Two missing numbers agree, and so do two NaNs, which == alone would call different.
bool sameNumber(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return (std::isnan(*a) && std::isnan(*b)) || *a == *b;
}

struct ModelEntry {
    double a;
    double b;
};

// The entries a conversion must write: records of seven fields or more with a path and
// two finite loop points.
std::vector<ModelEntry> modelEntries(const std::vector<QStringList>& records)
{
    std::vector<ModelEntry> entries;
    for (const QStringList& record : records) {
        if (record.size() < 7 || modelTrim(record[0]).isEmpty())
            continue;
        // Fields count from 0: k;;;;;1,5;2 has seven fields and gives 1.5 and 2. A field such as
        // 1e999 matches the number pattern but overflows to infinity, so the finite test below
        // rejects it.
        const std::optional<double> a = modelNumber(record[5]);
        const std::optional<double> b = modelNumber(record[6]);
        if (a && b && std::isfinite(*a) && std::isfinite(*b))
            entries.push_back({*a, *b});
    }
    return entries;
}

// Tries every field, not just the loop point columns, so paths and other text exercise the rule
// too.
void checkNumberRule(const std::vector<QStringList>& records)
{
    for (const QStringList& record : records) {
        for (const QString& field : record)
            FUZZ_CHECK(sameNumber(parseLoopPoint(field), modelNumber(field)));
    }
}

void checkConversion(std::string_view bytes, const std::vector<QStringList>& records)
{
    ConversionFiles files(QStringLiteral("in.csv"), bytes);
    CsvConverterService converter(AndroidFilePermissionService{}, files.dialogs, &fixedNow);

    const bool isUtf8 = tarnel::isValidUtf8(bytes);
    std::optional<CsvConversionResult> result;
    try {
        result = converter.convertCsvToLoopJson();
    } catch (const ReadError&) {
        // A read error is right only for bytes that are not UTF-8, and it must leave no output
        // file.
        FUZZ_CHECK(!isUtf8 && !QFile::exists(files.output));
        return;
    }
    FUZZ_CHECK(isUtf8 && result && result->outputPath == files.output);

    const std::vector<ModelEntry> expected = modelEntries(records);
    FUZZ_CHECK(result->converted == static_cast<int>(expected.size()));
    FUZZ_CHECK(result->converted + result->skipped == static_cast<int>(records.size()));
    // Reading the output back ties the counts to the file itself; entries must stand in record
    // order with exactly equal numbers.
    const LoopFileContent written = readLoopFile(readWorkFile(QStringLiteral("out.json")));
    FUZZ_CHECK(written.invalid == 0 && written.validLoops.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ValidatedLoop& entry = written.validLoops[i];
        FUZZ_CHECK(entry.trackKey.startsWith(QStringLiteral("fs:1:")));
        FUZZ_CHECK(entry.loop.a == expected[i].a && entry.loop.b == expected[i].b && entry.loop.enabled);
    }
}

}  // namespace
}  // namespace fuzz
}  // namespace orvanta

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvanta;
    const std::string_view bytes = fuzz::asView(data, size);
    // Invalid UTF-8 turns into replacement characters here, so the splitter is checked on such
    // input too, though the conversion must reject the raw bytes.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::vector<QStringList> records = CsvParserTest::parse(text);
    // Comes first, since the checks below build their expectations on these records.
    FUZZ_CHECK(records == fuzz::modelRecords(text));
    fuzz::checkNumberRule(records);
    fuzz::checkConversion(bytes, records);
    return 0;
}
