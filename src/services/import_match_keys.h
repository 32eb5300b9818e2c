#pragma once

#include "services/hashed_places.h"
#include "services/loop_db_service.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstddef>
#include <vector>

namespace orvanta {

// The keys an import matches against (the working map's keys): the stored ones (none
// under replace) and those it creates, grouped by file-name part, each group in the
// order its keys became known. A key's own group tells whether it is known, so one
// lookup serves an entry. The import adds a key only to an empty group (a key whose
// file name is known goes to the fallback instead), so no group grows longer than the
// store made it. The keys are those of the snapshot and the file, which outlive this.
class LoopDbService::MatchKeys {
public:
    using Group = QVarLengthArray<const QString*, 1>;

    // Room for this many file names at once; more make the table grow.
    explicit MatchKeys(std::size_t expectedNames);

    // The group of a key's file-name part; empty when none is known. Valid until the
    // next call.
    Group& groupOf(const QString& key);

    static bool contains(const Group& group, const QString& key);

private:
    struct Named {
        QStringView name;
        std::size_t hash;
        Group group;
    };

    std::vector<Named> _names;  // in the order they became known
    HashedPlaces _places;
};

}  // namespace orvanta
