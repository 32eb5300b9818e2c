/*
 * Keeps a track's named passages in a fixed order and converts them to and from their stored map.
 * Reading runs in three stages: malformed entries are dropped, the rest are sorted, and then
 * repeated names are removed. The last two depend on that sequence, since sorting decides which of
 * several namesakes survives. Writing keeps the list's order and checks nothing.
 */
#include "models/section.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace orvanta {

namespace {

const QString kSectionsEntry = QStringLiteral("sections");
const QString kNameEntry = QStringLiteral("name");
const QString kAEntry = QStringLiteral("a");
const QString kBEntry = QStringLiteral("b");

// Where B lies for the order: an open end comes after every point in the track.
double orderOfB(double b)
{
    return b < 0 ? std::numeric_limits<double>::infinity() : b;
}

// Refusing NaN here also protects the sort, which needs a consistent order that comparisons with
// NaN cannot give.
std::optional<double> finiteNumber(const FieldMap& map, const QString& key)
{
    const FieldValue* value = findField(map, key);
    if (value == nullptr || !value->isNumber() || !std::isfinite(value->toDouble()))
        return std::nullopt;
    return value->toDouble();
}

std::optional<Section> sectionFrom(const FieldValue& stored)
{
    const FieldMap* map = stored.get<FieldMap>();
    if (map == nullptr)
        return std::nullopt;
    const FieldValue* name = findField(*map, kNameEntry);
    const std::optional<double> a = finiteNumber(*map, kAEntry);
    const std::optional<double> b = finiteNumber(*map, kBEntry);
    if (name == nullptr || !name->is<QString>() || !a || !b)
        return std::nullopt;
    return Section{*name->get<QString>(), *a, *b};
}

}  // namespace

// With equal A, a B of 20 sorts before a B of -1, which counts as infinity. Two different negative
// ends tie, and the name decides.
bool comesBefore(const Section& x, const Section& y)
{
    return std::make_tuple(x.a, orderOfB(x.b), x.name) < std::make_tuple(y.a, orderOfB(y.b), y.name);
}

// The result points into the list, so it is valid only until the list is changed or destroyed.
const Section* findSection(const SectionList& sections, const QString& name)
{
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&name](const Section& section) { return section.name == name; });
    return found != sections.end() ? &*found : nullptr;
}

// Gaps below the starting number are not filled: two sections named "Intro" and "Abschnitt 3"
// start the search at 3, find it taken and yield "Abschnitt 4".
QString proposedSectionName(const SectionList& sections)
{
    for (std::size_t number = sections.size() + 1;; ++number) {
        QString name = QStringLiteral("Abschnitt %1").arg(number);
        if (findSection(sections, name) == nullptr)
            return name;
    }
}

FieldMap sectionsToMap(const SectionList& sections)
{
    FieldList stored;
    stored.reserve(sections.size());
    for (const Section& section : sections)
        stored.emplace_back(FieldMap{{kNameEntry, section.name}, {kAEntry, section.a}, {kBEntry, section.b}});
    return {{kSectionsEntry, std::move(stored)}};
}

SectionList sectionsFromMap(const std::optional<FieldMap>& map)
{
    const FieldValue* stored = map ? findField(*map, kSectionsEntry) : nullptr;
    const FieldList* entries = stored != nullptr ? stored->get<FieldList>() : nullptr;
    if (entries == nullptr)
        return {};
    SectionList sections;
    for (const FieldValue& entry : *entries) {
        if (std::optional<Section> section = sectionFrom(entry))
            sections.push_back(std::move(*section));
    }
    std::stable_sort(sections.begin(), sections.end(), comesBefore);
    SectionList unique;
    unique.reserve(sections.size());
    for (Section& section : sections) {
        // Of two entries named "Intro" at 30 s and 5 s, the one at 5 s is already in the list when
        // the other arrives.
        if (findSection(unique, section.name) == nullptr)
            unique.push_back(std::move(section));
    }
    return unique;
}

}  // namespace orvanta
