/*
 * Converts record fields to the box's values and back, with text as QString on one side and UTF-8
 * std::string on the other. Each direction visits the value's variant, and lists and maps recurse
 * through toBoxValue and toBoxMap, or fromBoxValue and fromBoxMap, to any depth. The round trip is
 * not exact: typed number lists come back as general lists, and box types the records have no form
 * for become a ForeignValue that carries only a type name.
 */
#include "services/box_value_conversion.h"

#include <QString>

#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

// Typed lists (bytes, integers, doubles, booleans) are plain lists to the records.
template <typename TypedList>
FieldValue listOf(const TypedList& elements)
{
    using Element = std::iter_value_t<typename TypedList::const_iterator>;
    // Element is the iterator's value type, not its reference, so a container like
    // std::vector<bool>, which hands out proxy objects, still counts as bool. Bool is tested first
    // because it would otherwise fall through to the integer branch and turn true into 1.
    FieldList list;
    list.reserve(elements.size());
    for (Element element : elements) {
        if constexpr (std::is_same_v<Element, bool>)
            list.emplace_back(static_cast<bool>(element));
        else if constexpr (std::is_floating_point_v<Element>)
            list.emplace_back(static_cast<double>(element));
        else
            list.emplace_back(static_cast<std::int64_t>(element));
    }
    return list;
}

// Map keys are the few field names of the records ("a", "b", "enabled", …). Sharing
// one QString per name spares an allocation for every field of every loaded record:
// the import's snapshot alone loads 100,000 loops.
QString fieldName(const std::string& utf8)
{
    // The limit keeps the linear search short and the memory bounded when a box holds arbitrary
    // keys; names after the first 32 are simply converted each time.
    constexpr std::size_t kMaxKnownNames = 32;
    // One list per thread, so the search and the insertion need no lock. The returned QString
    // shares its characters with the stored one until either is changed.
    thread_local std::vector<std::pair<std::string, QString>> known;
    for (const auto& [name, text] : known) {
        if (name == utf8)
            return text;
    }
    QString text = QString::fromStdString(utf8);
    if (known.size() < kMaxKnownNames)
        known.emplace_back(utf8, text);
    return text;
}

// Writes the UTF-8 of text from out on and returns its end: at most three bytes per
// UTF-16 unit (a surrogate pair, two units, takes four). A lone surrogate becomes '?'.
char* writeUtf8(QStringView text, char* out)
{
    // Keeps the low six bits and marks them as a continuation byte. U+00E4 gives the lead byte
    // 0xC0 | 3 = 0xC3 and then 0x80 | 0x24 = 0xA4.
    const auto continuation = [](char32_t bits) { return static_cast<char>(0x80 | (bits & 0x3F)); };
    const char16_t* unit = text.utf16();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        char32_t codePoint = *unit++;
        if (codePoint < 0x80) {
            *out++ = static_cast<char>(codePoint);
            continue;
        }
        // The check against end comes before *unit is read, so a high surrogate in last place
        // drops to the '?' branch. A matched low surrogate is consumed here and not looked at
        // again.
        if (QChar::isHighSurrogate(codePoint) && unit != end && QChar::isLowSurrogate(*unit)) {
            codePoint = QChar::surrogateToUcs4(static_cast<char16_t>(codePoint), *unit++);
        } else if (QChar::isSurrogate(codePoint)) {
            *out++ = '?';
            continue;
        }
        // The branches write everything but the last byte, which the line after them adds for two,
        // three and four byte forms alike. U+20AC takes the middle branch: 0xE2, 0x82, then 0xAC.
        if (codePoint < 0x800) {
            *out++ = static_cast<char>(0xC0 | codePoint >> 6);
        } else if (codePoint < 0x10000) {
            *out++ = static_cast<char>(0xE0 | codePoint >> 12);
            *out++ = continuation(codePoint >> 6);
        } else {
            *out++ = static_cast<char>(0xF0 | codePoint >> 18);
            *out++ = continuation(codePoint >> 12);
            *out++ = continuation(codePoint >> 6);
        }
        *out++ = continuation(codePoint);
    }
    return out;
}

}  // namespace

std::string toUtf8String(QStringView text)
{
    // Converted once into a buffer, then copied into a string of the exact size: a key
    // takes one allocation and no more memory in the box than its text.
    constexpr qsizetype kUnitsOnStack = 128;
    // Three bytes suffice as the bound because a surrogate pair needs four bytes for two units,
    // below the six set aside. 128 units therefore need at most 384 bytes on the stack.
    constexpr std::size_t kMaxBytesPerUnit = 3;
    if (text.size() <= kUnitsOnStack) {
        char buffer[kMaxBytesPerUnit * kUnitsOnStack];
        // The length comes from the end pointer that writeUtf8 returns, not from a terminator, so
        // a NUL character inside the text is kept.
        return std::string(buffer, writeUtf8(text, buffer));
    }
    std::vector<char> buffer(kMaxBytesPerUnit * static_cast<std::size_t>(text.size()));
    return std::string(buffer.data(), writeUtf8(text, buffer.data()));
}

// std::visit needs an overload that accepts each alternative of the variant. A ForeignValue has no
// counterpart in the box and is written as the empty value, just like std::monostate.
tarnel::Value toBoxValue(const FieldValue& value)
{
    struct Converter {
        tarnel::Value operator()(std::monostate) const { return {}; }
        tarnel::Value operator()(bool v) const { return v; }
        tarnel::Value operator()(std::int64_t v) const { return v; }
        tarnel::Value operator()(double v) const { return v; }
        tarnel::Value operator()(const QString& v) const { return toUtf8String(v); }
        tarnel::Value operator()(const QStringList& v) const
        {
            // Kept as a text list rather than a general list, so that fromBoxValue gives a
            // QStringList again.
            tarnel::Value::TextList texts;
            texts.reserve(static_cast<std::size_t>(v.size()));
            for (const QString& text : v)
                texts.push_back(toUtf8String(text));
            return texts;
        }
        tarnel::Value operator()(const FieldList& v) const
        {
            tarnel::ValueList list;
            list.reserve(v.size());
            for (const FieldValue& element : v)
                list.push_back(toBoxValue(element));
            return list;
        }
        tarnel::Value operator()(const FieldMap& v) const { return toBoxMap(v); }
        tarnel::Value operator()(const ForeignValue&) const { return {}; }
    };
    return std::visit(Converter{}, value.storage());
}

// Entries are appended in the order of the source map, without a check for repeated keys.
tarnel::ValueMap toBoxMap(const FieldMap& map)
{
    tarnel::ValueMap converted;
    converted.reserve(map.size());
    for (const auto& [key, element] : map)
        converted.emplace_back(toUtf8String(key), toBoxValue(element));
    return converted;
}

// Byte, integer, double and boolean lists all become a FieldList here; writing that back through
// toBoxValue produces a general ValueList, not the typed list that was read.
FieldValue fromBoxValue(const tarnel::Value& value)
{
    struct Converter {
        FieldValue operator()(std::monostate) const { return {}; }
        FieldValue operator()(std::int64_t v) const { return v; }
        FieldValue operator()(double v) const { return v; }
        FieldValue operator()(bool v) const { return v; }
        FieldValue operator()(const std::string& v) const { return QString::fromStdString(v); }
        FieldValue operator()(const tarnel::Value::Bytes& v) const { return listOf(v); }
        FieldValue operator()(const tarnel::Value::IntList& v) const { return listOf(v); }
        FieldValue operator()(const tarnel::Value::DoubleList& v) const { return listOf(v); }
        FieldValue operator()(const tarnel::Value::BoolList& v) const { return listOf(v); }
        FieldValue operator()(const tarnel::Value::TextList& v) const
        {
            QStringList texts;
            texts.reserve(static_cast<qsizetype>(v.size()));
            for (const std::string& text : v)
                texts.append(QString::fromStdString(text));
            return texts;
        }
        FieldValue operator()(const tarnel::ValueList& v) const
        {
            FieldList list;
            list.reserve(v.size());
            for (const tarnel::Value& element : v)
                list.push_back(fromBoxValue(element));
            return list;
        }
        FieldValue operator()(const tarnel::ValueMap& v) const { return fromBoxMap(v); }
        FieldValue operator()(const tarnel::TarnelList&) const { return ForeignValue{QStringLiteral("TarnelList")}; }
        FieldValue operator()(const tarnel::DateTime&) const { return ForeignValue{QStringLiteral("DateTime")}; }
        FieldValue operator()(const tarnel::DateTimeWithoutZone&) const
        {
            // Carries the same name as the DateTime above, so the records cannot tell the two date
            // types apart.
            return ForeignValue{QStringLiteral("DateTime")};
        }
        FieldValue operator()(const tarnel::BigInt&) const { return ForeignValue{QStringLiteral("BigInt")}; }
    };
    return std::visit(Converter{}, value.storage());
}

FieldMap fromBoxMap(const tarnel::ValueMap& map)
{
    FieldMap fields;
    fields.reserve(map.size());
    for (const auto& [key, element] : map) {
        // Box keys need not be text; an entry with another kind of key is left out, so the result
        // can be smaller than the map.
        if (const auto* text = key.get<std::string>())
            fields.emplace_back(fieldName(*text), fromBoxValue(element));
    }
    return fields;
}

}  // namespace orvanta
