#include "util/large_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using tarnel::LargeAllocator;
using tarnel::LargeMemory;

// Around the size where requests turn large and around the 2 MB pages they come in,
// every byte asked for must be usable, aligned for any type, and apart from the bytes
// of other requests alive at the same time.
TEST(LargeMemory, EveryRequestedByteIsUsableAndApartFromOtherRequests)
{
    const std::size_t huge = std::size_t{2} << 20;
    const std::size_t sizes[] = {1, 4096, LargeMemory::kThreshold - 1, LargeMemory::kThreshold,
                                 huge - 1, huge, huge + 1, 3 * huge + 17};
    std::vector<std::pair<std::uint8_t*, std::size_t>> held;
    for (const std::size_t size : sizes) {
        auto* memory = static_cast<std::uint8_t*>(LargeMemory::allocate(size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignof(std::max_align_t), 0u) << size;
        std::memset(memory, static_cast<int>(size % 251), size);
        held.emplace_back(memory, size);
    }
    for (const auto& [memory, size] : held) {
        EXPECT_EQ(memory[0], size % 251) << size;
        EXPECT_EQ(memory[size - 1], size % 251) << size;
        LargeMemory::release(memory, size);
    }
}

// A large container leaves elements made without a value as their type leaves them,
// and still gives elements with defaults or values exactly those.
TEST(LargeMemory, ContainersKeepTheirElementsDefaultsAndValues)
{
    struct WithDefault {
        std::uint64_t hash = 7;
    };
    const std::size_t count = LargeMemory::kThreshold / sizeof(WithDefault) + 1;
    std::vector<WithDefault, LargeAllocator<WithDefault>> defaults(count);
    EXPECT_EQ(defaults.front().hash, 7u);
    EXPECT_EQ(defaults.back().hash, 7u);
    std::vector<int, LargeAllocator<int>> filled(count, 5);
    filled.resize(2 * count, 9);
    EXPECT_EQ(filled[count - 1], 5);
    EXPECT_EQ(filled[2 * count - 1], 9);
}
