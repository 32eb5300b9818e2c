#include "io/frame_helper.h"

#include "binary/binary_reader_impl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>

namespace tarnel {

namespace {

// A usable frame of the image.
struct FrameSpan {
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t key;  // index into the distinct keys

    std::size_t valueEnd() const { return offset + length - 4; }
};

// One distinct key of the file, replayed in file order: its last frame, whether that
// left the key present, and, once the values are checked, how many bytes the value of
// its last frame takes (the frame may hold unread bytes behind it).
struct KeyReplay {
    KeyView key;
    std::uint64_t hash;
    std::uint32_t lastFrame;
    std::uint32_t valueSize;
    bool present;

    std::size_t encodedSize() const { return key.isText ? 2 + key.text.size() : 5; }
};

std::uint64_t hashOf(const KeyView& key)
{
    if (!key.isText)
        return (key.integer + 1) * 0x9E3779B97F4A7C15ULL;
    return std::hash<std::string_view>()(key.text);
}

bool sameKey(const KeyView& a, const KeyView& b)
{
    return a.isText == b.isText && (a.isText ? a.text == b.text : a.integer == b.integer);
}

// Replays every usable frame's key while the image is scanned once, in file order;
// a key's bytes are looked at while they are in the cache anyway.
class KeyReplayTable {
public:
    explicit KeyReplayTable(std::size_t expectedKeys) { keys_.reserve(expectedKeys); }

    // Returns the index of the key's replay; counts the displacement the frame causes.
    std::uint32_t apply(const KeyView& key, std::uint32_t frame, bool deleted)
    {
        if (2 * (keys_.size() + 1) > slots_.size())
            grow();
        const std::uint64_t hash = hashOf(key);
        std::size_t slot = hash & (slots_.size() - 1);
        while (slots_[slot] != 0) {
            KeyReplay& replay = keys_[slots_[slot] - 1];
            if (replay.hash == hash && sameKey(replay.key, key)) {
                displaced_ += replay.present ? 1 : 0;
                replay.present = !deleted;
                replay.lastFrame = frame;
                return slots_[slot] - 1;
            }
            slot = (slot + 1) & (slots_.size() - 1);
        }
        keys_.push_back(KeyReplay{key, hash, frame, 0, !deleted});
        slots_[slot] = static_cast<std::uint32_t>(keys_.size());
        return static_cast<std::uint32_t>(keys_.size() - 1);
    }

    std::vector<KeyReplay>& keys() { return keys_; }
    std::size_t displaced() const { return displaced_; }

private:
    void grow()
    {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
        for (std::uint32_t i = 0; i < keys_.size(); ++i) {
            std::size_t slot = keys_[i].hash & (slots.size() - 1);
            while (slots[slot] != 0)
                slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = i + 1;
        }
        slots_ = std::move(slots);
    }

    std::vector<KeyReplay> keys_;
    std::vector<std::uint32_t> slots_;
    std::size_t displaced_ = 0;
};

// Frames of a box are rarely smaller (a key and a number); reserving for this many
// saves regrowing the scan's lists, and a rough guess costs only untouched memory.
constexpr std::size_t kTypicalFrameSize = 32;

// The usable frames from the start of the image, up to the first unusable one or the
// first whose key cannot be decoded.
struct FrameScan {
    std::vector<FrameSpan> spans;
    // Where the first unusable frame begins.
    std::size_t end = 0;
    // The decoding error of the first frame whose key cannot be decoded; the frames
    // before it may still hold an undecodable value, which comes first in file order.
    std::exception_ptr undecodableKey;
};

FrameScan scanFrames(BinaryReaderImpl& reader, std::size_t size, KeyReplayTable& replays)
{
    FrameScan scan;
    scan.spans.reserve(size / kTypicalFrameSize);
    while (reader.position() < size) {
        const std::size_t offset = reader.position();
        const auto length = reader.checkFrame();
        if (!length)
            break;
        FrameSpan span{offset, *length, 0};
        reader.seek(offset + 4);
        reader.setLimit(span.valueEnd());
        KeyView key;
        try {
            key = reader.readKeyView();
        } catch (...) {
            scan.undecodableKey = std::current_exception();
            break;
        }
        const bool deleted = reader.availableBytes() == 0;
        span.key = replays.apply(key, static_cast<std::uint32_t>(scan.spans.size()), deleted);
        reader.resetLimit();
        reader.seek(offset + *length);
        scan.spans.push_back(span);
    }
    scan.end = reader.position();
    return scan;
}

// How many frames ahead a pass over frames asks for the memory it will go to.
constexpr std::size_t kFetchAhead = 8;

// Checks every value in file order, so that an undecodable frame fails the open even
// when a later frame supersedes it, and the first in file order decides the error.
// Nothing is built: the surviving values stay as their bytes. Notes the size of each
// surviving value and returns their sum.
std::size_t checkValues(BinaryReaderImpl& reader, const std::vector<FrameSpan>& spans, std::vector<KeyReplay>& keys)
{
    std::size_t liveBytes = 0;
    for (std::uint32_t i = 0; i < spans.size(); ++i) {
        // In file order the key records lie scattered.
        if (i + kFetchAhead < spans.size())
            __builtin_prefetch(&keys[spans[i + kFetchAhead].key], 1);
        const FrameSpan& span = spans[i];
        KeyReplay& replay = keys[span.key];
        const std::size_t valueBegin = span.offset + 4 + replay.encodedSize();
        if (valueBegin == span.valueEnd())
            continue;
        reader.seek(valueBegin);
        reader.setLimit(span.valueEnd());
        reader.skipValue();
        reader.resetLimit();
        if (replay.present && replay.lastFrame == i) {
            replay.valueSize = static_cast<std::uint32_t>(reader.position() - valueBegin);
            liveBytes += replay.valueSize;
        }
    }
    return liveBytes;
}

// Sorts distinct keys into key order: by the 64-bit order prefix first, then texts
// eight bytes at a time, each run of equal bytes on its own (a most-significant-digit
// sort whose digits sit next to each other in memory, not in the file image).
class KeySorter {
public:
    explicit KeySorter(const std::vector<KeyReplay>& keys) : keys_(keys) {}

    std::vector<std::uint32_t> sort(std::vector<std::uint32_t> indices)
    {
        std::vector<Entry> entries(indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const KeyView& key = keys_[indices[i]].key;
            entries[i] = {key.isText ? FrameOrder::textPrefix(key.text) : FrameOrder::integerPrefix(key.integer),
                          indices[i]};
        }
        sortRun(entries.data(), entries.data() + entries.size(), 0);
        for (std::size_t i = 0; i < entries.size(); ++i)
            indices[i] = entries[i].index;
        return indices;
    }

private:
    struct Entry {
        std::uint64_t digit;
        std::uint32_t index;
    };

    static constexpr std::size_t kPrefixBytes = 7;

    // Bytes of a text covered by the digits up to this depth.
    static std::size_t covered(int depth) { return kPrefixBytes + 8 * static_cast<std::size_t>(depth); }

    std::string_view textOf(const Entry& entry) const { return keys_[entry.index].key.text; }

    void sortRun(Entry* first, Entry* last, int depth)
    {
        std::sort(first, last, [](const Entry& a, const Entry& b) { return a.digit < b.digit; });
        for (Entry* run = first; run != last;) {
            Entry* runEnd = run + 1;
            while (runEnd != last && runEnd->digit == run->digit)
                ++runEnd;
            if (runEnd - run > 1 && keys_[run->index].key.isText)
                sortEqualDigits(run, runEnd, depth);
            run = runEnd;
        }
    }

    // Texts equal in every byte so far. Those that end here differ only in trailing
    // NUL bytes and come first, shortest first; the others go on with the next digit.
    void sortEqualDigits(Entry* first, Entry* last, int depth)
    {
        const std::size_t done = covered(depth);
        Entry* ongoing = std::stable_partition(first, last, [&](const Entry& e) { return textOf(e).size() <= done; });
        std::sort(first, ongoing, [&](const Entry& a, const Entry& b) { return textOf(a).size() < textOf(b).size(); });
        for (Entry* e = ongoing; e != last; ++e)
            e->digit = FrameOrder::textDigit(textOf(*e), done);
        if (last - ongoing > 1)
            sortRun(ongoing, last, depth + 1);
    }

    const std::vector<KeyReplay>& keys_;
};

}  // namespace

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                          const TypeRegistryImpl& registry)
{
    BinaryReaderImpl reader(bytes, registry);
    KeyReplayTable replays(bytes.size() / (2 * kTypicalFrameSize));
    const FrameScan scan = scanFrames(reader, bytes.size(), replays);
    std::vector<KeyReplay>& keys = replays.keys();
    const std::size_t valueBytes = checkValues(reader, scan.spans, keys);
    if (scan.undecodableKey)
        std::rethrow_exception(scan.undecodableKey);

    std::vector<std::uint32_t> presentKeys;
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        if (keys[i].present)
            presentKeys.push_back(i);
    }
    Keystore::Loading loading = keystore.load(registry, replays.displaced(), presentKeys.size(), valueBytes);
    const std::vector<std::uint32_t> inKeyOrder = KeySorter(keys).sort(std::move(presentKeys));
    std::uint8_t* values = loading.values;
    for (std::size_t n = 0; n < inKeyOrder.size(); ++n) {
        // In key order, the key records and their texts and values in the image lie
        // scattered; the values' copies come out one behind the other.
        if (n + 2 * kFetchAhead < inKeyOrder.size())
            __builtin_prefetch(&keys[inKeyOrder[n + 2 * kFetchAhead]]);
        if (n + kFetchAhead < inKeyOrder.size()) {
            const KeyReplay& ahead = keys[inKeyOrder[n + kFetchAhead]];
            __builtin_prefetch(&scan.spans[ahead.lastFrame]);
            __builtin_prefetch(ahead.key.text.data());
            __builtin_prefetch(ahead.key.text.data() + ahead.key.text.size());  // the value
        }
        const KeyReplay& replay = keys[inKeyOrder[n]];
        const FrameSpan& last = scan.spans[replay.lastFrame];
        Frame frame{replay.key.toKey()};
        frame.length = last.length;
        frame.offset = static_cast<std::int64_t>(last.offset);
        std::memcpy(values, bytes.data() + last.offset + 4 + replay.encodedSize(), replay.valueSize);
        frame.encoded = {values, replay.valueSize};
        values += replay.valueSize;
        loading.index.append(std::move(frame));
    }
    return scan.end == bytes.size() ? -1 : static_cast<std::int64_t>(scan.end);
}

}  // namespace tarnel
