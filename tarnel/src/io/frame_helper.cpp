#include "io/frame_helper.h"

#include "binary/binary_reader_impl.h"
#include "binary/type_ids.h"
#include "box/frame_order.h"
#include "util/large_memory.h"
#include "util/little_endian.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace tarnel {

namespace {

// A usable frame of the image, as the first pass found it.
struct FrameSpan {
    std::uint64_t offset;
    std::uint32_t length;
    // Bytes of the key as the file encodes it (type byte included).
    std::uint16_t keySize;
    // Bytes its value takes (the frame may hold unread bytes behind it); 0 for a deletion.
    std::uint32_t valueSize;
    // The key's order prefix and its hash in the index (Keystore::Index::hashOf).
    std::uint64_t keyPrefix;
    std::uint64_t keyHash;

    const std::uint8_t* key(const std::uint8_t* image) const { return image + offset + 4; }
};

// One distinct key of the file, replayed in file order: its last frame and whether
// that left the key present. The key is kept as the file encodes it, pointing into
// the image: two keys are equal exactly when their encodings are.
struct KeyReplay {
    std::uint64_t hash;
    std::uint64_t prefix;
    const std::uint8_t* key;
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t valueSize;
    std::uint16_t keySize;
    bool present;

    // The value of the key's last frame (the key itself points at its first frame).
    const std::uint8_t* value(const std::uint8_t* image) const { return image + offset + 4 + keySize; }
    bool isText() const { return key[0] == kTextKeyType; }
    std::string_view text() const { return {reinterpret_cast<const char*>(key) + 2, std::size_t{keySize} - 2u}; }
    KeyView view() const
    {
        if (isText())
            return KeyView{true, 0, text()};
        return KeyView{false, loadLittleEndian32(key + 1), {}};
    }
};

// Asks for the memory of `size` bytes (at least one) ahead of their use: the first and
// the last cache line, since keys, values and the replay's 48-byte records often
// straddle a line boundary, and then the second line was the miss left.
inline void fetchAhead(const void* begin, std::size_t size)
{
    __builtin_prefetch(begin);
    __builtin_prefetch(static_cast<const std::uint8_t*>(begin) + size - 1);
}

// The open's working arrays are large memory: they are filled once, at once.
template <typename T> using LargeVector = std::vector<T, LargeAllocator<T>>;
using KeyReplays = LargeVector<KeyReplay>;

// A guess of the scan's frame count that saves regrowing its list: a box's frames are
// mostly larger than this (a key and a loop); smaller ones let the list grow once or
// twice. Room reserved and never touched costs nothing.
constexpr std::size_t kTypicalFrameSize = 64;

// The usable frames from the start of the image, up to the first unusable one.
struct FrameScan {
    LargeVector<FrameSpan> spans;
    // Where the first unusable frame begins.
    std::size_t end = 0;
};

// How far ahead of the frame being checked the image is asked for.
constexpr std::size_t kStreamAhead = 1024;

// Checks every frame in file order, its key and its value, so that an undecodable
// frame fails the open even when a later frame supersedes it, and the first in file
// order decides the error (it is thrown at once). Nothing is built.
FrameScan scanFrames(BinaryReaderImpl& reader, const std::uint8_t* image, std::size_t size)
{
    FrameScan scan;
    scan.spans.reserve(size / kTypicalFrameSize);
    std::size_t fetched = 0;
    while (reader.position() < size) {
        const std::size_t offset = reader.position();
        // The image streams through once; the processor's own fetching ahead stops at
        // every page boundary.
        for (; fetched < std::min(size, offset + kStreamAhead); fetched += 64)
            __builtin_prefetch(image + fetched);
        const auto length = reader.checkFrame();
        if (!length)
            break;
        FrameSpan span{offset, *length, 0, 0, 0, 0};
        const std::size_t valueEnd = offset + *length - 4;
        reader.seek(offset + 4);
        reader.setLimit(valueEnd);
        const KeyView key = reader.readKeyView();
        span.keySize = static_cast<std::uint16_t>(reader.position() - offset - 4);
        span.keyPrefix = key.isText ? FrameOrder::textPrefix(key.text) : FrameOrder::integerPrefix(key.integer);
        span.keyHash = Keystore::Index::hashOf(span.keyPrefix, key.text);
        if (reader.position() != valueEnd) {
            const std::size_t valueBegin = reader.position();
            reader.skipValue();
            span.valueSize = static_cast<std::uint32_t>(reader.position() - valueBegin);
        }
        reader.resetLimit();
        reader.seek(offset + *length);
        scan.spans.push_back(span);
    }
    scan.end = reader.position();
    return scan;
}

// Replays the frames' keys in file order in a hash table of the distinct keys.
class KeyReplayTable {
public:
    KeyReplayTable(const std::uint8_t* image, std::size_t frames)
        : image_(image), slots_(std::bit_ceil(std::max<std::size_t>(1024, frames)))
    {
        keys_.reserve(frames / 2);
    }

    // In file order the keys' slots, their records and the texts they are compared
    // with lie scattered: each is asked for some frames ahead of its turn, in the order
    // the turn will need them, so that the cache misses overlap.
    void replay(const LargeVector<FrameSpan>& spans)
    {
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (i + kSlotsAhead < spans.size())
                __builtin_prefetch(&slots_[spans[i + kSlotsAhead].keyHash & mask()]);
            if (i + kRecordsAhead < spans.size()) {
                if (const KeyReplay* candidate = homeRecord(spans[i + kRecordsAhead].keyHash))
                    fetchAhead(candidate, sizeof(KeyReplay));
            }
            if (i + kTextsAhead < spans.size()) {
                if (const KeyReplay* candidate = homeRecord(spans[i + kTextsAhead].keyHash))
                    fetchAhead(candidate->key, candidate->keySize);
            }
            apply(spans[i]);
        }
    }

    KeyReplays& keys() { return keys_; }
    // How many frames later frames replaced or removed.
    std::size_t displaced() const { return displaced_; }

private:
    static constexpr std::size_t kSlotsAhead = 24;
    static constexpr std::size_t kRecordsAhead = 12;
    static constexpr std::size_t kTextsAhead = 8;

    // A slot names its key by number and keeps part of the key's hash, so that a probe
    // past another key reads no record.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t key = 0;  // the key's index plus one; 0: free
    };

    std::size_t mask() const { return slots_.size() - 1; }
    static std::uint32_t tagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

    // The record in the slot where a probe for this hash begins, if its tag matches.
    const KeyReplay* homeRecord(std::uint64_t hash) const
    {
        const Slot& slot = slots_[hash & mask()];
        return slot.key != 0 && slot.tag == tagOf(hash) ? &keys_[slot.key - 1] : nullptr;
    }

    void apply(const FrameSpan& span)
    {
        if (2 * (keys_.size() + 1) > slots_.size())
            grow();
        const std::uint8_t* key = span.key(image_);
        const std::uint32_t tag = tagOf(span.keyHash);
        std::size_t at = span.keyHash & mask();
        for (; slots_[at].key != 0; at = (at + 1) & mask()) {
            if (slots_[at].tag != tag)
                continue;
            KeyReplay& replay = keys_[slots_[at].key - 1];
            if (replay.hash == span.keyHash && replay.keySize == span.keySize &&
                std::memcmp(replay.key, key, span.keySize) == 0) {
                displaced_ += replay.present ? 1 : 0;
                note(replay, span);
                return;
            }
        }
        keys_.push_back(KeyReplay{span.keyHash, span.keyPrefix, key, 0, 0, 0, span.keySize, false});
        note(keys_.back(), span);
        slots_[at] = Slot{tag, static_cast<std::uint32_t>(keys_.size())};
    }

    static void note(KeyReplay& replay, const FrameSpan& span)
    {
        replay.offset = span.offset;
        replay.length = span.length;
        replay.valueSize = span.valueSize;
        replay.present = span.valueSize != 0;  // a frame with no value deletes
    }

    void grow()
    {
        LargeVector<Slot> slots(2 * slots_.size());
        slots_.swap(slots);
        for (const Slot& slot : slots) {
            if (slot.key == 0)
                continue;
            std::size_t at = keys_[slot.key - 1].hash & mask();
            while (slots_[at].key != 0)
                at = (at + 1) & mask();
            slots_[at] = slot;
        }
    }

    const std::uint8_t* image_;
    KeyReplays keys_;
    LargeVector<Slot> slots_;
    std::size_t displaced_ = 0;
};

// How many frames ahead a pass over frames asks for the memory it will go to.
constexpr std::size_t kFetchAhead = 8;

// Sorts distinct keys into key order: by the 64-bit order prefix first, then texts
// eight bytes at a time, each run of equal bytes on its own. A most-significant-byte
// radix sort: each pass counts one byte of the digits, which sit next to each other
// in memory (a text is read only to take its next eight bytes); short runs are sorted
// by comparisons.
class KeySorter {
public:
    // The keys named by `indices`, in key order. The sort works in `room` (memory from
    // an allocator that nothing else uses now) when it is large enough, else in memory
    // of its own: the open hands it the frame list's memory, done with by then and
    // already touched, where fresh memory would cost its pages' faults and zeroing.
    static std::vector<std::uint32_t> sort(const KeyReplays& keys, std::vector<std::uint32_t> indices,
                                           std::span<std::byte> room)
    {
        const std::size_t count = indices.size();
        Entry* entries = reinterpret_cast<Entry*>(room.data());
        LargeVector<Entry> own;
        if (room.size() < 2 * count * sizeof(Entry)) {
            own.resize(2 * count);
            entries = own.data();
        }
        for (std::size_t i = 0; i < count; ++i) {
            const KeyView key = keys[indices[i]].view();
            std::construct_at(entries + i, Entry{keys[indices[i]].prefix, key.text.data(),
                                                 static_cast<std::uint32_t>(key.text.size()), indices[i]});
        }
        KeySorter sorter(entries + count);
        sorter.sortByDigits(entries, entries + count, 0);
        for (std::size_t i = 0; i < count; ++i)
            indices[i] = entries[i].index;
        return indices;
    }

private:
    // The text travels with its digit: taking the next digit reads the text alone.
    struct Entry {
        std::uint64_t digit;
        const char* text;  // null for an integer key
        std::uint32_t textSize;
        std::uint32_t index;
    };

    static constexpr std::size_t kPrefixBytes = 7;
    // Runs up to this long are sorted by comparisons: counting 256 byte values costs more.
    static constexpr std::ptrdiff_t kComparedRun = 48;

    explicit KeySorter(Entry* scratch) : scratch_(scratch) {}

    // Bytes of a text covered by the digits up to this depth.
    static std::size_t covered(int depth) { return kPrefixBytes + 8 * static_cast<std::size_t>(depth); }

    // Sorts by the digits of this depth, then goes on with the runs whose digits are
    // equal. Keys share long beginnings ("fs:1:"): one pass finds the first byte in
    // which the run's digits differ, and the bytes before it cost no pass each.
    void sortByDigits(Entry* first, Entry* last, int depth)
    {
        if (last - first <= kComparedRun) {
            sortByComparison(first, last, depth);
            return;
        }
        std::uint64_t differing = 0;
        for (const Entry* e = first + 1; e != last; ++e)
            differing |= e->digit ^ first->digit;
        if (differing == 0) {
            sortEqualDigits(first, last, depth);
            return;
        }
        const int shift = (63 - std::countl_zero(differing)) / 8 * 8;
        std::array<std::uint32_t, 256> counts{};
        for (const Entry* e = first; e != last; ++e)
            ++counts[(e->digit >> shift) & 0xFF];
        splitByByte(first, last, counts, shift, depth);
    }

    void splitByByte(Entry* first, Entry* last, const std::array<std::uint32_t, 256>& counts, int shift, int depth)
    {
        std::array<std::uint32_t, 256> starts;
        std::uint32_t start = 0;
        for (std::size_t b = 0; b < 256; ++b)
            starts[b] = std::exchange(start, start + counts[b]);
        Entry* out = scratch_;
        for (const Entry* e = first; e != last; ++e)
            std::construct_at(out + starts[(e->digit >> shift) & 0xFF]++, *e);
        std::copy(out, out + (last - first), first);
        Entry* bucket = first;
        for (const std::uint32_t count : counts) {
            if (count > 1) {
                if (shift == 0)
                    sortEqualDigits(bucket, bucket + count, depth);
                else
                    sortByDigits(bucket, bucket + count, depth);
            }
            bucket += count;
        }
    }

    void sortByComparison(Entry* first, Entry* last, int depth)
    {
        std::sort(first, last, [](const Entry& a, const Entry& b) { return a.digit < b.digit; });
        for (Entry* run = first; run != last;) {
            Entry* runEnd = run + 1;
            while (runEnd != last && runEnd->digit == run->digit)
                ++runEnd;
            if (runEnd - run > 1)
                sortEqualDigits(run, runEnd, depth);
            run = runEnd;
        }
    }

    // Keys equal in every digit so far: texts (integers never share a prefix). Those
    // that end here differ only in trailing NUL bytes and come first, shortest first;
    // the others go on with the next digit.
    void sortEqualDigits(Entry* first, Entry* last, int depth)
    {
        const std::size_t done = covered(depth);
        Entry* ongoing = std::partition(first, last, [done](const Entry& e) { return e.textSize <= done; });
        std::sort(first, ongoing, [](const Entry& a, const Entry& b) { return a.textSize < b.textSize; });
        for (Entry* e = ongoing; e != last; ++e) {
            if (last - e > static_cast<std::ptrdiff_t>(kFetchAhead))
                fetchAhead(e[kFetchAhead].text + done, 8);
            e->digit = FrameOrder::textDigit({e->text, e->textSize}, done);
        }
        if (last - ongoing > 1)
            sortByDigits(ongoing, last, depth + 1);
    }

    // Where a run's entries are distributed by byte value before they go back in place:
    // room for as many entries as are sorted.
    Entry* scratch_;
};

}  // namespace

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                          const TypeRegistryImpl& registry)
{
    BinaryReaderImpl reader(bytes, registry);
    FrameScan scan = scanFrames(reader, bytes.data(), bytes.size());
    KeyReplayTable replays(bytes.data(), scan.spans.size());
    replays.replay(scan.spans);
    KeyReplays& keys = replays.keys();

    std::vector<std::uint32_t> presentKeys;
    std::size_t valueBytes = 0;
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        if (keys[i].present) {
            presentKeys.push_back(i);
            valueBytes += keys[i].valueSize;
        }
    }
    Keystore::Loading loading = keystore.load(registry, replays.displaced(), presentKeys.size(), valueBytes);
    // The frame list has served the replay; its memory is the sort's room.
    scan.spans.clear();
    const std::vector<std::uint32_t> inKeyOrder = KeySorter::sort(
        keys, std::move(presentKeys),
        {reinterpret_cast<std::byte*>(scan.spans.data()), scan.spans.capacity() * sizeof(FrameSpan)});
    std::uint8_t* values = loading.values;
    for (std::size_t n = 0; n < inKeyOrder.size(); ++n) {
        // In key order, the key records and their keys and values in the image lie
        // scattered; the values' copies come out one behind the other.
        if (n + 2 * kFetchAhead < inKeyOrder.size())
            fetchAhead(&keys[inKeyOrder[n + 2 * kFetchAhead]], sizeof(KeyReplay));
        if (n + kFetchAhead < inKeyOrder.size()) {
            const KeyReplay& ahead = keys[inKeyOrder[n + kFetchAhead]];
            fetchAhead(ahead.key, ahead.keySize);
            fetchAhead(ahead.value(bytes.data()), ahead.valueSize);
        }
        const KeyReplay& replay = keys[inKeyOrder[n]];
        std::memcpy(values, replay.value(bytes.data()), replay.valueSize);
        const std::span<const std::uint8_t> encoded{values, replay.valueSize};
        values += replay.valueSize;
        const KeyView key = replay.view();
        loading.index.append(replay.prefix, key.text, replay.hash, [&](std::string_view storedText) {
            return Frame{key.isText ? Key::borrowing(storedText) : key.toKey(), Value(), encoded, false, replay.length,
                         static_cast<std::int64_t>(replay.offset)};
        });
    }
    return scan.end == bytes.size() ? -1 : static_cast<std::int64_t>(scan.end);
}

}  // namespace tarnel
