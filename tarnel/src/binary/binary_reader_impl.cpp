#include "binary/binary_reader_impl.h"

#include "binary/numbers.h"
#include "binary/type_ids.h"
#include "binary/value_depth.h"
#include "crypto/crc32.h"
#include "tarnel/decode_errors.h"
#include "tarnel/tarnel_error.h"
#include "util/little_endian.h"

#include <bit>
#include <functional>
#include <unordered_map>
#include <variant>

namespace tarnel {

namespace {

// One byte per character, as the box name of a TarnelList is stored.
std::string latin1ToUtf8(std::string_view latin1)
{
    std::string utf8;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// Where each key of a map being read stands, so that a key stored twice keeps its
// first place and takes its later value, as putting the entries into a map would. A
// small map is searched entry by entry; a large one through a hash of its keys.
class MapKeys {
public:
    // The place of the entry with this key among the map's first `size`, or none.
    std::optional<std::size_t> find(const ValueMap& map, std::size_t size, const Value& key) const
    {
        if (positions_.empty()) {
            // Keys are texts nearly always: those compare without a visit of both values.
            if (const std::string* text = key.get<std::string>()) {
                for (std::size_t i = 0; i < size; ++i) {
                    const std::string* other = map[i].first.get<std::string>();
                    if (other != nullptr && *other == *text)
                        return i;
                }
                return std::nullopt;
            }
            for (std::size_t i = 0; i < size; ++i) {
                if (map[i].first == key)
                    return i;
            }
            return std::nullopt;
        }
        const auto [first, last] = positions_.equal_range(hashOf(key));
        for (auto at = first; at != last; ++at) {
            if (map[at->second].first == key)
                return at->second;
        }
        return std::nullopt;
    }

    // Takes note of the entry just added as the map's `size`-th.
    void noteAdded(const ValueMap& map, std::size_t size)
    {
        if (size <= kSearchedEntries)
            return;
        for (std::size_t i = positions_.empty() ? 0 : size - 1; i < size; ++i)
            positions_.emplace(hashOf(map[i].first), i);
    }

private:
    static constexpr std::size_t kSearchedEntries = 16;

    // Equal keys hash alike; lists and maps as keys only by their kind and size.
    static std::size_t hashOf(const Value& key)
    {
        const auto kind = static_cast<std::size_t>(key.kind());
        return std::visit(
            [kind](const auto& v) -> std::size_t {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    return kind;
                else if constexpr (std::is_same_v<T, double>)
                    return v == 0 ? kind : std::hash<double>()(v) ^ kind;  // 0.0 == -0.0
                else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, bool> ||
                                   std::is_same_v<T, std::string>)
                    return std::hash<T>()(v) ^ kind;
                else if constexpr (std::is_same_v<T, BigInt>)
                    return std::hash<std::string>()(v.decimal) ^ kind;
                else if constexpr (std::is_same_v<T, DateTime> || std::is_same_v<T, DateTimeWithoutZone>)
                    return std::hash<std::int64_t>()(v.microsecondsSinceEpoch) ^ kind;
                else if constexpr (std::is_same_v<T, TarnelList>)
                    return v.keys().size() * 31 + kind;
                else
                    return v.size() * 31 + kind;
            },
            key.storage());
    }

    std::unordered_multimap<std::size_t, std::size_t> positions_;
};

}  // namespace

BinaryReaderImpl::BinaryReaderImpl(std::span<const std::uint8_t> bytes, const TypeRegistryImpl& registry)
    : bytes_(bytes), registry_(registry), limit_(bytes.size())
{
}

void BinaryReaderImpl::throwRangeError() { throw RangeError(); }

void BinaryReaderImpl::skip(std::size_t count) { take(count); }

std::optional<std::uint32_t> BinaryReaderImpl::checkFrame() const
{
    const std::size_t remaining = bytes_.size() - position_;
    if (remaining < 4)
        return std::nullopt;
    const std::uint8_t* start = bytes_.data() + position_;
    const std::uint32_t length = loadLittleEndian32(start);
    if (length < 8 || remaining - 4 < length - 4)
        return std::nullopt;
    if (loadLittleEndian32(start + length - 4) != Crc32::compute(start, 0, length - 4))
        return std::nullopt;
    return length;
}

std::optional<Frame> BinaryReaderImpl::readFrame(std::int64_t offset)
{
    const auto length = checkFrame();
    if (!length)
        return std::nullopt;
    const std::size_t start = position_;
    const std::size_t valueEnd = start + *length - 4;
    position_ += 4;
    setLimit(valueEnd);
    Frame frame{readKey()};
    if (availableBytes() == 0)
        frame.deleted = true;
    else
        frame.value = read();
    frame.length = *length;
    frame.offset = offset;
    resetLimit();
    position_ = valueEnd + 4;
    return frame;
}

KeyView BinaryReaderImpl::readKeyView()
{
    switch (readByte()) {
    case kIntKeyType:
        return KeyView{false, readUint32(), {}};
    case kTextKeyType: {
        const std::size_t count = readByte();
        return KeyView{true, 0, readText(count)};
    }
    default:
        throw TarnelError("Unsupported key type. Frame might be corrupted.");
    }
}

Key BinaryReaderImpl::readKey() { return readKeyView().toKey(); }

std::uint32_t BinaryReaderImpl::readUint32() { return loadLittleEndian32(take(4)); }

std::int64_t BinaryReaderImpl::readInt() { return truncateToInt64(readDouble()); }

double BinaryReaderImpl::readDouble() { return std::bit_cast<double>(loadLittleEndian64(take(8))); }

bool BinaryReaderImpl::readBool() { return readByte() != 0; }

std::string BinaryReaderImpl::readString() { return readString(readCount(1)); }

std::string BinaryReaderImpl::readString(std::size_t byteCount) { return std::string(readText(byteCount)); }

Value::Bytes BinaryReaderImpl::readByteList()
{
    const std::size_t count = readCount(1);
    const std::uint8_t* bytes = take(count);
    return Value::Bytes(bytes, bytes + count);
}

Value::IntList BinaryReaderImpl::readIntList()
{
    Value::IntList list(readCount(8));
    for (auto& element : list)
        element = readInt();
    return list;
}

Value::DoubleList BinaryReaderImpl::readDoubleList()
{
    Value::DoubleList list(readCount(8));
    for (auto& element : list)
        element = readDouble();
    return list;
}

Value::BoolList BinaryReaderImpl::readBoolList()
{
    const std::size_t count = readCount(1);
    Value::BoolList list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(readBool());
    return list;
}

Value::TextList BinaryReaderImpl::readStringList()
{
    Value::TextList list(readCount(4));
    for (auto& element : list)
        element = readString();
    return list;
}

ValueList BinaryReaderImpl::readList()
{
    const std::size_t count = readCount(1);
    ValueList list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(read());
    return list;
}

ValueMap BinaryReaderImpl::readMap()
{
    ValueMap map;
    readMapInto(map);
    return map;
}

// A walk over a box decodes every value into one: the map of the last value keeps its
// room for the next one, instead of an allocation and a release per value.
void BinaryReaderImpl::readInto(Value& target)
{
    ValueMap* map = target.get<ValueMap>();
    if (map == nullptr || availableBytes() == 0 || bytes_[position_] != static_cast<std::uint8_t>(TypeId::map)) {
        target = read();
        return;
    }
    const ValueDepthScope scope(depth_);
    checkDepth(scope);
    readByte();
    readMapInto(*map);
}

// The entries the map holds already are read over one by one: their texts and
// numbers keep their room, and nothing is built, moved and destroyed per entry.
void BinaryReaderImpl::readMapInto(ValueMap& map)
{
    const std::size_t count = readCount(2);
    map.reserve(count);
    std::size_t size = 0;  // entries read; those behind them are room to read over
    MapKeys keys;
    for (std::size_t i = 0; i < count; ++i) {
        if (size == map.size())
            map.emplace_back();
        auto& [key, value] = map[size];
        readOver(key);
        readOver(value);
        if (const auto earlier = keys.find(map, size, key)) {
            map[*earlier].second = std::move(value);
        } else {
            ++size;
            keys.noteAdded(map, size);
        }
    }
    map.resize(size);
}

void BinaryReaderImpl::readOver(Value& target)
{
    if (!readInPlace(target))
        target = read();
}

bool BinaryReaderImpl::readInPlace(Value& target)
{
    if (availableBytes() == 0)
        return false;
    switch (static_cast<TypeId>(bytes_[position_])) {
    case TypeId::floating: return readScalarOver<double>(target, [this] { return readDouble(); });
    case TypeId::integer: return readScalarOver<std::int64_t>(target, [this] { return readInt(); });
    case TypeId::boolean: return readScalarOver<bool>(target, [this] { return readBool(); });
    case TypeId::text: return readScalarOver<std::string>(target, [this] { return readText(readCount(1)); });
    default: return false;
    }
}

TarnelList BinaryReaderImpl::readTarnelList()
{
    const std::size_t count = readCount(2);
    const std::size_t nameLength = readByte();
    std::string name = latin1ToUtf8(takeText(nameLength));
    std::vector<Key> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back(readKey());
    return TarnelList(std::move(name), std::move(keys));
}

namespace {

[[noreturn]] void throwTooDeep()
{
    throw FormatError("Values nested deeper than " + std::to_string(kMaxValueDepth) + " levels.");
}

}  // namespace

// Every value read passes here: the check stays inline, the error out of the way.
inline void BinaryReaderImpl::checkDepth(const ValueDepthScope& scope)
{
    if (scope.tooDeep()) [[unlikely]]
        throwTooDeep();
}

Value BinaryReaderImpl::read()
{
    const ValueDepthScope scope(depth_);
    checkDepth(scope);
    const std::uint8_t typeId = readByte();
    switch (static_cast<TypeId>(typeId)) {
    case TypeId::null:
        return Value();
    case TypeId::integer:
        return Value(readInt());
    case TypeId::floating:
        return Value(readDouble());
    case TypeId::boolean:
        return Value(readBool());
    case TypeId::text:
        return Value(readText(readCount(1)));
    case TypeId::byteList:
        return Value(readByteList());
    case TypeId::intList:
        return Value(readIntList());
    case TypeId::doubleList:
        return Value(readDoubleList());
    case TypeId::boolList:
        return Value(readBoolList());
    case TypeId::textList:
        return Value(readStringList());
    case TypeId::list:
        return Value(readList());
    case TypeId::map:
        return Value(readMap());
    case TypeId::tarnelList:
        return Value(readTarnelList());
    }
    return readAdapterValue(typeId);
}

void BinaryReaderImpl::skipValue()
{
    skipElements(1);
}

// One depth check for all the elements of a level, where read checks each element:
// the first element of a level too deep would fail before any of its bytes is read,
// which is where this fails too. The kinds that fill most values are skipped here,
// the rarer ones by a call.
void BinaryReaderImpl::skipElements(std::size_t count)
{
    if (count == 0)
        return;
    const ValueDepthScope scope(depth_);
    checkDepth(scope);
    for (; count > 0; --count) {
        const std::uint8_t typeId = readByte();
        switch (static_cast<TypeId>(typeId)) {
        case TypeId::null:
            break;
        case TypeId::integer:
        case TypeId::floating:
            take(8);
            break;
        case TypeId::boolean:
            take(1);
            break;
        case TypeId::text:
            skipString();
            break;
        case TypeId::list:
            skipElements(readCount(1));
            break;
        case TypeId::map:
            // A count of at most half the bytes left: twice it cannot overflow.
            skipElements(2 * readCount(2));
            break;
        default:
            skipPayload(typeId);
        }
    }
}

void BinaryReaderImpl::skipPayload(std::uint8_t typeId)
{
    switch (static_cast<TypeId>(typeId)) {
    case TypeId::byteList:
    case TypeId::boolList:
        take(readCount(1));
        return;
    case TypeId::intList:
    case TypeId::doubleList:
        take(8 * readCount(8));
        return;
    case TypeId::textList:
        for (std::size_t i = readCount(4); i > 0; --i)
            skipString();
        return;
    case TypeId::tarnelList: {
        const std::size_t count = readCount(2);
        take(readByte());
        for (std::size_t i = 0; i < count; ++i)
            readKeyView();
        return;
    }
    default:
        readAdapterValue(typeId);
    }
}

Value BinaryReaderImpl::readAdapterValue(std::uint8_t typeId)
{
    const TypeAdapter* adapter = registry_.findAdapterForTypeId(typeId);
    if (adapter == nullptr)
        throw TarnelError("Cannot read, unknown typeId: " + std::to_string(typeId) +
                          ". Did you forget to register an adapter?");
    return adapter->read(*this);
}

template <typename T, typename Read> bool BinaryReaderImpl::readScalarOver(Value& target, Read readPayload)
{
    T* scalar = target.get<T>();
    if (scalar == nullptr)
        return false;
    const ValueDepthScope scope(depth_);
    checkDepth(scope);
    readByte();
    *scalar = readPayload();
    return true;
}

}  // namespace tarnel
