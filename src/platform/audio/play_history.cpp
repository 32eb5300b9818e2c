/*
 * A ring of the latest 512 entries that one writer fills without locks while readers copy entries
 * out. Each slot carries a sequence number that append() changes before and after writing the
 * fields, and read() accepts a copy only if that number is the expected one both before and after.
 * Lookups walk back from the newest entry, so they rely on output frames being appended in
 * ascending order.
 */
#include "platform/audio/play_history.h"

#include <algorithm>

namespace orvanta {
namespace {

// One word: the serial above the gap above the kind.
constexpr int kGapShift = 8;
constexpr int kSerialShift = 16;

}  // namespace

void PlayHistory::append(const Entry& entry) noexcept
{
    // Relaxed is enough because only the writer changes the count.
    const std::uint64_t index = count_.load(std::memory_order_relaxed);
    Slot& slot = slots_[index % kCapacity];
    // Index 513 goes to slot 1, marked 1027 while being written and 1028 when done.
    slot.sequence.store(2 * index + 1, std::memory_order_relaxed);
    // Keeps the field writes from being seen without the odd number; it pairs with the acquire
    // fence in read().
    std::atomic_thread_fence(std::memory_order_release);
    slot.outputFrame.store(entry.outputFrame, std::memory_order_relaxed);
    slot.position.store(entry.position, std::memory_order_relaxed);
    slot.step.store(entry.step, std::memory_order_relaxed);
    slot.serialGapAndKind.store((static_cast<std::uint64_t>(entry.serial) << kSerialShift) |
                                    (static_cast<std::uint64_t>(entry.gap) << kGapShift) |
                                    static_cast<std::uint8_t>(entry.kind),
                                std::memory_order_relaxed);
    slot.wraps.store(entry.wraps, std::memory_order_relaxed);
    slot.sequence.store(2 * index + 2, std::memory_order_release);
    count_.store(index + 1, std::memory_order_release);
}

// The entry written as the index-th; none when the writer has lapped it.
std::optional<PlayHistory::Entry> PlayHistory::read(std::uint64_t index) const noexcept
{
    const Slot& slot = slots_[index % kCapacity];
    const std::uint64_t written = slot.sequence.load(std::memory_order_acquire);
    Entry entry;
    entry.outputFrame = slot.outputFrame.load(std::memory_order_relaxed);
    entry.position = slot.position.load(std::memory_order_relaxed);
    entry.step = slot.step.load(std::memory_order_relaxed);
    const std::uint64_t serialGapAndKind = slot.serialGapAndKind.load(std::memory_order_relaxed);
    entry.wraps = slot.wraps.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // Catches both a slot reused for a later index and one rewritten during the copy.
    if (written != 2 * index + 2 || slot.sequence.load(std::memory_order_relaxed) != written)
        return std::nullopt;
    entry.serial = static_cast<std::uint32_t>(serialGapAndKind >> kSerialShift);
    entry.gap = static_cast<PassGap>((serialGapAndKind >> kGapShift) & 0xFF);
    entry.kind = static_cast<Kind>(serialGapAndKind & 0xFF);
    return entry;
}

std::optional<PlayHistory::Entry> PlayHistory::at(std::int64_t outputFrame) const noexcept
{
    const std::uint64_t count = count_.load(std::memory_order_acquire);
    // The test comes before the decrement, so a count of 0 ends the loop without using a wrapped
    // index.
    for (std::uint64_t index = count; index-- > 0 && count - index <= kCapacity;) {
        const std::optional<Entry> entry = read(index);
        if (!entry)
            return std::nullopt;  // the writer has lapped the reader
        // Going newest first, the first entry that starts at or before the frame is the one in
        // force; of two at the same frame, the later wins.
        if (entry->outputFrame <= outputFrame)
            return entry;
    }
    return std::nullopt;
}

std::vector<PlayHistory::Entry> PlayHistory::between(std::int64_t after, std::int64_t upTo) const
{
    std::vector<Entry> found;
    const std::uint64_t count = count_.load(std::memory_order_acquire);
    for (std::uint64_t index = count; index-- > 0 && count - index <= kCapacity;) {
        const std::optional<Entry> entry = read(index);
        // Older entries start no later and are overwritten sooner, so nothing beyond this point is
        // wanted.
        if (!entry || entry->outputFrame <= after)
            break;
        if (entry->outputFrame <= upTo)
            found.push_back(*entry);
    }
    std::reverse(found.begin(), found.end());
    return found;
}

}  // namespace orvanta
