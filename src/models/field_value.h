#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace orvanta {

class FieldValue;

// A map form keeps its entries in the order they were added: that order reaches
// the box file byte for byte.
using FieldMap = std::vector<std::pair<QString, FieldValue>>;
using FieldList = std::vector<FieldValue>;

// A value kind the records do not understand (bytes, dates, ... written by other
// software); kept only so that a type error can name it.
struct ForeignValue {
    QString typeName;
    friend bool operator==(const ForeignValue&, const ForeignValue&) = default;
};

// The dynamic value of a record's map form. A text list is kept apart from a list
// of any values because the box file distinguishes the two.
class FieldValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, QString,
                                 QStringList, FieldList, FieldMap, ForeignValue>;

    FieldValue() = default;
    FieldValue(std::nullptr_t) {}
    FieldValue(bool v) : storage_(v) {}
    FieldValue(int v) : storage_(std::int64_t{v}) {}
    FieldValue(std::int64_t v) : storage_(v) {}
    FieldValue(double v) : storage_(v) {}
    FieldValue(const char* v) : storage_(QString::fromUtf8(v)) {}
    FieldValue(QString v) : storage_(std::move(v)) {}
    FieldValue(QStringList v) : storage_(std::move(v)) {}
    FieldValue(FieldList v) : storage_(std::move(v)) {}
    FieldValue(FieldMap v) : storage_(std::move(v)) {}
    FieldValue(ForeignValue v) : storage_(std::move(v)) {}

    const Storage& storage() const { return storage_; }

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isNumber() const { return is<std::int64_t>() || is<double>(); }
    template <typename T> bool is() const { return std::holds_alternative<T>(storage_); }
    template <typename T> const T* get() const { return std::get_if<T>(&storage_); }

    // The number as a double; only valid when isNumber().
    double toDouble() const;

    // The name of the value's kind in type errors ("String", "int", "List<dynamic>", ...).
    QString typeName() const;

    friend bool operator==(const FieldValue&, const FieldValue&) = default;

private:
    Storage storage_;
};

// Looks a text key up in a map form; absent keys give nullptr.
const FieldValue* findField(const FieldMap& map, const QString& key);

}  // namespace orvanta
