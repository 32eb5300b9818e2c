/*
 * Pins the bytes of box frames and values by encoding known inputs and decoding hand-written ones.
 * Whole frames go through encode and readOne, which brings in the length field and the checksum;
 * payloadOf and direct use of the reader test a single value without them. Bad input falls into
 * two groups: a frame that is cut or fails its checksum reads as none, while one with a good
 * checksum and undecodable contents throws. The writer is held to the reader's limits, so that
 * what it accepts can be read back.
 */
#include "adapters/big_int_adapter.h"
#include "adapters/date_time_with_timezone_adapter.h"
#include "binary/binary_reader_impl.h"
#include "binary/binary_writer_impl.h"
#include "crypto/crc32.h"
#include "tarnel/decode_errors.h"
#include "tarnel/tarnel_error.h"
#include "tarnel_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace tarnel::test {
namespace {

// Reads only the frame at offset 0. An empty result means an unusable frame; decode errors pass
// through to the caller.
std::optional<Frame> readOne(const Bytes& bytes)
{
    BinaryReaderImpl reader(bytes, builtInRegistry());
    return reader.readFrame(0);
}

// The bytes of a value alone, beginning with its type id: no key, length or checksum. They are
// copied out because the writer ends with this function.
Bytes payloadOf(const Value& value)
{
    BinaryWriterImpl writer(builtInRegistry());
    writer.write(value);
    return Bytes(writer.toBytes().begin(), writer.toBytes().end());
}

TEST(BoxFileFormat, VolumeFrameMatchesTheDocumentedBytes)
{
    // The little-endian length 0x19 counts the whole frame: 4 length bytes, key type 1, key size
    // 6, the 6 characters, type id 2, the 8 bytes of the double and 4 checksum bytes make 25. 0.5
    // is 0x3FE0000000000000, stored lowest byte first.
    const Bytes expected{0x19, 0x00, 0x00, 0x00, 0x01, 0x06, 'v',  'o',  'l',  'u',  'm',  'e', 0x02,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0xb4, 0xbd, 0xd0, 0xd8};
    Frame frame = Frame::put("volume", 0.5);
    EXPECT_EQ(encode({frame}), expected);

    const auto read = readOne(expected);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->key, Key("volume"));
    EXPECT_EQ(read->value, Value(0.5));
    EXPECT_FALSE(read->deleted);
    EXPECT_EQ(read->length, 25u);
    EXPECT_EQ(read->offset, 0);
}

TEST(BoxFileFormat, DeletionFrameMatchesTheDocumentedBytes)
{
    // A deletion ends after its key, with no value byte at all: 4 length bytes, key type 0, the
    // integer key in 4 bytes and 4 checksum bytes make 13.
    const Bytes expected{0x0d, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x72, 0x3b, 0x4f, 0xbd};
    EXPECT_EQ(encode({Frame::deletion(2)}), expected);

    const auto read = readOne(expected);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->deleted);
    EXPECT_EQ(read->key, Key(2));
    EXPECT_EQ(read->length, 13u);
}

TEST(BoxFileFormat, NullValueIsNotADeletion)
{
    // Null still writes its type id 0, so this frame is one byte longer than a deletion of the
    // same key. That byte is all that tells the two apart.
    const auto read = readOne(encode({Frame::put(7, nullptr)}));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->deleted);
    EXPECT_TRUE(read->value.isNull());
}

TEST(Crc32, MatchesTheStandardCheckValueAtEveryLength)
{
    const std::string check = "123456789";
    EXPECT_EQ(Crc32::compute(reinterpret_cast<const std::uint8_t*>(check.data()), 0, check.size()), 0xCBF43926u);

    // Both the table path and the carry-less one (used where the processor has it) must
    // agree with the plain byte-at-a-time definition, across block and tail lengths and
    // at unaligned starts.
    Bytes data(300);
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (const std::size_t offset : {0, 1, 7}) {
        // Length 0 is included: the register stays at all ones, and its inversion gives a checksum
        // of 0.
        for (std::size_t length = 0; offset + length <= data.size(); ++length) {
            std::uint32_t crc = 0xFFFFFFFF;
            for (std::size_t i = offset; i < offset + length; ++i) {
                crc ^= data[i];
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & 1) ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
            }
            // compute may choose either path, so the table path is also called by name; otherwise
            // it would go untested on processors that take the other one.
            EXPECT_EQ(Crc32::compute(data.data(), offset, length), ~crc) << offset << " " << length;
            EXPECT_EQ(Crc32::computeWithTables(data.data(), offset, length), ~crc) << offset << " " << length;
        }
    }
}

TEST(BoxFileFormat, TypeIdsFollowTheDeclaredKinds)
{
    struct Case {
        Value value;
        std::uint8_t typeId;
    };
    // The id follows the declared kind and not the contents: a ValueList holding only texts stays
    // 10, while an empty TextList is 9.
    const std::vector<Case> cases{
        {Value(), 0},
        {Value(5), 1},
        {Value(5.0), 2},
        {Value(true), 3},
        {Value("x"), 4},
        {Value(Value::Bytes{1, 2}), 5},
        {Value(Value::IntList{1}), 6},
        {Value(Value::DoubleList{1.0}), 7},
        {Value(Value::BoolList{true}), 8},
        {Value(Value::TextList{}), 9},
        {Value(ValueList{Value("a"), Value()}), 10},
        {Value(ValueList{Value("a"), Value("b")}), 10},
        {Value(ValueMap{}), 11},
        {Value(TarnelList{"other", {1}}), 12},
        {Value(DateTimeWithoutZone{0}), 16},
        {Value(BigInt{"1"}), 17},
        {Value(DateTime{0, true}), 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(payloadOf(c.value).at(0), c.typeId) << c.value.typeName();
}

TEST(BoxFileFormat, IntegersAreStoredAsDoubles)
{
    // 5.0 is 0x4014000000000000, hence the trailing 0x14, 0x40. Type id 1 instead of 2 is what
    // lets the reader hand back an integer.
    EXPECT_EQ(payloadOf(Value(5)), (Bytes{1, 0, 0, 0, 0, 0, 0, 0x14, 0x40}));

    const auto readBack = [](std::int64_t value) {
        return readOne(encode({Frame::put(1, value)}))->value;
    };
    EXPECT_EQ(readBack(5), Value(5));
    EXPECT_EQ(readBack(-3), Value(-3));
    // 2^53 + 1 is the first integer a double cannot hold. It lies halfway between two doubles and
    // rounds to the even one, 2^53.
    const std::int64_t beyond = (std::int64_t{1} << 53) + 1;
    EXPECT_EQ(readBack(beyond), Value(std::int64_t{1} << 53));
    // The largest integer rounds up to 2^63, which no int64 holds: it saturates.
    EXPECT_EQ(readBack(INT64_MAX), Value(INT64_MAX));
}

TEST(BoxFileFormat, MapKeepsItsEntryOrder)
{
    const ValueMap loop{{"a", 1.5}, {"b", -1.0}, {"enabled", true}};
    const auto read = readOne(encode({Frame::put("fs:1:song.mp3", loop)}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value, Value(loop));
}

TEST(BoxFileFormat, UnusableFramesReadAsNone)
{
    const Bytes frame = encode({Frame::put("volume", 0.5)});
    // The length field and the checksum take 4 bytes each, so a frame that claims fewer than 8
    // cannot exist. The other three length bytes are already zero, so changing the first sets the
    // whole length.
    for (std::uint8_t length = 0; length < 8; ++length) {
        Bytes bytes = frame;
        bytes[0] = length;
        EXPECT_FALSE(readOne(bytes)) << "length " << int(length);
    }
    // One byte short: the frame claims 25 bytes and 24 are there. The next case is too short even
    // for the length field.
    EXPECT_FALSE(readOne(Bytes(frame.begin(), frame.end() - 1)));
    EXPECT_FALSE(readOne(Bytes(frame.begin(), frame.begin() + 3)));
}

TEST(BoxFileFormat, EveryBitFlipIsCaughtByTheChecksum)
{
    const Bytes frame = encode({Frame::put("fs:2:song.mp3", ValueMap{{"a", 0.0}, {"b", -1.0}})});
    // Starts behind the length field, because a changed length moves the place where the checksum
    // is looked for, which is a different failure. Flips in the last 4 bytes damage the stored
    // checksum itself, and must be caught as well.
    for (std::size_t byte = 4; byte < frame.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = frame;
            flipped[byte] ^= static_cast<std::uint8_t>(1 << bit);
            EXPECT_FALSE(readOne(flipped)) << "byte " << byte << " bit " << bit;
        }
    }
}

TEST(BoxFileFormat, UndecodableFramesFailWithTheDecodersError)
{
    // EXPECT_THROW checks only the type, so the inner catch compares the message and throws again.
    // frameAround supplies a matching length and checksum; without them the frame would read as
    // none and the decoder would never see these bytes.
    EXPECT_THROW(
        {
            try {
                // The first byte is the key type, where 0 is an integer and 1 a text; 2 is
                // neither.
                readOne(frameAround({2, 0, 0, 0, 0}));
            } catch (const TarnelError& e) {
                EXPECT_STREQ(e.what(), "TarnelError: Unsupported key type. Frame might be corrupted.");
                throw;
            }
        },
        TarnelError);
    EXPECT_THROW(
        {
            try {
                // 0, 1, 0, 0, 0 is the integer key 1, so decoding gets past the key and fails on
                // type id 13.
                readOne(frameAround({0, 1, 0, 0, 0, 13}));
            } catch (const TarnelError& e) {
                EXPECT_EQ(e.message(), "Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
                throw;
            }
        },
        TarnelError);
    EXPECT_THROW(
        {
            try {
                // The text value claims 9 bytes and only one follows, so it would run past the end
                // of the frame.
                readOne(frameAround({0, 1, 0, 0, 0, 4, 9, 0, 0, 0, 'a'}));
            } catch (const RangeError& e) {
                EXPECT_STREQ(e.what(), "Not enough bytes available.");
                throw;
            }
        },
        RangeError);
    // 0xC0 never occurs in UTF-8. In the next case a text key holds 0xED 0xA0, the start of an
    // encoded surrogate, which UTF-8 forbids.
    EXPECT_THROW(readOne(frameAround({0, 1, 0, 0, 0, 4, 1, 0, 0, 0, 0xC0})), FormatError);
    EXPECT_THROW(readOne(frameAround({1, 2, 0xED, 0xA0})), FormatError);
    // A huge element count in a short frame is a range error, not a huge allocation.
    EXPECT_THROW(readOne(frameAround({0, 1, 0, 0, 0, 10, 0xFF, 0xFF, 0xFF, 0xFF})), RangeError);
}

// Opening checks superseded values without building them; that check must fail
// exactly where and how reading them would.
TEST(BinaryReader, SkippingAValueFailsLikeReadingIt)
{
    // Each payload starts with its type id, which the failure messages below print to identify the
    // case.
    const std::vector<Bytes> payloads{
        {13},                                        // unknown type id
        {4, 1, 0, 0, 0, 0xC0},                       // text, invalid UTF-8
        {4, 9, 0, 0, 0, 'a'},                        // text runs past the value
        {9, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF},           // text list, invalid UTF-8
        {6, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},     // int list short of its count
        {10, 2, 0, 0, 0, 0},                         // list short of its count
        {11, 1, 0, 0, 0, 4, 1, 0, 0, 0, 'a', 14},    // map value of unknown type id
        {12, 1, 0, 0, 0, 1, 'b', 2},                 // box list, bad key type
        {17, 2, '1', 'x'},                           // big integer, not decimal
        {18, 0, 0, 0, 0},                            // date-time cut short
        {2, 0, 0, 0},                                // double cut short
    };
    for (const Bytes& payload : payloads) {
        // Both stay empty when nothing is thrown. That is why readError must be non-empty: two
        // empty messages would be equal and hide a payload that both calls accept.
        std::string readError;
        std::string skipError;
        try {
            BinaryReaderImpl(payload, builtInRegistry()).read();
        } catch (const std::exception& e) {
            readError = e.what();
        }
        try {
            BinaryReaderImpl(payload, builtInRegistry()).skipValue();
        } catch (const std::exception& e) {
            skipError = e.what();
        }
        EXPECT_FALSE(readError.empty()) << int(payload[0]);
        EXPECT_EQ(skipError, readError) << int(payload[0]);
    }

    // On a good value, skipping must end exactly behind it, or whatever follows would be read from
    // the wrong place. The sample mixes text and integer keys, a text list, and a list with a bool
    // and a null.
    const Bytes valid = payloadOf(Value(ValueMap{{"a", Value::TextList{"x"}}, {1, ValueList{true, nullptr}}}));
    BinaryReaderImpl reader(valid, builtInRegistry());
    reader.skipValue();
    EXPECT_EQ(reader.availableBytes(), 0u);
}

// Texts that look like ASCII are checked some bytes at a time: a byte that is not
// UTF-8 must fail the value wherever it stands, a valid character pass wherever it stands.
TEST(BinaryReader, ChecksEveryByteOfAText)
{
    // A text value is type id 4, a 4-byte little-endian size and the bytes. Only the lowest size
    // byte is filled in, so texts must stay under 256 bytes; the longest here has 80.
    const auto textValue = [](const std::string& text) {
        Bytes payload{4, static_cast<std::uint8_t>(text.size()), 0, 0, 0};
        payload.insert(payload.end(), text.begin(), text.end());
        return payload;
    };
    for (std::size_t size = 1; size <= 80; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string text(size, 'a');
            text[at] = '\xFF';
            const Bytes invalid = textValue(text);
            EXPECT_THROW(BinaryReaderImpl(invalid, builtInRegistry()).read(), FormatError) << size << " " << at;
            EXPECT_THROW(BinaryReaderImpl(invalid, builtInRegistry()).skipValue(), FormatError) << size << " " << at;
            // The two-byte character needs a second place, so the last position is left out. It
            // replaces 0xFF and the letter after it, keeping the size: for size 5 and position 3
            // the text becomes three letters and the character.
            if (at + 1 < size) {
                text.replace(at, 2, "\xC3\xA9");
                EXPECT_EQ(BinaryReaderImpl(textValue(text), builtInRegistry()).read(), Value(text)) << size << " " << at;
            }
        }
    }
}

// Lists inside lists, each level a type id and a count of one, around a null.
Bytes nestedLists(std::size_t depth)
{
    Bytes payload;
    // Five bytes per level, then the null's single byte: depth 2 gives 11 bytes.
    for (std::size_t i = 0; i < depth; ++i)
        payload.insert(payload.end(), {10, 1, 0, 0, 0});
    payload.push_back(0);
    return payload;
}

// A checksum-valid frame of lists nested a few hundred thousand deep once ran the
// parse out of stack, at every open of the box.
TEST(BinaryReader, ValuesNestedPastTheLimitAreUndecodable)
{
    const Bytes deepest = nestedLists(255);  // the null is the 256th level
    // Writing the value again must give the same bytes, which also shows that the writer accepts
    // the deepest value the reader does.
    EXPECT_EQ(payloadOf(BinaryReaderImpl(deepest, builtInRegistry()).read()), deepest);
    BinaryReaderImpl skipper(deepest, builtInRegistry());
    skipper.skipValue();
    EXPECT_EQ(skipper.availableBytes(), 0u);
    // An empty list may stand at the deepest level: nothing in it is too deep.
    Bytes emptyAtTheLimit = deepest;
    // Turns the null's type id into that of a list and adds a count of 0, so a list now stands at
    // level 256 with nothing at level 257.
    emptyAtTheLimit.back() = 10;
    emptyAtTheLimit.insert(emptyAtTheLimit.end(), {0, 0, 0, 0});
    EXPECT_EQ(payloadOf(BinaryReaderImpl(emptyAtTheLimit, builtInRegistry()).read()), emptyAtTheLimit);
    BinaryReaderImpl emptySkipper(emptyAtTheLimit, builtInRegistry());
    emptySkipper.skipValue();
    EXPECT_EQ(emptySkipper.availableBytes(), 0u);

    // 256 lists put the null at level 257, the first one refused. 200,000 lists make a payload of
    // 1,000,001 bytes and show that the limit stops the descent early, not after the stack has run
    // out.
    for (const std::size_t depth : {256u, 200'000u}) {
        const Bytes payload = nestedLists(depth);
        EXPECT_THROW(BinaryReaderImpl(payload, builtInRegistry()).read(), FormatError) << depth;
        EXPECT_THROW(BinaryReaderImpl(payload, builtInRegistry()).skipValue(), FormatError) << depth;
    }
    // The integer key 1, so that the deep value is also met on the way through a whole frame.
    Bytes keyAndValue{0, 1, 0, 0, 0};
    const Bytes deep = nestedLists(200'000);
    keyAndValue.insert(keyAndValue.end(), deep.begin(), deep.end());
    EXPECT_THROW(readOne(frameAround(keyAndValue)), FormatError);

    // The writer refuses what the reader would refuse.
    Value tooDeep;
    // Wraps a null in 256 lists, which puts it one level past the limit.
    for (int i = 0; i < 256; ++i)
        tooDeep = Value(ValueList{std::move(tooDeep)});
    BinaryWriterImpl writer(builtInRegistry());
    EXPECT_THROW(writer.write(tooDeep), TarnelError);
}

TEST(BinaryWriter, GrowsToThePowerOfTwoAboveTwiceTheNeed)
{
    BinaryWriterImpl writer(builtInRegistry());
    const std::string text(5000, 'x');
    writer.write(Value(text));
    // One type id, 4 size bytes and 5000 characters. toBytes covers what was written and not the
    // spare room the buffer may have grown to.
    EXPECT_EQ(writer.toBytes().size(), 5005u);
    const std::string back(writer.toBytes().begin() + 5, writer.toBytes().end());
    EXPECT_EQ(back, text);
}

TEST(BinaryWriter, RefusesWhatCannotBeReadBack)
{
    BinaryWriterImpl writer(builtInRegistry());
    // Four refusals: text that is not UTF-8, a big integer with a letter in it, a box name that is
    // valid UTF-8 but not ASCII, and a negative integer key.
    EXPECT_THROW(writer.write(Value(std::string("\xFF"))), TarnelError);
    EXPECT_THROW(writer.write(Value(BigInt{"12a"})), TarnelError);
    EXPECT_THROW(writer.write(Value(TarnelList{"\xE2\x82\xAC", {}})), TarnelError);
    EXPECT_THROW(writer.writeKey(Key(-1)), TarnelError);

    // With no adapters registered the date-time has no type id to be written under, so the writer
    // must fail and name the kind.
    TypeRegistryImpl empty;
    BinaryWriterImpl bare(empty);
    try {
        bare.write(Value(DateTime{0, true}));
        FAIL();
    } catch (const TarnelError& e) {
        EXPECT_EQ(e.message(), "Cannot write, unknown type: DateTime. Did you forget to register an adapter?");
    }
}

TEST(TypeRegistry, FindsAdaptersByExactKindFirst)
{
    const auto& registry = builtInRegistry();
    EXPECT_EQ(registry.findAdapterForValue(Value(DateTime{}))->typeId, 18);
    EXPECT_EQ(registry.findAdapterForValue(Value(DateTimeWithoutZone{}))->typeId, 16);
    EXPECT_EQ(registry.findAdapterForValue(Value(BigInt{"1"}))->typeId, 17);
    // A double is written without an adapter, so the lookup finds none and returns null instead of
    // throwing.
    EXPECT_EQ(registry.findAdapterForValue(Value(1.0)), nullptr);

    // Without its own adapter a date-time without zone falls back to the date-time one.
    TypeRegistryImpl withoutZoneless;
    withoutZoneless.registerAdapter(18, std::make_unique<DateTimeWithTimezoneAdapter>());
    EXPECT_EQ(withoutZoneless.findAdapterForValue(Value(DateTimeWithoutZone{}))->typeId, 18);
    // Id 18 is already taken in this registry. In the next line id 12 is refused although nothing
    // was registered under it, since it belongs to the box list.
    EXPECT_THROW(withoutZoneless.registerAdapter(18, std::make_unique<DateTimeWithTimezoneAdapter>()), TarnelError);
    EXPECT_THROW(withoutZoneless.registerAdapter(12, std::make_unique<BigIntAdapter>()), TarnelError);
}

TEST(DateTimeAdapters, StoreWholeMillisecondsRoundedDown)
{
    // The values are microseconds: 1,500 is 1.5 ms and is stored as 1 ms. Before the epoch,
    // rounding down moves away from zero, so -1 becomes -1 ms, which is -1,000; cutting off the
    // fraction would give 0.
    EXPECT_EQ(payloadOf(Value(DateTime{1'500, true})), payloadOf(Value(DateTime{1'000, true})));
    EXPECT_EQ(payloadOf(Value(DateTime{-1, false})), payloadOf(Value(DateTime{-1'000, false})));
    const auto read = readOne(encode({Frame::put(1, DateTime{-1, true})}));
    EXPECT_EQ(read->value, Value(DateTime{-1'000, true}));
}

// A stored millisecond count far beyond any date once overflowed the microseconds.
// Date-times reach 100,000,000 days either side of the epoch: the ends read and write,
// a millisecond beyond them is refused both ways.
TEST(DateTimeAdapters, StayWithinTheDateRange)
{
    // 100,000,000 days of 86,400,000 ms each. This lies below 2^53, so the end plus one
    // millisecond is still exact as a double and the cases just past the limit are real ones.
    constexpr std::int64_t kEndMillis = 8'640'000'000'000'000;
    const auto doubleBytes = [](double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        Bytes bytes;
        // Shifts out the lowest byte first, which gives the stored order whatever the byte order
        // of the machine.
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return bytes;
    };
    // -9.3e15 ms is -9.3e18 microseconds, just past the int64 minimum of about -9.22e18, so
    // multiplying before checking the range would overflow.
    const struct {
        double millis;
        bool readable;
    } cases[] = {
        {static_cast<double>(kEndMillis), true},
        {static_cast<double>(-kEndMillis), true},
        {static_cast<double>(kEndMillis + 1), false},
        {static_cast<double>(-kEndMillis - 1), false},
        {-9.3e15, false},
        {1e300, false},
        {-std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        for (const std::uint8_t typeId : {16, 18}) {
            Bytes payload{typeId};
            const Bytes millis = doubleBytes(c.millis);
            payload.insert(payload.end(), millis.begin(), millis.end());
            // Id 18 carries one more byte behind the double. Without it the value would be cut
            // short, and the range would not be what is tested.
            if (typeId == 18)
                payload.push_back(1);
            BinaryReaderImpl reader(payload, builtInRegistry());
            if (c.readable)
                EXPECT_EQ(payloadOf(reader.read()), payload) << c.millis << " as " << int(typeId);
            else
                EXPECT_THROW(reader.read(), FormatError) << c.millis << " as " << int(typeId);
        }
    }

    BinaryWriterImpl writer(builtInRegistry());
    EXPECT_THROW(writer.write(Value(DateTime{(kEndMillis + 1) * 1000, true})), TarnelError);
    // One microsecond before the earliest date-time: rounded down, it lands a whole millisecond
    // outside the range.
    EXPECT_THROW(writer.write(Value(DateTimeWithoutZone{-kEndMillis * 1000 - 1})), TarnelError);
    EXPECT_THROW(writer.write(Value(DateTime{std::numeric_limits<std::int64_t>::min(), false})), TarnelError);
}

}  // namespace
}  // namespace tarnel::test
