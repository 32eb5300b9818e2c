#pragma once

#include "models/field_value.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// One named passage of a track that the user keeps to loop again later ("Intro",
// "Solo T. 17–24"): A and B in seconds as the loop has them, a negative b meaning
// the end of the track. A plain value, compared by its fields.
struct Section {
    QString name;
    double a = 0.0;
    double b = -1.0;

    bool operator==(const Section&) const = default;
};

// A track's sections in their order (see comesBefore); no two share a name.
using SectionList = std::vector<Section>;

// The order of a track's sections: by A; for the same A by B, an open end (negative
// b) after every B in the track; for the same A and B by name in code-unit order.
bool comesBefore(const Section& x, const Section& y);

// The section of that name, or nullptr.
const Section* findSection(const SectionList& sections, const QString& name);

// The name a new section gets when the user gives none: "Abschnitt N" with the
// lowest N, counting from the list's size + 1, that no section of the list has.
QString proposedSectionName(const SectionList& sections);

// The stored form of a track's sections: {"sections": [{"name", "a", "b"}, ...]},
// a and b always doubles, in the list's order.
FieldMap sectionsToMap(const SectionList& sections);

// Reads the stored form back in order. None, or anything else than that form, gives
// no sections; an entry without a text name or with a or b that is no finite number
// is left out, and of entries with the same name the first in order counts: a damaged
// entry never costs the others.
SectionList sectionsFromMap(const std::optional<FieldMap>& map);

}  // namespace orvanta
