/*
 * Names a value's type and renders the value as text. Both follow the alternative the variant
 * holds: typeName uses its index, writeText its C++ type. Lists and maps recurse through writeText
 * for their elements, all into one stream whose precision toString sets once at the start.
 */
#include "tarnel/value.h"

#include <cmath>
#include <sstream>

namespace tarnel {

// Every value of a box lives in memory; a larger alternative would grow them all
// (texts and BigInt, 32 bytes, are the largest).
static_assert(sizeof(Value) <= 40);

std::string Value::typeName() const
{
    // Indexed by the variant's alternative, so the names must stay in the order in which the
    // alternatives are declared; a new alternative needs its name at the same position.
    static constexpr const char* kNames[] = {
        "Null",      "int",          "double",       "bool", "String",     "Uint8List", "List<int>",
        "List<double>", "List<bool>", "List<String>", "List<dynamic>", "Map<dynamic, dynamic>", "TarnelList",
        "DateTime",  "DateTimeWithoutTZ", "BigInt",
    };
    return kNames[storage_.index()];
}

namespace {

// Declared ahead because the two functions call each other: an element of a list can itself be a
// list or a map.
void writeText(std::ostringstream& out, const Value& value);

template <typename List> void writeElements(std::ostringstream& out, const List& list)
{
    out << '[';
    bool first = true;
    for (const auto& element : list) {
        if (!first)
            out << ", ";
        first = false;
        // Wrapping the element in a Value lets typed lists and lists of mixed values share this
        // one path.
        writeText(out, Value(element));
    }
    out << ']';
}

void writeText(std::ostringstream& out, const Value& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out << (v ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::string>) {
                out << v;
            } else if constexpr (std::is_same_v<T, double>) {
                out << v;
                // Infinity equals its own truncation, so without the isfinite test it would print
                // as "inf.0".
                if (std::isfinite(v) && v == std::trunc(v))
                    out << ".0";
            } else if constexpr (std::is_same_v<T, ValueMap>) {
                out << '{';
                bool first = true;
                for (const auto& [key, entry] : v) {
                    if (!first)
                        out << ", ";
                    first = false;
                    writeText(out, key);
                    out << ": ";
                    writeText(out, entry);
                }
                out << '}';
            } else if constexpr (std::is_same_v<T, TarnelList>) {
                out << "TarnelList(" << v.boxName() << ", [";
                // Only the box name and the keys are printed; the values they refer to are not
                // looked up.
                for (std::size_t i = 0; i < v.keys().size(); ++i)
                    out << (i ? ", " : "") << v.keys()[i].toString();
                out << "])";
            } else if constexpr (std::is_same_v<T, DateTime>) {
                out << "DateTime(" << v.microsecondsSinceEpoch << (v.isUtc ? " us, UTC)" : " us, local)");
            } else if constexpr (std::is_same_v<T, DateTimeWithoutZone>) {
                out << "DateTimeWithoutTZ(" << v.microsecondsSinceEpoch << " us)";
            } else if constexpr (std::is_same_v<T, BigInt>) {
                out << v.decimal;
            } else if constexpr (std::is_same_v<T, Value::BoolList>) {
                // Rewrapped as boolean values first, so that each flag prints as true or false
                // through the bool branch above.
                ValueList flags;
                for (const bool flag : v)
                    flags.emplace_back(flag);
                writeElements(out, flags);
            } else {
                writeElements(out, v);
            }
        },
        value.storage());
}

}  // namespace

std::string Value::toString() const
{
    std::ostringstream out;
    // Seventeen significant digits tell any two different binary64 values apart, at the price of
    // 0.1 printing as 0.10000000000000001.
    out.precision(17);
    writeText(out, *this);
    return out.str();
}

}  // namespace tarnel
