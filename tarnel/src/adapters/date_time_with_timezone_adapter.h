#pragma once

#include "registry/type_adapter.h"

namespace tarnel {

// A date-time with its zone flag: whole milliseconds as binary64, then 1 for UTC or 0.
class DateTimeWithTimezoneAdapter : public TypeAdapter {
public:
    ValueKind valueKind() const override { return ValueKind::dateTime; }
    Value read(BinaryReaderImpl& reader) const override;
    void write(BinaryWriterImpl& writer, const Value& value) const override;
};

}  // namespace tarnel
