/*
 * Edits a track's named loops: each change reads the whole list, alters a copy in memory and
 * passes it to stored, which sorts and saves it. Since the read may fall back to another key of
 * the same file, the first change also copies that list under the track's own key.
 */
#include "services/sections_service.h"

#include "services/sections_box.h"
#include "services/storage_service.h"

#include <algorithm>
#include <utility>

namespace orvanta {

SectionsService::SectionsService(StorageService& storage) : _storage(storage) {}

SectionList SectionsService::sectionsFor(const QString& trackKey) const
{
    return _storage.sections().sectionsFor(trackKey);
}

SectionList SectionsService::save(const QString& trackKey, const QString& name, double a, double b)
{
    SectionList sections = sectionsFor(trackKey);
    QString wanted = name.trimmed();
    if (wanted.isEmpty())
        wanted = proposedSectionName(sections);
    // Erasing before appending replaces a section of the same name. The lambda refers to wanted,
    // so it may be moved from only afterwards.
    std::erase_if(sections, [&wanted](const Section& section) { return section.name == wanted; });
    sections.push_back(Section{std::move(wanted), a, b});
    return stored(trackKey, std::move(sections));
}

std::optional<SectionList> SectionsService::rename(const QString& trackKey, const QString& name,
                                                   const QString& newName)
{
    SectionList sections = sectionsFor(trackKey);
    const QString wanted = newName.trimmed();
    const auto renamed = std::find_if(sections.begin(), sections.end(),
                                      [&name](const Section& section) { return section.name == name; });
    if (renamed == sections.end() || wanted.isEmpty())
        return std::nullopt;
    // Must precede the search below, which would find this very section and refuse its unchanged
    // name.
    if (wanted == name)
        return sections;
    if (findSection(sections, wanted) != nullptr)
        return std::nullopt;
    renamed->name = wanted;
    return stored(trackKey, std::move(sections));
}

SectionList SectionsService::remove(const QString& trackKey, const QString& name)
{
    SectionList sections = sectionsFor(trackKey);
    // Without a match nothing is written, so a list read from another key is not copied to this
    // one.
    if (std::erase_if(sections, [&name](const Section& section) { return section.name == name; }) == 0)
        return sections;
    return stored(trackKey, std::move(sections));
}

// Puts the list in its order and stores it whole.
SectionList SectionsService::stored(const QString& trackKey, SectionList sections)
{
    // Stable, so that sections which comesBefore ranks equal keep their order, a newly appended
    // one last.
    std::stable_sort(sections.begin(), sections.end(), comesBefore);
    _storage.sections().save(trackKey, sections);
    return sections;
}

}  // namespace orvanta
