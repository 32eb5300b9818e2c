#pragma once

#include "registry/type_adapter.h"

namespace tarnel {

// A date-time without zone: whole milliseconds as binary64.
class DateTimeAdapter : public TypeAdapter {
public:
    ValueKind valueKind() const override { return ValueKind::dateTimeWithoutZone; }
    Value read(BinaryReaderImpl& reader) const override;
    void write(BinaryWriterImpl& writer, const Value& value) const override;
};

}  // namespace tarnel
