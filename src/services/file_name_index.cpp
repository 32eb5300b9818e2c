#include "services/file_name_index.h"

#include "services/track_key.h"

#include <QHashFunctions>

namespace orvanta {

void FileNameIndex::add(const QString& trackKey)
{
    const auto [kept, added] = _lowestKeys.insert(LowestKey{trackKey});
    if (!added && trackKey < kept->trackKey)
        kept->trackKey = trackKey;
}

std::optional<QString> FileNameIndex::lowestKey(QStringView fileName) const
{
    const auto found = _lowestKeys.find(FileName{fileName});
    if (found == _lowestKeys.end())
        return std::nullopt;
    return found->trackKey;
}

std::size_t FileNameIndex::ByFileName::operator()(const LowestKey& key) const noexcept
{
    return (*this)(FileName{trackKey::fileNamePart(key.trackKey)});
}

std::size_t FileNameIndex::ByFileName::operator()(FileName name) const noexcept
{
    return qHash(name.text, QHashSeed::globalSeed());
}

bool FileNameIndex::ByFileName::operator()(const LowestKey& a, const LowestKey& b) const noexcept
{
    return trackKey::fileNamePart(a.trackKey) == trackKey::fileNamePart(b.trackKey);
}

bool FileNameIndex::ByFileName::operator()(FileName a, const LowestKey& b) const noexcept
{
    return a.text == trackKey::fileNamePart(b.trackKey);
}

bool FileNameIndex::ByFileName::operator()(const LowestKey& a, FileName b) const noexcept
{
    return trackKey::fileNamePart(a.trackKey) == b.text;
}

}  // namespace orvanta
