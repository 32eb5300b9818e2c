#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace orvanta {

// One playable audio file of a slot. Made only by the library service.
struct TrackItem {
    int slot = 0;
    QString path;
    QString name;  // base name with extension, as the file system spells it
    QString key;   // the track key under which the loop and the last selection live
};

using TrackItemPtr = std::shared_ptr<const TrackItem>;
using TrackList = QList<TrackItemPtr>;

inline TrackItemPtr makeTrackItem(int slot, QString path, QString name, QString key)
{
    return std::make_shared<const TrackItem>(TrackItem{slot, std::move(path), std::move(name), std::move(key)});
}

}  // namespace orvanta
