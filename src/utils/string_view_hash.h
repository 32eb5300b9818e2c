#pragma once

#include <QHashFunctions>
#include <QStringView>

#include <cstddef>

namespace orvanta {

// Hash and equality for std::unordered_map and std::unordered_set keyed by texts, so
// that a QStringView finds a QString key without a QString being made for the search.
struct StringViewHash {
    using is_transparent = void;
    std::size_t operator()(QStringView text) const noexcept { return qHash(text, QHashSeed::globalSeed()); }
};

struct StringViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

}  // namespace orvanta
