#include "platform/utf8_file.h"

#include "platform/read_error.h"

#include <QFile>
#include <QStringDecoder>

namespace orvanta {

namespace {

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReadError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

ReadError notUtf8(const QString& path)
{
    return ReadError(QStringLiteral("%1 is not valid UTF-8 text").arg(path));
}

QString decodeStrictly(const QByteArray& bytes, const QString& path)
{
    // Stateless: a sequence cut off at the end is an error, not a wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw notUtf8(path);
    return text;
}

}  // namespace

QString readUtf8Text(const QString& path)
{
    return decodeStrictly(readWhole(path), path);
}

QByteArray readUtf8File(const QString& path)
{
    // Checked in place: decoding a large file only to look at it costs as much as reading it.
    QByteArray bytes = readWhole(path);
    if (!bytes.isValidUtf8())
        throw notUtf8(path);
    return bytes;
}

}  // namespace orvanta
