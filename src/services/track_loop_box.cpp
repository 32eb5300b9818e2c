#include "services/track_loop_box.h"

#include "services/box_value_conversion.h"
#include "services/track_key.h"

#include <tarnel/box.h>

#include <QCryptographicHash>

#include <algorithm>

namespace orvanta {

namespace {

const QString kTrackKeyEntry = QStringLiteral("trackKey");
constexpr char kStandInMark = '\x01';

}  // namespace

TrackLoopBox::TrackLoopBox(tarnel::BoxImpl& box) : _box(box)
{
    for (const tarnel::Key& key : _box.keys()) {
        if (auto stored = entry(key)) {
            _holdsLongKeys = _holdsLongKeys || isLong(stored->first);
            index(stored->first);
        }
    }
}

bool TrackLoopBox::isLong(const QString& trackKey)
{
    return !tarnel::Key::isEncodable(trackKey.toStdString());
}

tarnel::Key TrackLoopBox::boxKeyFor(const QString& trackKey)
{
    if (!isLong(trackKey))
        return tarnel::Key(trackKey.toStdString());
    const QByteArray digest = QCryptographicHash::hash(trackKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    return tarnel::Key(kStandInMark + digest.toStdString());
}

std::optional<std::pair<QString, FieldMap>> TrackLoopBox::entry(const tarnel::Key& boxKey) const
{
    const tarnel::Value* value = _box.get(boxKey);
    const tarnel::ValueMap* map = value != nullptr ? value->get<tarnel::ValueMap>() : nullptr;
    if (map == nullptr || !boxKey.isText())
        return std::nullopt;
    FieldMap loop = fromBoxMap(*map);
    QString trackKey = QString::fromStdString(boxKey.asText());
    if (boxKey.asText().starts_with(kStandInMark)) {
        const FieldValue* full = findField(loop, kTrackKeyEntry);
        if (full != nullptr && full->is<QString>() && boxKeyFor(*full->get<QString>()) == boxKey)
            trackKey = *full->get<QString>();
    }
    return std::make_pair(std::move(trackKey), std::move(loop));
}

void TrackLoopBox::index(const QString& trackKey)
{
    _keysByFileName[trackKey::fileNamePart(trackKey)].insert(trackKey);
}

std::optional<FieldMap> TrackLoopBox::loopMap(const QString& trackKey) const
{
    auto stored = entry(boxKeyFor(trackKey));
    if (!stored || stored->first != trackKey)
        return std::nullopt;
    return std::move(stored->second);
}

void TrackLoopBox::put(const QString& trackKey, const FieldMap& loopMap)
{
    FieldMap stored = loopMap;
    const bool longKey = isLong(trackKey);
    if (longKey)
        stored.emplace_back(kTrackKeyEntry, trackKey);
    _box.put(boxKeyFor(trackKey), toBoxValue(stored));
    _holdsLongKeys = _holdsLongKeys || longKey;
    index(trackKey);
}

std::size_t TrackLoopBox::clear()
{
    const std::size_t removed = _box.clear();
    _keysByFileName.clear();
    _holdsLongKeys = false;
    return removed;
}

std::vector<std::pair<QString, FieldMap>> TrackLoopBox::all() const
{
    std::vector<std::pair<QString, FieldMap>> loops;
    loops.reserve(_box.length());
    for (const tarnel::Key& key : _box.keys()) {
        if (auto stored = entry(key))
            loops.push_back(std::move(*stored));
    }
    // Stand-in keys sit wherever their digest falls; put them where their full key belongs.
    if (_holdsLongKeys)
        std::stable_sort(loops.begin(), loops.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return loops;
}

std::optional<QString> TrackLoopBox::firstKeyWithFileName(const QString& fileName) const
{
    const auto found = _keysByFileName.find(fileName);
    if (found == _keysByFileName.end() || found->second.empty())
        return std::nullopt;
    return *found->second.begin();
}

}  // namespace orvanta
