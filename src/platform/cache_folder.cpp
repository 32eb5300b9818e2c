/*
 * Builds the path of the waveform folder below Qt's cache location; it only composes text and
 * creates nothing.
 */
#include "platform/cache_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace orvanta {

QString waveformCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {};
    return QDir(cache).filePath(QStringLiteral("waveforms"));
}

}  // namespace orvanta
