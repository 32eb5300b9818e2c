/*
 * Serializes keys, values and whole frames into one growing buffer, in the little-endian layout
 * that BinaryReaderImpl parses. A frame goes through beginFrame, an optional payload and endFrame,
 * which fills in the length and appends the checksum. Values go through write, which puts a type
 * id before the payload and is entered again for the elements of lists and maps and by adapters
 * that write nested values. All of them share the write position, which only claim advances here,
 * so bytes land in call order. A call that throws does not take back what was written before it.
 */
#include "binary/binary_writer_impl.h"

#include "binary/type_ids.h"
#include "binary/utf8.h"
#include "binary/value_depth.h"
#include "crypto/crc32.h"
#include "tarnel/tarnel_error.h"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace tarnel {

namespace {

// Stores the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void storeLittleEndian32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

void storeLittleEndian64(std::uint8_t* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Latin-1 bytes of a UTF-8 name, or nothing when a character is above U+00FF.
std::optional<std::string> toLatin1(std::string_view utf8)
{
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // ASCII is the same single byte in both encodings. U+0080 to U+00FF take two bytes in
        // UTF-8, led by C2 or C3; any other lead byte, or one with nothing behind it, ends the
        // conversion.
        if (byte < 0x80) {
            latin1 += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            // The lead byte's low two bits become the top two of the character: C3 A9 gives 0xC0 |
            // 0x29 = 0xE9. The increment steps over the second byte.
            latin1 += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return latin1;
}

}  // namespace

BinaryWriterImpl::BinaryWriterImpl(const TypeRegistryImpl& registry)
    : registry_(registry), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kInitialCapacity)),
      capacity_(kInitialCapacity)
{
}

// Returns room for `count` bytes, uninitialized, which the caller must fill. The pointer holds
// only until the next claim, since growing moves the buffer.
std::uint8_t* BinaryWriterImpl::claim(std::size_t count)
{
    if (capacity_ - position_ < count) {
        // Doubling what is needed keeps regrowth rare: at position 100 with a capacity of 128,
        // claiming 30 bytes gives bit_ceil(260) = 512.
        const std::size_t capacity = std::bit_ceil(2 * (position_ + count));
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        std::memcpy(grown.get(), buffer_.get(), position_);
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }
    std::uint8_t* at = buffer_.get() + position_;
    position_ += count;
    return at;
}

// Bytes already encoded win over both the deleted flag and the value. A deleted frame gets no
// payload at all, which is how readFrame recognizes a deletion.
std::uint32_t BinaryWriterImpl::writeFrame(Frame& frame)
{
    const std::size_t start = beginFrame(frame.key);
    if (!frame.encoded.empty())
        append(frame.encoded.data(), frame.encoded.size());
    else if (!frame.deleted)
        write(frame.value);
    frame.length = endFrame(start);
    return frame.length;
}

// The value is written even when it is null: its type id keeps the frame from reading as a
// deletion.
std::uint32_t BinaryWriterImpl::writePutFrame(const Key& key, const Value& value)
{
    const std::size_t start = beginFrame(key);
    write(value);
    return endFrame(start);
}

// Leaves four bytes for the length, unknown until the payload is written. The start is an index,
// not a pointer, because the buffer may move before endFrame uses it.
std::size_t BinaryWriterImpl::beginFrame(const Key& key)
{
    const std::size_t start = position_;
    claim(4);
    writeKey(key);
    return start;
}

std::uint32_t BinaryWriterImpl::endFrame(std::size_t start)
{
    // The length counts itself and the checksum still to come: a deleted frame with an integer key
    // has 4 + 1 + 4 + 4 = 13 bytes.
    const std::size_t length = position_ - start + 4;
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw TarnelError("Cannot write a frame of more than 4294967295 bytes.");
    // The length must be in place before the checksum is computed, as the checksum covers it too.
    storeLittleEndian32(buffer_.get() + start, static_cast<std::uint32_t>(length));
    const std::uint32_t checksum = Crc32::compute(buffer_.get(), start, length - 4);
    writeUint32(checksum);
    return static_cast<std::uint32_t>(length);
}

void BinaryWriterImpl::writeKey(const Key& key)
{
    // Checked before any byte of the key is written, because the casts below narrow the text size
    // to 8 bits and the integer to 32.
    key.checkEncodable();
    if (key.isText()) {
        const std::string_view text = key.asText();
        writeByte(kTextKeyType);
        writeByte(static_cast<std::uint8_t>(text.size()));
        append(text.data(), text.size());
    } else {
        writeByte(kIntKeyType);
        writeUint32(static_cast<std::uint32_t>(key.asInt()));
    }
}

void BinaryWriterImpl::append(const void* bytes, std::size_t count)
{
    // An empty vector's data() may be null, which memcpy must not be given even for no bytes.
    if (count > 0)
        std::memcpy(claim(count), bytes, count);
}

void BinaryWriterImpl::writeByte(std::uint8_t byte) { *claim(1) = byte; }

void BinaryWriterImpl::writeUint32(std::uint32_t value) { storeLittleEndian32(claim(4), value); }

// Integers are stored as doubles, so they are exact up to 2^53 in magnitude; 9007199254740993 is
// stored as 9007199254740992.
void BinaryWriterImpl::writeInt(std::int64_t value) { writeDouble(static_cast<double>(value)); }

void BinaryWriterImpl::writeDouble(double value) { storeLittleEndian64(claim(8), std::bit_cast<std::uint64_t>(value)); }

void BinaryWriterImpl::writeBool(bool value) { writeByte(value ? 1 : 0); }

void BinaryWriterImpl::writeCount(std::size_t count)
{
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw TarnelError("Cannot write more than 4294967295 elements or bytes in one value.");
    writeUint32(static_cast<std::uint32_t>(count));
}

// Without the byte count, a reader has to know the size from elsewhere and pass it to readString.
void BinaryWriterImpl::writeString(std::string_view text, bool writeByteCount)
{
    if (!isValidUtf8(text))
        throw TarnelError("Cannot write text that is not valid UTF-8.");
    if (writeByteCount)
        writeCount(text.size());
    append(text.data(), text.size());
}

void BinaryWriterImpl::writeByteList(const Value::Bytes& bytes)
{
    writeCount(bytes.size());
    append(bytes.data(), bytes.size());
}

// Elements of typed lists carry no type id: three integers take 4 + 3 * 8 = 28 bytes here, but 31
// through writeList.
void BinaryWriterImpl::writeIntList(const Value::IntList& list)
{
    writeCount(list.size());
    for (std::int64_t element : list)
        writeInt(element);
}

void BinaryWriterImpl::writeDoubleList(const Value::DoubleList& list)
{
    writeCount(list.size());
    for (double element : list)
        writeDouble(element);
}

void BinaryWriterImpl::writeBoolList(const Value::BoolList& list)
{
    writeCount(list.size());
    for (bool element : list)
        writeBool(element);
}

void BinaryWriterImpl::writeStringList(const Value::TextList& list)
{
    writeCount(list.size());
    for (const std::string& element : list)
        writeString(element);
}

void BinaryWriterImpl::writeList(const ValueList& list)
{
    writeCount(list.size());
    for (const Value& element : list)
        write(element);
}

void BinaryWriterImpl::writeMap(const ValueMap& map)
{
    // Counts entries, not values: a count of 3 is followed by six values, each key before its
    // value.
    writeCount(map.size());
    for (const auto& [key, value] : map) {
        write(key);
        write(value);
    }
}

void BinaryWriterImpl::writeTarnelList(const TarnelList& list)
{
    // The limit and the stored size count Latin-1 bytes, one per character, not the UTF-8 bytes of
    // the box name.
    const auto name = toLatin1(list.boxName());
    if (!name || name->size() > 255)
        throw TarnelError("Cannot write a TarnelList whose box name is not up to 255 characters of Latin-1.");
    writeCount(list.keys().size());
    writeByte(static_cast<std::uint8_t>(name->size()));
    append(name->data(), name->size());
    for (const Key& key : list.keys())
        writeKey(key);
}

void BinaryWriterImpl::write(const Value& value)
{
    const ValueDepthScope scope(depth_);
    if (scope.tooDeep())
        throw TarnelError("Cannot write values nested deeper than " + std::to_string(kMaxValueDepth) + " levels.");
    // Relies on the order of ValueKind: kinds up to tarnelList are written here, later ones by an
    // adapter.
    if (value.kind() <= ValueKind::tarnelList) {
        writeByte(static_cast<std::uint8_t>(builtInTypeId(value)));
        writeTypedPayload(value);
        return;
    }
    // Looked up before the type id is written, so an unknown type adds no byte of its own.
    const ResolvedAdapter* resolved = registry_.findAdapterForValue(value);
    if (resolved == nullptr)
        throw TarnelError("Cannot write, unknown type: " + value.typeName() + ". Did you forget to register an adapter?");
    writeByte(resolved->typeId);
    resolved->adapter->write(*this, value);
}

void BinaryWriterImpl::writeTypedPayload(const Value& value)
{
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // A null matches no branch and writes nothing: its type id is the whole value.
            if constexpr (std::is_same_v<T, std::int64_t>)
                writeInt(v);
            else if constexpr (std::is_same_v<T, double>)
                writeDouble(v);
            else if constexpr (std::is_same_v<T, bool>)
                writeBool(v);
            else if constexpr (std::is_same_v<T, std::string>)
                writeString(v);
            else if constexpr (std::is_same_v<T, Value::Bytes>)
                writeByteList(v);
            else if constexpr (std::is_same_v<T, Value::IntList>)
                writeIntList(v);
            else if constexpr (std::is_same_v<T, Value::DoubleList>)
                writeDoubleList(v);
            else if constexpr (std::is_same_v<T, Value::BoolList>)
                writeBoolList(v);
            else if constexpr (std::is_same_v<T, Value::TextList>)
                writeStringList(v);
            else if constexpr (std::is_same_v<T, ValueList>)
                writeList(v);
            else if constexpr (std::is_same_v<T, ValueMap>)
                writeMap(v);
            else if constexpr (std::is_same_v<T, TarnelList>)
                writeTarnelList(v);
        },
        value.storage());
}

}  // namespace tarnel
