#pragma once

#include "binary/frame.h"
#include "binary/utf8.h"
#include "registry/type_registry_impl.h"
#include "util/little_endian.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnel {

class ValueDepthScope;

// A key as it lies in the bytes, before a Key object is made of it.
struct KeyView {
    bool isText = false;
    std::uint32_t integer = 0;
    std::string_view text;

    Key toKey() const { return isText ? Key(text) : Key(std::int64_t{integer}); }
};

// Parses frames and values from a byte image. Reads past the read limit throw
// RangeError; undecodable content throws; an unusable frame yields none.
class BinaryReaderImpl {
public:
    BinaryReaderImpl(std::span<const std::uint8_t> bytes, const TypeRegistryImpl& registry);

    // The frame at the read position, or none when no usable frame starts there
    // (too few bytes, a length below 8 or past the end, a checksum mismatch).
    std::optional<Frame> readFrame(std::int64_t offset);
    // The length of the usable frame at the read position, or none; reads nothing.
    std::optional<std::uint32_t> checkFrame() const;

    Value read();
    // Reads the next value into `target`, as read() would; a map read into a map reuses
    // its room. On an error the target holds some value of its own.
    void readInto(Value& target);
    // Checks the next value as read would, with the same errors, without building it.
    void skipValue();
    Key readKey();
    // The key without copying its text; the view points into the byte image.
    KeyView readKeyView();

    std::uint8_t readByte() { return *take(1); }
    std::uint32_t readUint32();
    std::int64_t readInt();
    double readDouble();
    bool readBool();
    // A 4-byte byte count, then that many bytes of UTF-8.
    std::string readString();
    std::string readString(std::size_t byteCount);
    // That many bytes of UTF-8, checked, as they lie in the bytes.
    std::string_view readText(std::size_t byteCount)
    {
        const std::string_view text = takeText(byteCount);
        checkUtf8(text);
        return text;
    }
    Value::Bytes readByteList();
    Value::IntList readIntList();
    Value::DoubleList readDoubleList();
    Value::BoolList readBoolList();
    Value::TextList readStringList();
    ValueList readList();
    ValueMap readMap();
    TarnelList readTarnelList();

    std::size_t position() const { return position_; }
    void seek(std::size_t position) { position_ = position; }
    std::size_t availableBytes() const { return limit_ - position_; }
    void skip(std::size_t count);
    // Reads stop at `limit` until it is restored with resetLimit.
    void setLimit(std::size_t limit) { limit_ = limit; }
    void resetLimit() { limit_ = bytes_.size(); }

private:
    // Replaces the map's entries with the ones read.
    void readMapInto(ValueMap& map);
    // Reads the next value over `target`, as read would: a text, number or flag read
    // over one of its own kind keeps its room, any other value is built anew.
    void readOver(Value& target);
    // Reads the next value over `target` when it is a text, number or flag and the
    // target one of its own kind; false, having read nothing, when not.
    bool readInPlace(Value& target);
    // Reads a scalar of kind T (its type byte, then `readPayload`) over `target` when
    // the target holds a T.
    template <typename T, typename Read> bool readScalarOver(Value& target, Read readPayload);
    // The next `count` bytes; throws RangeError when fewer remain before the limit.
    // Every field read passes here: the check stays inline, the error out of the way.
    const std::uint8_t* take(std::size_t count)
    {
        if (limit_ - position_ < count) [[unlikely]]
            throwRangeError();
        const std::uint8_t* at = bytes_.data() + position_;
        position_ += count;
        return at;
    }
    [[noreturn]] static void throwRangeError();
    std::string_view takeText(std::size_t count) { return {reinterpret_cast<const char*>(take(count)), count}; }
    // A 4-byte count of elements at least `elementSize` bytes each, checked against
    // what remains so that a bad count cannot make us reserve memory for nothing.
    std::size_t readCount(std::size_t elementSize)
    {
        const std::size_t count = loadLittleEndian32(take(4));
        if (elementSize > 0 && count > availableBytes() / elementSize) [[unlikely]]
            throwRangeError();
        return count;
    }
    void skipString() { readText(readCount(1)); }
    // The values of one level of lists and maps, each a type id and a payload.
    void skipElements(std::size_t count);
    // The payload of a value of a kind that is rare in a box: typed lists, box lists,
    // the adapters' kinds.
    void skipPayload(std::uint8_t typeId);
    Value readAdapterValue(std::uint8_t typeId);
    // Lists and maps nested past the limit are undecodable (FormatError).
    static void checkDepth(const ValueDepthScope& scope);

    std::span<const std::uint8_t> bytes_;
    const TypeRegistryImpl& registry_;
    std::size_t position_ = 0;
    std::size_t limit_;
    int depth_ = 0;
};

}  // namespace tarnel
