#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <unordered_set>

namespace orvanta {

// The lowest track key (code-unit order) of every file-name part, for the fallback to
// the same file in another slot. Keys only ever leave all together, so the lowest key
// per part is all it keeps. A kept key stands for its part: the set hashes and compares
// keys by their parts, so a part is never stored beside its key; its hash is, so that
// growing the set and probing it touch no key's text.
class FileNameIndex {
public:
    void reserve(std::size_t keys) { _lowestKeys.reserve(keys); }
    void add(const QString& trackKey);
    std::optional<QString> lowestKey(QStringView fileName) const;
    void clear() { _lowestKeys.clear(); }

private:
    // Replacing the key by a lower one of the same part keeps its hash and place.
    struct LowestKey {
        mutable QString trackKey;
        std::size_t hash;
    };
    struct FileName {
        explicit FileName(QStringView text);
        QStringView text;
        std::size_t hash;
    };
    struct ByFileName {
        using is_transparent = void;
        std::size_t operator()(const LowestKey& key) const noexcept { return key.hash; }
        std::size_t operator()(const FileName& name) const noexcept { return name.hash; }
        bool operator()(const LowestKey& a, const LowestKey& b) const noexcept;
        bool operator()(const FileName& a, const LowestKey& b) const noexcept;
        bool operator()(const LowestKey& a, const FileName& b) const noexcept { return (*this)(b, a); }
    };

    std::unordered_set<LowestKey, ByFileName, ByFileName> _lowestKeys;
};

}  // namespace orvanta
