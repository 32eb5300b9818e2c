/*
 * Builds the immutable record of where a slot's tracks come from and converts it to and from a
 * map. Reading is strict about the kind of each entry but lenient about its content: a number as
 * label throws, while an unknown mode text becomes none. Absent and null entries count alike and
 * take defaults. Every record built here passes through make().
 */
#include "models/slot_source.h"

#include "models/type_error.h"

#include <array>

namespace orvanta {

namespace {

// The modes that can be read back; one missing here would still be written by name but load as
// none.
constexpr std::array kModes{SlotMode::none, SlotMode::directory, SlotMode::files};

// The text under key, or nullopt when absent or null; another kind is a type error.
std::optional<QString> readText(const FieldMap& map, const QString& key)
{
    const FieldValue* value = findField(map, key);
    if (value == nullptr || value->isNull())
        return std::nullopt;
    if (const auto* text = value->get<QString>())
        return *text;
    throw TypeError::notASubtype(value->typeName(), QStringLiteral("String?"));
}

// Accepts both a ready string list, the kind toMap hands over, and a generic list, from which
// elements that are not text are skipped. Any other kind throws.
QStringList readTextElements(const FieldMap& map, const QString& key)
{
    const FieldValue* value = findField(map, key);
    if (value == nullptr || value->isNull())
        return {};
    if (const auto* texts = value->get<QStringList>())
        return *texts;
    const auto* list = value->get<FieldList>();
    if (list == nullptr)
        throw TypeError::notASubtype(value->typeName(), QStringLiteral("List<dynamic>?"));
    QStringList kept;
    for (const FieldValue& element : *list) {
        if (const auto* text = element.get<QString>())
            kept.append(*text);
    }
    return kept;
}

// The match is exact, so "Files" with a capital gives none.
SlotMode modeNamed(const QString& name)
{
    for (SlotMode mode : kModes) {
        if (slotModeName(mode) == name)
            return mode;
    }
    return SlotMode::none;
}

}  // namespace

// These texts are the stored form, and modeNamed compares against them; renaming one makes maps
// already stored load as none.
QString slotModeName(SlotMode mode)
{
    switch (mode) {
    case SlotMode::directory:
        return QStringLiteral("directory");
    case SlotMode::files:
        return QStringLiteral("files");
    case SlotMode::none:
        break;
    }
    return QStringLiteral("none");
}

QString slotModePrintable(SlotMode mode)
{
    return QStringLiteral("SlotMode.") + slotModeName(mode);
}

SlotSourcePtr SlotSource::empty(int slot)
{
    return make(slot, SlotMode::none, emptyLabel, std::nullopt, {});
}

SlotSourcePtr SlotSource::make(int slot, SlotMode mode, QString label, std::optional<QString> folderPath,
                               QStringList filePaths)
{
    return std::make_shared<const SlotSource>(slot, mode, std::move(label), std::move(folderPath),
                                              std::move(filePaths));
}

FieldMap SlotSource::toMap() const
{
    // A missing folder is written as an explicit null, which readText turns back into nullopt.
    return {
        {QStringLiteral("mode"), slotModeName(mode)},
        {QStringLiteral("folderPath"), folderPath ? FieldValue(*folderPath) : FieldValue()},
        {QStringLiteral("label"), label},
        {QStringLiteral("filePaths"), filePaths},
    };
}

// All four entries are read whatever the mode, so a folder path of the wrong kind throws even for
// mode none. An empty label is kept; only an absent or null one becomes emptyLabel.
SlotSourcePtr SlotSource::fromMap(int slot, const std::optional<FieldMap>& map)
{
    if (!map)
        return empty(slot);
    const SlotMode mode = modeNamed(readText(*map, QStringLiteral("mode")).value_or(QStringLiteral("none")));
    QStringList filePaths = readTextElements(*map, QStringLiteral("filePaths"));
    QString label = readText(*map, QStringLiteral("label")).value_or(emptyLabel);
    std::optional<QString> folderPath = readText(*map, QStringLiteral("folderPath"));
    return make(slot, mode, std::move(label), std::move(folderPath), std::move(filePaths));
}

}  // namespace orvanta
