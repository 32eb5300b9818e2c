#include "services/track_key.h"

#include <QStringList>

namespace orvanta::trackKey {

QString folderSlotKey(int slot, const QString& fileName)
{
    return QStringLiteral("fs:%1:").arg(slot) + fileName;
}

QString fileSlotKey(int slot, const QString& fileName, std::int64_t size, std::int64_t modifiedMillis)
{
    return QStringLiteral("file:%1:").arg(slot) + fileName + QStringLiteral(":%1:%2").arg(size).arg(modifiedMillis);
}

std::int64_t floorMillis(std::int64_t micros)
{
    std::int64_t millis = micros / 1000;
    if (micros % 1000 < 0)
        --millis;
    return millis;
}

QString fileNamePart(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return key;
    const qsizetype afterSecondColon = parts[0].size() + parts[1].size() + 2;
    if (parts[0] == QLatin1String("fs"))
        return key.mid(afterSecondColon);
    if (parts[0] == QLatin1String("file") && parts.size() >= 5) {
        const qsizetype tail = parts[parts.size() - 2].size() + parts.back().size() + 2;
        return key.mid(afterSecondColon, key.size() - afterSecondColon - tail);
    }
    return parts[2];
}

}  // namespace orvanta::trackKey
