/*
 * Reads the dynamic values of record map forms: widens numbers to double, names the kind held for
 * type errors, and looks fields up by key.
 */
#include "models/field_value.h"

namespace orvanta {

double FieldValue::toDouble() const
{
    if (const auto* i = get<std::int64_t>())
        return static_cast<double>(*i);
    // Any kind other than an integer or a double makes std::get throw std::bad_variant_access, so
    // callers check isNumber() first.
    return std::get<double>(storage_);
}

QString FieldValue::typeName() const
{
    struct Namer {
        QString operator()(std::monostate) const { return QStringLiteral("Null"); }
        QString operator()(bool) const { return QStringLiteral("bool"); }
        QString operator()(std::int64_t) const { return QStringLiteral("int"); }
        QString operator()(double) const { return QStringLiteral("double"); }
        QString operator()(const QString&) const { return QStringLiteral("String"); }
        QString operator()(const QStringList&) const { return QStringLiteral("List<String>"); }
        QString operator()(const FieldList&) const { return QStringLiteral("List<dynamic>"); }
        QString operator()(const FieldMap&) const { return QStringLiteral("Map<dynamic, dynamic>"); }
        QString operator()(const ForeignValue& v) const { return v.typeName; }
    };
    return std::visit(Namer{}, storage_);
}

const FieldValue* findField(const FieldMap& map, const QString& key)
{
    // A linear scan in insertion order: of duplicate keys the first wins. The pointer refers into
    // the map and is good only until the vector changes.
    for (const auto& [k, v] : map) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

}  // namespace orvanta
