// A loop file picked for import, merged into a real store that holds a small set of
// loops, against a plain model of validation and matching. The first input byte
// chooses the options (bit 0 file-name-only matching, bit 1 replace), the rest is the file.
#include "exchange_fuzz_support.h"
#include "models/type_error.h"
#include "platform/read_error.h"
#include "services/format_error.h"
#include "services/loop_db_service.h"
#include "services/loop_file/loop_file.h"
#include "services/storage_service.h"
#include "services/track_key.h"

#include <tarnel/tarnel.h>

#include <QDir>
#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>

namespace orvanta::fuzz {
namespace {

using Json = nlohmann::ordered_json;

struct Loop {
    double a;
    double b;
    bool enabled;
    friend bool operator==(const Loop&, const Loop&) = default;
};

using Loops = std::map<QString, Loop>;

// Two slots of one file in both key forms, another file, a key without ":" and one
// too long for the box file's key encoding.
const std::vector<std::pair<QString, Loop>>& storedSet()
{
    static const std::vector<std::pair<QString, Loop>> loops{
        {QStringLiteral("fs:1:Etude.mp3"), {1.0, 2.0, true}},
        {QStringLiteral("fs:2:Etude.mp3"), {3.0, -1.0, false}},
        {QStringLiteral("file:3:Etude.mp3:1234:1700000000000"), {0.5, 9.5, true}},
        {QStringLiteral("fs:1:Walzer.flac"), {0.0, -1.0, false}},
        {QStringLiteral("Menuett.ogg"), {7.0, 8.0, true}},
        {QStringLiteral("fs:2:") + QString(300, u'x') + QStringLiteral(".mp3"), {4.0, 5.0, true}},
    };
    return loops;
}

Loops asLoops(const TrackLoopList& list)
{
    Loops loops;
    for (const auto& [key, loop] : list)
        loops[key] = {loop->a, loop->b, loop->enabled};
    return loops;
}

// The store the imports go to, set back to the stored set before every input.
class Store {
public:
    Store() : _folder(workFile(QStringLiteral("boxes"))), _storage(_engine)
    {
        FUZZ_CHECK(QDir().mkpath(_folder));
        _storage.initialize(_folder);
    }

    StorageService& storage() { return _storage; }

    void reset()
    {
        _storage.deleteAllTrackLoops();
        for (const auto& [key, loop] : storedSet())
            _storage.saveTrackLoop(key, TrackLoop(loop.a, loop.b, loop.enabled));
    }

    QByteArray boxFile() const
    {
        QFile file(_folder + QStringLiteral("/tracks.tarnel"));
        FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The loops a fresh start reads from a copy of the box file.
    Loops reopened() const
    {
        const QString copy = workFile(QStringLiteral("reopened"));
        FUZZ_CHECK(QDir().mkpath(copy));
        QFile::remove(copy + QStringLiteral("/tracks.tarnel"));
        FUZZ_CHECK(QFile::copy(_folder + QStringLiteral("/tracks.tarnel"), copy + QStringLiteral("/tracks.tarnel")));
        tarnel::TarnelImpl engine;
        StorageService storage(engine);
        storage.initialize(copy);
        return asLoops(storage.getAllTrackLoops());
    }

private:
    QString _folder;
    tarnel::TarnelImpl _engine;
    StorageService _storage;
};

struct ModelEntry {
    QString trackKey;
    Loop loop;
};

struct ModelFile {
    std::vector<ModelEntry> valid;
    int invalid = 0;
};

// The parser stops at a number beyond the double range; the model finds each one by the
// parser's own report and writes in its place a text that no string of the file can
// hold: one NUL more than the longest run of "\u0000" escapes in the file, then the sign.
struct OverflowFinder {
    std::optional<std::pair<std::size_t, std::size_t>> number;  // where it stands in the text

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t position, const std::string& token, const Json::exception& error)
    {
        constexpr int kNumberOverflow = 406;
        if (error.id == kNumberOverflow)
            number = {position - token.size(), position};
        return false;
    }
};

struct InfiniteNumbers {
    std::string plus;
    std::string minus;

    bool holds(const Json& value) const { return value.is_string() && (value == plus || value == minus); }
};

// The text with every overflowing number replaced by its stand-in string.
std::string withoutOverflows(std::string text, InfiniteNumbers& infinite)
{
    const std::string escape = "\\u0000";
    std::size_t longestRun = 0;
    for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at + 1)) {
        std::size_t run = 0;
        while (text.compare(at + run * escape.size(), escape.size(), escape) == 0)
            ++run;
        longestRun = std::max(longestRun, run);
    }
    std::string nuls;
    for (std::size_t i = 0; i <= longestRun; ++i)
        nuls += escape;
    infinite.plus = std::string(longestRun + 1, '\0') + "+";
    infinite.minus = std::string(longestRun + 1, '\0') + "-";
    while (true) {
        OverflowFinder finder;
        Json::sax_parse(text, &finder, nlohmann::detail::input_format_t::json, true, false);
        if (!finder.number)
            return text;
        const auto [begin, end] = *finder.number;
        FUZZ_CHECK(begin < end && end <= text.size());
        const bool negative = text[begin] == '-';
        text.replace(begin, end - begin, "\"" + nuls + (negative ? "-" : "+") + "\"");
    }
}

bool isAbsent(const Json& object, const char* name)
{
    const auto found = object.find(name);
    return found == object.end() || found->is_null();
}

// What the import makes of a file, judged on the parsed document: its entries, or
// nullopt when the file is rejected (not UTF-8 or JSON, an unknown format, a member of
// the wrong kind). A number beyond the double range is an infinite number.
std::optional<ModelFile> modelFile(std::string_view text)
{
    if (!QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8())
        return std::nullopt;
    InfiniteNumbers infinite;
    const Json root = Json::parse(withoutOverflows(std::string(text), infinite), nullptr, false);
    if (!root.is_object())
        return std::nullopt;
    const auto format = root.find("format");
    const auto version = root.find("version");
    if (format == root.end() || *format != kLoopFileFormat || version == root.end() || !version->is_number() ||
        version->get<double>() != kLoopFileVersion)
        return std::nullopt;
    ModelFile file;
    if (isAbsent(root, "loops"))
        return file;
    if (!root["loops"].is_array())
        return std::nullopt;
    const auto isNumber = [&](const Json& value) { return value.is_number() || infinite.holds(value); };
    const auto isText = [&](const Json& value) { return value.is_string() && !infinite.holds(value); };
    const auto isFlag = [](const Json& value) { return value.is_boolean(); };
    const auto hasKindOrIsAbsent = [](const Json& object, const char* name, const auto& hasKind) {
        return isAbsent(object, name) || hasKind(*object.find(name));
    };
    for (const Json& element : root["loops"]) {
        if (!element.is_object()) {
            ++file.invalid;
            continue;
        }
        if (!hasKindOrIsAbsent(element, "trackKey", isText) || !hasKindOrIsAbsent(element, "a", isNumber) ||
            !hasKindOrIsAbsent(element, "b", isNumber) || !hasKindOrIsAbsent(element, "enabled", isFlag))
            return std::nullopt;
        if (isAbsent(element, "trackKey") || isAbsent(element, "a") || isAbsent(element, "b") ||
            isAbsent(element, "enabled") || infinite.holds(element["a"]) || infinite.holds(element["b"])) {
            ++file.invalid;
            continue;
        }
        file.valid.push_back({QString::fromStdString(element["trackKey"].get<std::string>()),
                              {element["a"].get<double>(), element["b"].get<double>(), element["enabled"].get<bool>()}});
    }
    return file;
}

struct ModelImport {
    Loops loops;
    ImportStats stats;
};

// The matching rules on plain containers.
ModelImport modelImport(const TrackLoopList& existing, const ModelFile& file, bool filenameOnly, bool replace)
{
    ModelImport result;
    QHash<QString, QStringList> byFileName;
    if (!replace) {
        result.loops = asLoops(existing);
        for (const auto& [key, loop] : existing)
            byFileName[trackKey::fileNamePart(key).toString()].append(key);
    }
    Loops known = result.loops;
    for (const ModelEntry& entry : file.valid) {
        const QStringList candidates = byFileName.value(trackKey::fileNamePart(entry.trackKey).toString());
        if (!filenameOnly && known.contains(entry.trackKey)) {
            result.loops[entry.trackKey] = entry.loop;
            ++result.stats.exactOverwritten;
        } else if (!candidates.isEmpty()) {
            for (const QString& key : candidates)
                result.loops[key] = entry.loop;
            result.stats.filenameFallback += static_cast<int>(candidates.size());
        } else if (filenameOnly) {
            ++result.stats.skipped;
        } else {
            result.loops[entry.trackKey] = entry.loop;
            known[entry.trackKey] = entry.loop;
            byFileName[trackKey::fileNamePart(entry.trackKey).toString()].append(entry.trackKey);
            ++result.stats.created;
        }
    }
    result.stats.invalid = file.invalid;
    return result;
}

void checkImport(Store& store, std::string_view text, bool filenameOnly, bool replace)
{
    store.reset();
    const TrackLoopList existing = store.storage().getAllTrackLoops();
    const QByteArray fileBefore = store.boxFile();
    test::ScriptedDialogs dialogs;
    dialogs.answer(writeWorkFile(QStringLiteral("import.json"), text));
    LoopDbService service(store.storage(), AndroidFilePermissionService{}, dialogs, &fixedNow);

    std::optional<ImportResult> result;
    try {
        result = service.importLoops(existing, filenameOnly, replace);
    } catch (const FormatError&) {
    } catch (const TypeError&) {
    } catch (const ReadError&) {
    }
    const std::optional<ModelFile> file = modelFile(text);
    FUZZ_CHECK(result.has_value() == (file && !(replace && file->valid.empty())));
    if (!result) {
        // Every rejection comes before the first write.
        FUZZ_CHECK(store.boxFile() == fileBefore);
        return;
    }
    const ModelImport expected = modelImport(existing, *file, filenameOnly, replace);
    FUZZ_CHECK(result->validCount == static_cast<int>(file->valid.size()));
    FUZZ_CHECK(result->stats == expected.stats);
    const ImportStats& stats = result->stats;
    FUZZ_CHECK(stats.created + stats.exactOverwritten + stats.skipped <= result->validCount);
    const Loops stored = asLoops(store.storage().getAllTrackLoops());
    FUZZ_CHECK(stored == expected.loops);
    FUZZ_CHECK(store.reopened() == stored);
}

}  // namespace
}  // namespace orvanta::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvanta::fuzz;
    static Store store;
    const std::uint8_t options = size > 0 ? data[0] : 0;
    const std::string_view text = size > 0 ? asView(data + 1, size - 1) : std::string_view();
    checkImport(store, text, (options & 1) != 0, (options & 2) != 0);
    return 0;
}
