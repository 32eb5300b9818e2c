#pragma once

#include "models/section.h"
#include "services/track_keyed_box.h"

namespace orvanta {

// The "sections" box: the named loops of each track key, in the stored form of
// sectionsToMap; long keys as TrackKeyedBox keeps them.
class SectionsBox {
public:
    explicit SectionsBox(tarnel::BoxImpl& box) : _maps(box) {}

    // The sections of this key or, failing that, of the same file under another key
    // (the loop's fallback); none when neither has any stored.
    SectionList sectionsFor(const QString& trackKey) const;
    // Stores the whole list under the key, an empty one too: a track whose sections
    // were all deleted keeps none, rather than falling back to another key's.
    void save(const QString& trackKey, const SectionList& sections);

private:
    TrackKeyedBox _maps;
};

}  // namespace orvanta
