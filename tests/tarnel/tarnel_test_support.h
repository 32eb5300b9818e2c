#pragma once

#include "adapters/built_in_adapters.h"
#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "crypto/crc32.h"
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

// Recomputes the checksum of the frame at `offset` after its content was changed, so
// that it is usable again and only its content is wrong.
inline void resealFrame(Bytes& bytes, std::size_t offset = 0)
{
    const std::uint32_t length = std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
                                 std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
    const std::uint32_t crc = Crc32::compute(bytes.data(), offset, length - 4);
    for (int i = 0; i < 4; ++i)
        bytes[offset + length - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// A frame with a valid checksum around the given key-and-value bytes.
inline Bytes frameAround(const Bytes& keyAndValue)
{
    Bytes bytes{0, 0, 0, 0};
    bytes.insert(bytes.end(), keyAndValue.begin(), keyAndValue.end());
    bytes.insert(bytes.end(), 4, 0);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    resealFrame(bytes);
    return bytes;
}

// The frames' bytes one after another, as a box file holds them.
inline Bytes concat(std::initializer_list<Bytes> frames)
{
    Bytes file;
    for (const Bytes& frame : frames)
        file.insert(file.end(), frame.begin(), frame.end());
    return file;
}

inline std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace tarnel::test
