#include "io/frame_helper.h"

#include "binary/binary_reader_impl.h"

#include <algorithm>
#include <cstdint>

namespace tarnel {

namespace {

// Where a usable frame lies in the image; its key still points into the image.
struct FrameSpan {
    KeyView key;
    std::size_t offset;
    std::uint32_t length;
    std::size_t valueBegin;
    bool deleted;

    std::size_t valueEnd() const { return offset + length - 4; }
};

// The usable frames from the start of the image; `end` is where the first unusable
// one begins.
std::vector<FrameSpan> scanFrames(BinaryReaderImpl& reader, std::size_t size, std::size_t& end)
{
    std::vector<FrameSpan> spans;
    while (reader.position() < size) {
        const std::size_t offset = reader.position();
        const auto length = reader.checkFrame();
        if (!length)
            break;
        FrameSpan span{{}, offset, *length, 0, false};
        reader.seek(offset + 4);
        reader.setLimit(span.valueEnd());
        span.key = reader.readKeyView();
        span.valueBegin = reader.position();
        span.deleted = reader.availableBytes() == 0;
        reader.resetLimit();
        reader.seek(offset + *length);
        spans.push_back(span);
    }
    end = reader.position();
    return spans;
}

int compareKeyViews(const KeyView& a, const KeyView& b)
{
    if (a.isText != b.isText)
        return a.isText ? 1 : -1;
    if (!a.isText)
        return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    return compareUtf16Order(a.text, b.text);
}

// Frame indices ordered by key, and by file order within one key.
std::vector<std::uint32_t> sortByKey(const std::vector<FrameSpan>& spans)
{
    struct Entry {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    std::vector<Entry> entries(spans.size());
    for (std::uint32_t i = 0; i < spans.size(); ++i) {
        const KeyView& key = spans[i].key;
        entries[i] = {key.isText ? FrameOrder::textPrefix(key.text) : FrameOrder::integerPrefix(key.integer), i};
    }
    std::sort(entries.begin(), entries.end(), [&spans](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int comparison = compareKeyViews(spans[a.index].key, spans[b.index].key);
        return comparison != 0 ? comparison < 0 : a.index < b.index;
    });
    std::vector<std::uint32_t> order(entries.size());
    std::transform(entries.begin(), entries.end(), order.begin(), [](const Entry& e) { return e.index; });
    return order;
}

constexpr std::uint32_t kSuperseded = UINT32_MAX;

}  // namespace

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                          const TypeRegistryImpl& registry)
{
    BinaryReaderImpl reader(bytes, registry);
    std::size_t end = 0;
    const std::vector<FrameSpan> spans = scanFrames(reader, bytes.size(), end);
    const std::vector<std::uint32_t> order = sortByKey(spans);

    // Replay each key's frames in file order: every frame that finds the key present
    // displaces a frame; the key's last frame survives unless it is a deletion.
    std::vector<std::uint32_t> slotOf(spans.size(), kSuperseded);
    std::vector<Frame> live;
    std::size_t displaced = 0;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first;
        while (last + 1 < order.size() && compareKeyViews(spans[order[first]].key, spans[order[last + 1]].key) == 0)
            ++last;
        bool present = false;
        for (std::size_t i = first; i <= last; ++i) {
            displaced += present ? 1 : 0;
            present = !spans[order[i]].deleted;
        }
        if (present) {
            const FrameSpan& span = spans[order[last]];
            slotOf[order[last]] = static_cast<std::uint32_t>(live.size());
            Frame frame{span.key.toKey()};
            frame.length = span.length;
            frame.offset = static_cast<std::int64_t>(span.offset);
            live.push_back(std::move(frame));
        }
        first = last + 1;
    }

    // Decode every value in file order, so that an undecodable frame fails the open
    // even when a later frame supersedes it; keep only the surviving ones.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const FrameSpan& span = spans[i];
        if (span.deleted)
            continue;
        reader.seek(span.valueBegin);
        reader.setLimit(span.valueEnd());
        Value value = reader.read();
        reader.resetLimit();
        if (slotOf[i] != kSuperseded)
            live[slotOf[i]].value = std::move(value);
    }

    keystore.assignLoaded(std::move(live), displaced);
    return end == bytes.size() ? -1 : static_cast<std::int64_t>(end);
}

}  // namespace tarnel
