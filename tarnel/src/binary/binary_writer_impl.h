#pragma once

#include "binary/frame.h"
#include "registry/type_registry_impl.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace tarnel {

// Serializes frames and values into one growing buffer (one batch, one file write).
class BinaryWriterImpl {
public:
    static constexpr std::size_t kInitialCapacity = 4096;

    explicit BinaryWriterImpl(const TypeRegistryImpl& registry);

    // Appends one whole frame (length, key, value unless deleted, checksum), sets the
    // frame's length and returns it.
    std::uint32_t writeFrame(Frame& frame);
    // Appends the frame of a put of the value under the key; returns its length.
    std::uint32_t writePutFrame(const Key& key, const Value& value);
    // A type-id byte and the payload.
    void write(const Value& value);
    // Throws TarnelError when the key cannot be encoded.
    void writeKey(const Key& key);

    void writeByte(std::uint8_t byte);
    void writeUint32(std::uint32_t value);
    void writeInt(std::int64_t value);
    void writeDouble(double value);
    void writeBool(bool value);
    // Throws TarnelError for text that is not valid UTF-8.
    void writeString(std::string_view text, bool writeByteCount = true);
    void writeByteList(const Value::Bytes& bytes);
    void writeIntList(const Value::IntList& list);
    void writeDoubleList(const Value::DoubleList& list);
    void writeBoolList(const Value::BoolList& list);
    void writeStringList(const Value::TextList& list);
    void writeList(const ValueList& list);
    void writeMap(const ValueMap& map);
    void writeTarnelList(const TarnelList& list);

    std::span<const std::uint8_t> toBytes() const { return {buffer_.get(), position_}; }
    // Starts over at position 0, keeping the buffer.
    void clear() { position_ = 0; }

private:
    // Room for `count` more bytes; returns where they go and advances the position.
    std::uint8_t* claim(std::size_t count);
    // Copies count bytes to the end.
    void append(const void* bytes, std::size_t count);
    void writeCount(std::size_t count);
    void writeTypedPayload(const Value& value);
    // A frame's length field (filled in by endFrame) and key; returns where it starts.
    std::size_t beginFrame(const Key& key);
    // Fills in the length of the frame begun at `start`, appends its checksum and
    // returns its length.
    std::uint32_t endFrame(std::size_t start);

    const TypeRegistryImpl& registry_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t position_ = 0;
    int depth_ = 0;
};

}  // namespace tarnel
