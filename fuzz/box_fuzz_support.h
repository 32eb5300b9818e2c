#pragma once

#include "adapters/built_in_adapters.h"
#include "binary/binary_writer_impl.h"
#include "registry/type_registry_impl.h"

#include <cstdint>
#include <vector>

namespace tarnel::fuzz {

// The registry the engine has: the three built-in adapters.
inline const TypeRegistryImpl& builtInRegistry()
{
    static const TypeRegistryImpl registry = [] {
        TypeRegistryImpl r;
        registerBuiltInAdapters(r);
        return r;
    }();
    return registry;
}

// The value's bytes as the writer makes them: equal bytes mean equal values, NaN payloads included.
inline std::vector<std::uint8_t> encoded(const Value& value)
{
    BinaryWriterImpl writer(builtInRegistry());
    writer.write(value);
    const auto bytes = writer.toBytes();
    return {bytes.begin(), bytes.end()};
}

}  // namespace tarnel::fuzz
