#include "services/file_name_index.h"

#include "services/track_key.h"

#include <QHashFunctions>

namespace orvanta {

FileNameIndex::FileName::FileName(QStringView text) : text(text), hash(qHash(text, QHashSeed::globalSeed())) {}

void FileNameIndex::add(const QString& trackKey)
{
    const std::size_t hash = FileName(trackKey::fileNamePart(trackKey)).hash;
    const auto [kept, added] = _lowestKeys.insert(LowestKey{trackKey, hash});
    if (!added && trackKey < kept->trackKey)
        kept->trackKey = trackKey;
}

std::optional<QString> FileNameIndex::lowestKey(QStringView fileName) const
{
    const auto found = _lowestKeys.find(FileName(fileName));
    if (found == _lowestKeys.end())
        return std::nullopt;
    return found->trackKey;
}

bool FileNameIndex::ByFileName::operator()(const LowestKey& a, const LowestKey& b) const noexcept
{
    return a.hash == b.hash && trackKey::fileNamePart(a.trackKey) == trackKey::fileNamePart(b.trackKey);
}

bool FileNameIndex::ByFileName::operator()(const FileName& a, const LowestKey& b) const noexcept
{
    return a.hash == b.hash && a.text == trackKey::fileNamePart(b.trackKey);
}

}  // namespace orvanta
