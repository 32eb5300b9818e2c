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
// keys by their parts, so a part is never stored beside its key.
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
    };
    struct FileName {
        QStringView text;
    };
    struct ByFileName {
        using is_transparent = void;
        std::size_t operator()(const LowestKey& key) const noexcept;
        std::size_t operator()(FileName name) const noexcept;
        bool operator()(const LowestKey& a, const LowestKey& b) const noexcept;
        bool operator()(FileName a, const LowestKey& b) const noexcept;
        bool operator()(const LowestKey& a, FileName b) const noexcept;
    };

    std::unordered_set<LowestKey, ByFileName, ByFileName> _lowestKeys;
};

}  // namespace orvanta
