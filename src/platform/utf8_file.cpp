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

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing
// beyond U+10FFFF, no sequence cut off at the end.
bool isWellFormedUtf8(const QByteArray& bytes)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned char* const end = at + bytes.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int continuations = 0;
        unsigned char low = 0x80;  // the range of the second byte, which rules out overlongs and surrogates
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            continuations = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            continuations = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            continuations = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        if (end - at <= continuations || at[1] < low || at[1] > high)
            return false;
        for (int i = 2; i <= continuations; ++i) {
            if ((at[i] & 0xc0) != 0x80)
                return false;
        }
        at += continuations + 1;
    }
    return true;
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
    if (!isWellFormedUtf8(bytes))
        throw notUtf8(path);
    return bytes;
}

}  // namespace orvanta
