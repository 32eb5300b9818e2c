#pragma once

#include "tarnel/value.h"

#include <cstdint>
#include <memory>

namespace tarnel {

class BinaryReaderImpl;
class BinaryWriterImpl;

// Reads and writes the payload of one value kind beyond the built-in type ids.
class TypeAdapter {
public:
    virtual ~TypeAdapter() = default;
    // The kind of value this adapter writes.
    virtual ValueKind valueKind() const = 0;
    virtual Value read(BinaryReaderImpl& reader) const = 0;
    virtual void write(BinaryWriterImpl& writer, const Value& value) const = 0;
};

struct ResolvedAdapter {
    std::unique_ptr<TypeAdapter> adapter;
    std::uint8_t typeId;
};

}  // namespace tarnel
