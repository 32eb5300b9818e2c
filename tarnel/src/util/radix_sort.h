#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarnel {

// Sorts items by an unsigned key of at most `maxKey`, least significant digit first: the
// live frames of a large box (tens of thousands of file offsets) sort several times
// faster so than by comparisons. Stable; `scratch` is working room kept by the caller
// so that repeated sorts do not touch fresh memory each time.
template <typename T, typename KeyOf>
void radixSort(std::vector<T>& items, std::vector<T>& scratch, std::uint64_t maxKey, KeyOf keyOf)
{
    constexpr int kDigitBits = 11;
    constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
    // Below this many items, comparisons cost less than clearing the digit counts.
    constexpr std::size_t kFewItems = 256;
    if (items.size() < kFewItems) {
        std::stable_sort(items.begin(), items.end(),
                         [&keyOf](const T& a, const T& b) { return keyOf(a) < keyOf(b); });
        return;
    }
    scratch.resize(items.size());
    for (int shift = 0; shift == 0 || (shift < 64 && maxKey >> shift != 0); shift += kDigitBits) {
        std::array<std::size_t, kDigits> starts{};
        for (const T& item : items)
            ++starts[(keyOf(item) >> shift) & (kDigits - 1)];
        std::size_t start = 0;
        for (std::size_t& count : starts)
            start += std::exchange(count, start);
        for (const T& item : items)
            scratch[starts[(keyOf(item) >> shift) & (kDigits - 1)]++] = item;
        items.swap(scratch);
    }
}

}  // namespace tarnel
