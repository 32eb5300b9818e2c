#include "services/loop_file/loop_file_reader.h"

#include "models/type_error.h"
#include "services/format_error.h"
#include "services/loop_file/loop_file.h"

#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

using Json = nlohmann::ordered_json;

// The description without the library's "[json.exception.parse_error.101] " tag.
QString parserDescription(const Json::exception& error)
{
    const std::string_view text = error.what();
    const std::size_t tagEnd = text.find("] ");
    const std::string_view description = tagEnd == std::string_view::npos ? text : text.substr(tagEnd + 2);
    return QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()));
}

Json parse(const QByteArray& utf8)
{
    try {
        return Json::parse(utf8.cbegin(), utf8.cend());
    } catch (const Json::exception& error) {
        // Syntax errors and numbers beyond the double range alike.
        throw FormatError(parserDescription(error));
    }
}

// The name a type error gives a JSON value's kind.
QString typeName(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("Null");
    case Json::value_t::boolean: return QStringLiteral("bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("int");
    case Json::value_t::number_float: return QStringLiteral("double");
    case Json::value_t::string: return QStringLiteral("String");
    case Json::value_t::array: return QStringLiteral("List<dynamic>");
    default: return QStringLiteral("_Map<String, dynamic>");
    }
}

// The member, or nullptr when it is absent or null. Present with another kind: TypeError.
const Json* member(const Json& object, const char* name, bool (*hasKind)(const Json&), const char* expectedType)
{
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return nullptr;
    if (!hasKind(*found))
        throw TypeError::notASubtype(typeName(*found), QString::fromLatin1(expectedType));
    return &*found;
}

void checkFormat(const Json& root)
{
    if (!root.is_object())
        throw FormatError(QStringLiteral("JSON-Root ist kein Objekt."));
    const auto format = root.find("format");
    const auto version = root.find("version");
    const bool known = format != root.end() && format->is_string() && *format == kLoopFileFormat &&
                       version != root.end() && version->is_number() && version->get<double>() == kLoopFileVersion;
    if (!known)
        throw FormatError(QStringLiteral("Unbekanntes Loop-DB Format."));
}

}  // namespace

LoopFileContent readLoopFile(const QByteArray& utf8)
{
    const Json root = parse(utf8);
    checkFormat(root);
    LoopFileContent content;
    const Json* loops = member(
        root, "loops", [](const Json& v) { return v.is_array(); }, "List<dynamic>?");
    if (loops == nullptr)
        return content;
    content.validLoops.reserve(loops->size());
    for (const Json& element : *loops) {
        if (!element.is_object()) {
            ++content.invalid;
            continue;
        }
        // All four are read before deciding, so a wrong kind anywhere ends the import.
        const Json* trackKey = member(element, "trackKey", [](const Json& v) { return v.is_string(); }, "String?");
        const Json* a = member(element, "a", [](const Json& v) { return v.is_number(); }, "num?");
        const Json* b = member(element, "b", [](const Json& v) { return v.is_number(); }, "num?");
        const Json* enabled = member(element, "enabled", [](const Json& v) { return v.is_boolean(); }, "bool?");
        if (trackKey == nullptr || a == nullptr || b == nullptr || enabled == nullptr) {
            ++content.invalid;
            continue;
        }
        content.validLoops.push_back({QString::fromStdString(trackKey->get_ref<const std::string&>()),
                                      TrackLoop(a->get<double>(), b->get<double>(), enabled->get<bool>())});
    }
    return content;
}

}  // namespace orvanta
