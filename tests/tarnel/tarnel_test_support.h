#pragma once

#include "adapters/built_in_adapters.h"
#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "registry/type_registry_impl.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarnel::test {

using Bytes = std::vector<std::uint8_t>;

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

// The bytes of frames as the frame writer makes them.
inline Bytes encode(std::vector<Frame> frames)
{
    BinaryWriterImpl writer(builtInRegistry());
    for (Frame& frame : frames)
        writer.writeFrame(frame);
    const auto bytes = writer.toBytes();
    return Bytes(bytes.begin(), bytes.end());
}

inline std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace tarnel::test
