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

bool isStandIn(const tarnel::Key& boxKey)
{
    return boxKey.asText().starts_with(kStandInMark);
}

}  // namespace

TrackLoopBox::TrackLoopBox(tarnel::BoxImpl& box) : _box(box)
{
    _byFileName.reserve(_box.length());
    _box.forEach([this](const tarnel::Key& key, const tarnel::Value& value) {
        if (auto stored = entry(key, &value)) {
            _holdsLongKeys = _holdsLongKeys || isStandIn(key);
            _byFileName.add(stored->first);
        } else {
            _holdsOtherEntries = true;
        }
    });
}

tarnel::Key TrackLoopBox::boxKeyFor(const QString& trackKey)
{
    std::string utf8 = toUtf8String(trackKey);
    if (tarnel::Key::isEncodable(utf8))
        return tarnel::Key(std::move(utf8));
    const QByteArray digest = QCryptographicHash::hash(trackKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    return tarnel::Key(kStandInMark + digest.toStdString());
}

std::optional<std::pair<QString, FieldMap>> TrackLoopBox::entry(const tarnel::Key& boxKey,
                                                                const tarnel::Value* value)
{
    const tarnel::ValueMap* map = value != nullptr ? value->get<tarnel::ValueMap>() : nullptr;
    if (map == nullptr || !boxKey.isText())
        return std::nullopt;
    FieldMap loop = fromBoxMap(*map);
    QString trackKey = QString::fromStdString(boxKey.asText());
    if (isStandIn(boxKey)) {
        const FieldValue* full = findField(loop, kTrackKeyEntry);
        if (full != nullptr && full->is<QString>() && boxKeyFor(*full->get<QString>()) == boxKey)
            trackKey = *full->get<QString>();
    }
    return std::make_pair(std::move(trackKey), std::move(loop));
}

std::optional<FieldMap> TrackLoopBox::loopMap(const QString& trackKey) const
{
    const tarnel::Key boxKey = boxKeyFor(trackKey);
    auto stored = entry(boxKey, _box.get(boxKey));
    if (!stored || stored->first != trackKey)
        return std::nullopt;
    return std::move(stored->second);
}

tarnel::ValueMap TrackLoopBox::storedMap(const QString& trackKey, bool standIn, const FieldMap& loopMap)
{
    tarnel::ValueMap stored = toBoxMap(loopMap);
    if (standIn)
        stored.emplace_back(toUtf8String(kTrackKeyEntry), toUtf8String(trackKey));
    return stored;
}

void TrackLoopBox::put(const QString& trackKey, const FieldMap& loopMap)
{
    const tarnel::Key boxKey = boxKeyFor(trackKey);
    const bool standIn = isStandIn(boxKey);
    bool added = false;
    try {
        added = _box.put(boxKey, storedMap(trackKey, standIn, loopMap));
    } catch (...) {
        // A compaction that fails after the put's frame is in the file fails the put,
        // yet the box holds the loop from now on, and so must the bookkeeping.
        const tarnel::Value* now = _box.get(boxKey);
        if (now != nullptr && *now == tarnel::Value(storedMap(trackKey, standIn, loopMap)))
            noteStored(trackKey, standIn, true);
        throw;
    }
    // A key the box held before is in the index already, unless it held no loop.
    noteStored(trackKey, standIn, added || _holdsOtherEntries);
}

void TrackLoopBox::noteStored(const QString& trackKey, bool standIn, bool mayBeNewToTheIndex)
{
    _holdsLongKeys = _holdsLongKeys || standIn;
    if (mayBeNewToTheIndex)
        _byFileName.add(trackKey);
}

std::size_t TrackLoopBox::clear()
{
    const std::size_t removed = _box.clear();
    _byFileName.clear();
    _holdsLongKeys = false;
    _holdsOtherEntries = false;
    return removed;
}

TrackLoopList TrackLoopBox::all() const
{
    TrackLoopList loops;
    loops.reserve(_box.length());
    // Each map becomes its record at once, so the maps of 100,000 loops never exist together.
    _box.forEach([&loops](const tarnel::Key& key, const tarnel::Value& value) {
        if (auto stored = entry(key, &value))
            loops.emplace_back(std::move(stored->first), TrackLoop::fromMap(stored->second));
    });
    // Stand-in keys sit wherever their digest falls; put them where their full key belongs.
    if (_holdsLongKeys)
        std::stable_sort(loops.begin(), loops.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return loops;
}

std::optional<QString> TrackLoopBox::firstKeyWithFileName(const QString& fileName) const
{
    return _byFileName.lowestKey(fileName);
}

}  // namespace orvanta
