#pragma once

#include "registry/type_adapter.h"

namespace tarnel {

// A big integer as its decimal text: one byte character count, then the characters.
class BigIntAdapter : public TypeAdapter {
public:
    ValueKind valueKind() const override { return ValueKind::bigInt; }
    Value read(BinaryReaderImpl& reader) const override;
    void write(BinaryWriterImpl& writer, const Value& value) const override;
};

}  // namespace tarnel
