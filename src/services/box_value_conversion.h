#pragma once

#include "models/field_value.h"

#include <tarnel/value.h>

#include <QStringView>

#include <string>

namespace orvanta {

// UTF-8 for the box store, byte for byte what QString::toStdString() gives (a lone
// surrogate becomes "?"), without a QByteArray in between: every put converts a key
// and the names of its fields.
std::string toUtf8String(QStringView text);

// The records' map forms and the box store's values meet here and nowhere else.
tarnel::Value toBoxValue(const FieldValue& value);
tarnel::ValueMap toBoxMap(const FieldMap& map);

// Map keys that are not texts are dropped (no record looks them up); kinds the
// records have no use for come back as ForeignValue so type errors can name them.
FieldValue fromBoxValue(const tarnel::Value& value);
FieldMap fromBoxMap(const tarnel::ValueMap& map);

}  // namespace orvanta
