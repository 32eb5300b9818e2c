/*
 * Builds the text keys that identify tracks and takes the file name back out of them. fileNamePart
 * relies on the separators the two builders write, so the three must change together.
 */
#include "services/track_key.h"


namespace orvanta::trackKey {

QString folderSlotKey(int slot, const QString& fileName)
{
    // The name is joined with + rather than arg, so a "%1" inside it stays as it is.
    return QStringLiteral("fs:%1:").arg(slot) + fileName;
}

QString fileSlotKey(int slot, const QString& fileName, std::int64_t size, std::int64_t modifiedMillis)
{
    return QStringLiteral("file:%1:").arg(slot) + fileName + QStringLiteral(":%1:%2").arg(size).arg(modifiedMillis);
}

std::int64_t floorMillis(std::int64_t micros)
{
    std::int64_t millis = micros / 1000;
    // Division rounds toward zero, so a negative remainder needs one less: -1500 gives -1, then
    // -2, while -2000 stays -2.
    if (micros % 1000 < 0)
        --millis;
    return millis;
}

QStringView fileNamePart(QStringView key)
{
    // Scans for the separators instead of splitting: the import and the storage's
    // index call this for every key.
    constexpr QChar colon = QLatin1Char(':');
    const qsizetype first = key.indexOf(colon);
    const qsizetype second = first < 0 ? -1 : key.indexOf(colon, first + 1);
    if (second < 0)
        return key;
    const QStringView scheme = key.left(first);
    if (scheme == u"fs")
        return key.mid(second + 1);
    const qsizetype last = key.lastIndexOf(colon);
    const qsizetype beforeLast = key.lastIndexOf(colon, last - 1);
    // "file:1:a:b.mp3:10:20" gives "a:b.mp3"; "file:1:a:10" has too few parts and falls through to
    // its third part, "a".
    if (scheme == u"file" && beforeLast > second)
        return key.mid(second + 1, beforeLast - second - 1);
    const qsizetype third = key.indexOf(colon, second + 1);
    return key.mid(second + 1, third < 0 ? -1 : third - second - 1);
}

}  // namespace orvanta::trackKey
