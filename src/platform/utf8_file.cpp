#include "platform/utf8_file.h"

#include "platform/read_error.h"

#include <QFile>
#include <QStringDecoder>

namespace orvanta {

namespace {

bool isValidUtf8(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end is an error, not a wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

}  // namespace

QByteArray readUtf8File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReadError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (!isValidUtf8(bytes))
        throw ReadError(QStringLiteral("%1 is not valid UTF-8 text").arg(path));
    return bytes;
}

}  // namespace orvanta
