/*
 * Turns a section list into one stored map per track key, and back again.
 */
#include "services/sections_box.h"

namespace orvanta {

SectionList SectionsBox::sectionsFor(const QString& trackKey) const
{
    return sectionsFromMap(_maps.mapForFile(trackKey));
}

void SectionsBox::save(const QString& trackKey, const SectionList& sections)
{
    _maps.put(trackKey, sectionsToMap(sections));
}

}  // namespace orvanta
