#pragma once

#include "models/section.h"

#include <QString>

#include <optional>

namespace orvanta {

class StorageService;

// The sections of each track ("Abschnitte"): named loops the user keeps to return to,
// in the box "sections", which the storage opens when first needed. A track's list is
// read with the loop's fallback to the same file under another key; every change is
// written under the track's own key, as one put of the whole list, and returns the
// list as stored. A change throws the store's error, and then nothing is stored.
class SectionsService {
public:
    explicit SectionsService(StorageService& storage);

    SectionList sectionsFor(const QString& trackKey) const;

    // Keeps A and B under the name, taken without the spaces around it; an empty name
    // becomes proposedSectionName's. A section of that name already there takes the
    // new A and B, so that an adjusted passage can be saved over its old self.
    SectionList save(const QString& trackKey, const QString& name, double a, double b);
    // nullopt, and nothing stored, when no section has the name, or the new name (again
    // without the spaces around it) is empty or another section's.
    std::optional<SectionList> rename(const QString& trackKey, const QString& name, const QString& newName);
    // A name no section has leaves the list as it is.
    SectionList remove(const QString& trackKey, const QString& name);

private:
    SectionList stored(const QString& trackKey, SectionList sections);

    StorageService& _storage;
};

}  // namespace orvanta
