/*
 * Stores one field map per track key and finds it again by exact key or by file name. A key the
 * store cannot encode is replaced by a digest, and the full key is kept inside the map. The
 * constructor indexes the existing entries by file name; put and clear keep that index and the two
 * flags in step with the box, and mapForFile turns to the index when the exact key has no map.
 */
#include "services/track_keyed_box.h"

#include "services/box_value_conversion.h"
#include "services/track_key.h"

#include <tarnel/box.h>

#include <QCryptographicHash>

namespace orvanta {

namespace {

const QString kTrackKeyEntry = QStringLiteral("trackKey");
constexpr char kStandInMark = '\x01';

// Called with text keys only: entry rejects other keys beforehand, and boxKeyFor makes no others.
bool isStandIn(const tarnel::Key& boxKey)
{
    return boxKey.asText().starts_with(kStandInMark);
}

}  // namespace

TrackKeyedBox::TrackKeyedBox(tarnel::BoxImpl& box) : _box(box)
{
    _byFileName.reserve(_box.length());
    _box.forEach([this](const tarnel::Key& key, const tarnel::Value& value) {
        if (auto stored = entry(key, &value)) {
            _holdsLongKeys = _holdsLongKeys || isStandIn(key);
            _byFileName.add(stored->first);
        } else {
            // Such an entry is not indexed. The flag makes put index its key even if the box
            // already held that key.
            _holdsOtherEntries = true;
        }
    });
}

tarnel::Key TrackKeyedBox::boxKeyFor(const QString& trackKey)
{
    std::string utf8 = toUtf8String(trackKey);
    if (tarnel::Key::isEncodable(utf8))
        return tarnel::Key(std::move(utf8));
    // The same track key gives the same digest, so the entry can be found again without a search;
    // mark and hex digits make 65 characters.
    const QByteArray digest = QCryptographicHash::hash(trackKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    return tarnel::Key(kStandInMark + digest.toStdString());
}

std::optional<std::pair<QString, FieldMap>> TrackKeyedBox::entry(const tarnel::Key& boxKey,
                                                                 const tarnel::Value* value)
{
    const tarnel::ValueMap* map = value != nullptr ? value->get<tarnel::ValueMap>() : nullptr;
    if (map == nullptr || !boxKey.isText())
        return std::nullopt;
    FieldMap fields = fromBoxMap(*map);
    QString trackKey = QString::fromUtf8(QByteArrayView(boxKey.asText()));
    if (isStandIn(boxKey)) {
        const FieldValue* full = findField(fields, kTrackKeyEntry);
        if (full != nullptr && full->is<QString>() && boxKeyFor(*full->get<QString>()) == boxKey)
            trackKey = *full->get<QString>();
    }
    return std::make_pair(std::move(trackKey), std::move(fields));
}

std::optional<FieldMap> TrackKeyedBox::map(const QString& trackKey) const
{
    const tarnel::Key boxKey = boxKeyFor(trackKey);
    auto stored = entry(boxKey, _box.get(boxKey));
    if (!stored || stored->first != trackKey)
        return std::nullopt;
    return std::move(stored->second);
}

std::optional<FieldMap> TrackKeyedBox::mapForFile(const QString& trackKey) const
{
    // An empty map stored under the own key counts as found and prevents the fallback.
    if (std::optional<FieldMap> own = map(trackKey))
        return own;
    if (const std::optional<QString> sameFile = firstKeyWithFileName(trackKey::fileNamePart(trackKey).toString()))
        return map(*sameFile);
    return std::nullopt;
}

tarnel::ValueMap TrackKeyedBox::storedMap(const QString& trackKey, bool standIn, const FieldMap& map)
{
    tarnel::ValueMap stored = toBoxMap(map);
    // The digest cannot be reversed, so entry needs this field to recover the track key.
    if (standIn)
        stored.emplace_back(toUtf8String(kTrackKeyEntry), toUtf8String(trackKey));
    return stored;
}

void TrackKeyedBox::put(const QString& trackKey, const FieldMap& map)
{
    const tarnel::Key boxKey = boxKeyFor(trackKey);
    const bool standIn = isStandIn(boxKey);
    bool added = false;
    try {
        added = _box.put(boxKey, storedMap(trackKey, standIn, map));
    } catch (...) {
        // A compaction that fails after the put's frame is in the file fails the put,
        // yet the box holds the map from now on, and so must the bookkeeping.
        const tarnel::Value* now = _box.get(boxKey);
        // Comparing the box's value with the intended one shows whether the put took effect. The
        // last argument is true because the throw kept put from reporting whether the key was new.
        if (now != nullptr && *now == tarnel::Value(storedMap(trackKey, standIn, map)))
            noteStored(trackKey, standIn, true);
        throw;
    }
    // A key the box held before is in the index already, unless it held no map.
    noteStored(trackKey, standIn, added || _holdsOtherEntries);
}

void TrackKeyedBox::noteStored(const QString& trackKey, bool standIn, bool mayBeNewToTheIndex)
{
    _holdsLongKeys = _holdsLongKeys || standIn;
    if (mayBeNewToTheIndex)
        _byFileName.add(trackKey);
}

std::size_t TrackKeyedBox::clear()
{
    const std::size_t removed = _box.clear();
    // Runs after the box's own clear, so that if that throws, the index and flags are left
    // unchanged.
    _byFileName.clear();
    _holdsLongKeys = false;
    _holdsOtherEntries = false;
    return removed;
}

void TrackKeyedBox::forEach(const std::function<void(QString trackKey, FieldMap map)>& visit) const
{
    _box.forEach([&visit](const tarnel::Key& key, const tarnel::Value& value) {
        if (auto stored = entry(key, &value))
            visit(std::move(stored->first), std::move(stored->second));
    });
}

std::size_t TrackKeyedBox::size() const
{
    // Counts the box's entries, including those without a map or a text key, which forEach skips.
    return _box.length();
}

std::optional<QString> TrackKeyedBox::firstKeyWithFileName(const QString& fileName) const
{
    return _byFileName.lowestKey(fileName);
}

}  // namespace orvanta
