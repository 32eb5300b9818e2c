#include "platform/audio/play_history.h"

namespace orvanta {

void PlayHistory::append(const Entry& entry) noexcept
{
    const std::uint64_t index = count_.load(std::memory_order_relaxed);
    Slot& slot = slots_[index % kCapacity];
    slot.sequence.store(2 * index + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.outputFrame.store(entry.outputFrame, std::memory_order_relaxed);
    slot.position.store(entry.position, std::memory_order_relaxed);
    slot.step.store(entry.step, std::memory_order_relaxed);
    slot.serialAndKind.store((static_cast<std::uint64_t>(entry.serial) << 8) | static_cast<std::uint8_t>(entry.kind),
                             std::memory_order_relaxed);
    slot.wraps.store(entry.wraps, std::memory_order_relaxed);
    slot.sequence.store(2 * index + 2, std::memory_order_release);
    count_.store(index + 1, std::memory_order_release);
}

std::optional<PlayHistory::Entry> PlayHistory::at(std::int64_t outputFrame) const noexcept
{
    const std::uint64_t count = count_.load(std::memory_order_acquire);
    for (std::uint64_t index = count; index-- > 0 && count - index <= kCapacity;) {
        const Slot& slot = slots_[index % kCapacity];
        const std::uint64_t written = slot.sequence.load(std::memory_order_acquire);
        Entry entry;
        entry.outputFrame = slot.outputFrame.load(std::memory_order_relaxed);
        entry.position = slot.position.load(std::memory_order_relaxed);
        entry.step = slot.step.load(std::memory_order_relaxed);
        const std::uint64_t serialAndKind = slot.serialAndKind.load(std::memory_order_relaxed);
        entry.wraps = slot.wraps.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (written != 2 * index + 2 || slot.sequence.load(std::memory_order_relaxed) != written)
            return std::nullopt;  // the writer has lapped the reader
        entry.serial = static_cast<std::uint32_t>(serialAndKind >> 8);
        entry.kind = static_cast<Kind>(serialAndKind & 0xFF);
        if (entry.outputFrame <= outputFrame)
            return entry;
    }
    return std::nullopt;
}

}  // namespace orvanta
