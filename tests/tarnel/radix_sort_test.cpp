#include "util/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace tarnel {
namespace {

// Items are (key, original position): equal keys must keep their order, and every
// digit of the largest key must be sorted, whatever the number of passes.
TEST(RadixSort, OrdersLikeAStableSortForEveryKeyRange)
{
    const struct {
        std::size_t items;
        std::uint64_t keyRange;
    } cases[] = {
        {0, 1}, {1, 1}, {255, 1000}, {256, 1},  {257, 2047}, {3000, 2048},
        {3000, 40}, {5000, std::uint64_t{1} << 23}, {5000, std::uint64_t{1} << 40}, {2000, ~std::uint64_t{0}},
    };
    std::mt19937_64 random(7);
    std::vector<std::pair<std::uint64_t, std::size_t>> scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items below " + std::to_string(c.keyRange));
        std::vector<std::pair<std::uint64_t, std::size_t>> items;
        std::uint64_t maxKey = 0;
        for (std::size_t i = 0; i < c.items; ++i) {
            const std::uint64_t key = c.keyRange == ~std::uint64_t{0} ? random() : random() % c.keyRange;
            items.emplace_back(key, i);
            maxKey = std::max(maxKey, key);
        }
        auto expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        radixSort(items, scratch, maxKey, [](const auto& item) { return item.first; });
        EXPECT_EQ(items, expected);
    }
}

}  // namespace
}  // namespace tarnel
