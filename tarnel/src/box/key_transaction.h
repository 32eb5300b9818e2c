#pragma once

#include "binary/frame.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace tarnel {

// One batch of frames applied to the index while its file write is pending.
struct KeyTransaction {
    // Keys of the batch's non-deletion frames, in batch order.
    std::vector<Key> added;
    // Key -> the frame this batch displaced from the index.
    std::unordered_map<Key, Frame, KeyHash> deleted;

    bool adds(const Key& key) const { return std::find(added.begin(), added.end(), key) != added.end(); }
    bool displaced(const Key& key) const { return deleted.contains(key); }
};

}  // namespace tarnel
