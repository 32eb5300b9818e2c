#pragma once

#include "binary/binary_writer_impl.h"
#include "tarnel_test_support.h"

#include <cstdint>
#include <vector>

namespace tarnel::fuzz {

using test::builtInRegistry;

// The value's bytes as the writer makes them: equal bytes mean equal values, NaN payloads included.
inline std::vector<std::uint8_t> encoded(const Value& value)
{
    BinaryWriterImpl writer(builtInRegistry());
    writer.write(value);
    const auto bytes = writer.toBytes();
    return {bytes.begin(), bytes.end()};
}

}  // namespace tarnel::fuzz
