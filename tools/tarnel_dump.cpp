// tarnel-dump FILE: prints every frame of a box file as one JSON object per line,
// then a summary line. Reads the file only: no lock, no repair, no change.
#include "adapters/built_in_adapters.h"
#include "binary/binary_reader_impl.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <unordered_set>

namespace {

using nlohmann::ordered_json;
using tarnel::Key;
using tarnel::Value;

// Number keys print as JSON numbers and text keys as strings, so 1 and "1" stay apart.
ordered_json keyJson(const Key& key) { return key.isInt() ? ordered_json(key.asInt()) : ordered_json(std::string(key.asText())); }

ordered_json doubleJson(double value)
{
    // JSON has no such numbers and the library would write null for them, so they are given as
    // strings.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return value;
}

ordered_json valueJson(const Value& value);

template <typename List, typename Convert> ordered_json listJson(const List& list, Convert convert)
{
    // Made an array from the start, so that an empty list prints as [] and not as null.
    ordered_json array = ordered_json::array();
    for (const auto& element : list)
        array.push_back(convert(element));
    return array;
}

// One object per value whose only member names the kind, so that 1 and 1.0 differ.
ordered_json valueJson(const Value& value)
{
    const auto plain = [](const auto& element) { return ordered_json(element); };
    return std::visit(
        [&](const auto& v) -> ordered_json {
            using T = std::decay_t<decltype(v)>;
            // The branch is chosen at compile time for each type the value can hold. The last else
            // takes whatever is left, so a new type without a `decimal` member fails to compile
            // until it gets its own branch.
            if constexpr (std::is_same_v<T, std::monostate>)
                return {{"null", nullptr}};
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return {{"int", v}};
            else if constexpr (std::is_same_v<T, double>)
                return {{"double", doubleJson(v)}};
            else if constexpr (std::is_same_v<T, bool>)
                return {{"bool", v}};
            else if constexpr (std::is_same_v<T, std::string>)
                return {{"text", v}};
            else if constexpr (std::is_same_v<T, Value::Bytes>)
                return {{"bytes", listJson(v, plain)}};
            else if constexpr (std::is_same_v<T, Value::IntList>)
                return {{"intList", listJson(v, plain)}};
            else if constexpr (std::is_same_v<T, Value::DoubleList>)
                return {{"doubleList", listJson(v, doubleJson)}};
            else if constexpr (std::is_same_v<T, Value::BoolList>)
                return {{"boolList", listJson(v, [](bool b) { return ordered_json(b); })}};
            else if constexpr (std::is_same_v<T, Value::TextList>)
                return {{"textList", listJson(v, plain)}};
            else if constexpr (std::is_same_v<T, tarnel::ValueList>)
                return {{"list", listJson(v, valueJson)}};
            else if constexpr (std::is_same_v<T, tarnel::ValueMap>)
                return {{"map", listJson(v, [](const auto& entry) {
                             // JSON members can only be named by strings, but a map's keys are
                             // values themselves, so each entry becomes a pair: 1 mapped to "a"
                             // gives [{"int":1},{"text":"a"}].
                             return ordered_json::array({valueJson(entry.first), valueJson(entry.second)});
                         })}};
            else if constexpr (std::is_same_v<T, tarnel::TarnelList>)
                return {{"tarnelList", {{"box", v.boxName()}, {"keys", listJson(v.keys(), keyJson)}}}};
            else if constexpr (std::is_same_v<T, tarnel::DateTime>)
                return {{"dateTime", {{"microseconds", v.microsecondsSinceEpoch}, {"utc", v.isUtc}}}};
            else if constexpr (std::is_same_v<T, tarnel::DateTimeWithoutZone>)
                return {{"dateTimeWithoutZone", {{"microseconds", v.microsecondsSinceEpoch}}}};
            else
                return {{"bigInt", v.decimal}};
        },
        value.storage());
}

void printLine(const ordered_json& line)
{
    // Text that is not valid UTF-8 gets replacement characters. By default dump would throw, and
    // as main prints outside its try block, that would end the whole run.
    std::cout << line.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: tarnel-dump FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "tarnel-dump: cannot open " << argv[1] << '\n';
        return 2;
    }
    // The extra parentheses keep this from being read as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::cerr << "tarnel-dump: cannot read " << argv[1] << '\n';
        return 2;
    }

    tarnel::TypeRegistryImpl registry;
    tarnel::registerBuiltInAdapters(registry);
    tarnel::BinaryReaderImpl reader(bytes, registry);
    // The keys present after the frames decoded so far; a put adds its key and a delete removes
    // it.
    std::unordered_set<Key, tarnel::KeyHash> live;
    std::size_t frames = 0;
    std::size_t superseded = 0;
    bool undecodable = false;
    while (reader.position() < bytes.size()) {
        const std::size_t offset = reader.position();
        // No length means no usable frame at this position. The loop ends there, since without a
        // length the start of the next frame is unknown.
        const auto length = reader.checkFrame();
        if (!length)
            break;
        ++frames;
        // Filled in before decoding, so a frame that fails still prints where it lies beside its
        // error.
        ordered_json line{{"offset", offset}, {"length", *length}};
        try {
            auto frame = reader.readFrame(static_cast<std::int64_t>(offset));
            line["key"] = keyJson(frame->key);
            line["deleted"] = frame->deleted;
            if (!frame->deleted)
                line["value"] = valueJson(frame->value);
            // The same count a box keeps: every frame that meets its key present
            // displaces one.
            const bool wasLive = frame->deleted ? live.erase(frame->key) > 0 : !live.insert(frame->key).second;
            // Put a, put a, delete a, delete b: the second put and the delete of a each count, the
            // delete of b does not, which leaves 2 superseded and 0 live.
            superseded += wasLive ? 1 : 0;
        } catch (const std::exception& error) {
            // A valid checksum around content the store cannot decode: the store
            // refuses to open such a file. Report it and go on with the next frame.
            undecodable = true;
            line["error"] = error.what();
            reader.resetLimit();
            // The failed read may have stopped anywhere inside the frame. A frame of 40 bytes at
            // 100 goes on at 140.
            reader.seek(offset + *length);
        }
        printLine(line);
    }
    // An empty file counts as whole, with 0 frames and a null unusableAt.
    const bool whole = reader.position() == bytes.size();
    printLine({{"summary",
                {{"frames", frames},
                 {"live", live.size()},
                 {"superseded", superseded},
                 {"unusableAt", whole ? ordered_json(nullptr) : ordered_json(reader.position())}}}});
    // Status 1 tells of frames that could not be decoded. A file that stops being usable part of
    // the way shows it in unusableAt, not in the status.
    return undecodable ? 1 : 0;
}
