#include "platform/utf8_file.h"

#include "platform/read_error.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace orvanta {

namespace {

// The longest UTF-8 sequence less one: what a piece may leave for the next.
constexpr qsizetype kLongestCut = 3;

ReadError cannotRead(const QString& path, const QFile& file)
{
    return ReadError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
}

ReadError notUtf8(const QString& path)
{
    return ReadError(QStringLiteral("%1 is not valid UTF-8 text").arg(path));
}

void openForReading(QFile& file, const QString& path)
{
    if (!file.open(QIODevice::ReadOnly))
        throw cannotRead(path, file);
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

// How many bytes at the end begin a sequence that needs more bytes than are there.
// Anything else, malformed bytes included, is left to the check.
qsizetype cutSequenceLength(const char* bytes, qsizetype size)
{
    for (qsizetype back = 1; back <= std::min(kLongestCut, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: its lead byte lies further back
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

QString readUtf8Text(const QString& path)
{
    QFile file(path);
    openForReading(file, path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotRead(path, file);
    return decodeStrictly(bytes, path);
}

Utf8FileReader::Utf8FileReader(const QString& path, qsizetype pieceSize)
    : _path(path), _file(path), _pieceSize(pieceSize), _buffer(pieceSize + kLongestCut, Qt::Uninitialized)
{
    openForReading(_file, path);
}

QByteArrayView Utf8FileReader::next()
{
    // The start of a sequence the last piece cut off moves to the front.
    const qsizetype carried = _filled - _handedOut;
    std::memmove(_buffer.data(), _buffer.constData() + _handedOut, static_cast<std::size_t>(carried));
    _filled = carried;
    _handedOut = 0;
    for (;;) {
        const qint64 read = _file.read(_buffer.data() + _filled, _pieceSize);
        if (read < 0)
            throw cannotRead(_path, _file);
        if (read == 0) {
            if (_filled > 0)
                throw notUtf8(_path);  // a sequence cut off by the end of the file
            return {};
        }
        _filled += static_cast<qsizetype>(read);
        const qsizetype complete = _filled - cutSequenceLength(_buffer.constData(), _filled);
        if (complete > 0) {
            const QByteArrayView piece(_buffer.constData(), complete);
            if (!piece.isValidUtf8())
                throw notUtf8(_path);
            _handedOut = complete;
            return piece;
        }
    }
}

void Utf8FileReader::rewind()
{
    if (_file.pos() != 0 && !_file.seek(0))
        throw cannotRead(_path, _file);
    _filled = 0;
    _handedOut = 0;
}

void Utf8FileReader::checkRest()
{
    while (!next().isEmpty()) {
    }
}

}  // namespace orvanta
