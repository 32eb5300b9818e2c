#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace orvanta {

// The whole file in one read as text, checked to be valid UTF-8. A file saved in a
// single-byte code page (umlauts as lone bytes) throws ReadError, as does a file that
// cannot be read at all. A byte-order mark is kept as U+FEFF.
QString readUtf8Text(const QString& path);

// A file read front to back in pieces, each checked to be valid UTF-8 before it is
// handed out: a parser streams a large file without holding all of it, and still never
// sees a byte that is not UTF-8. A sequence cut by a piece's end comes with the next
// piece. Throws ReadError when the file cannot be read or holds bytes that are not UTF-8.
class Utf8FileReader {
public:
    static constexpr qsizetype kDefaultPieceSize = 64 * 1024;

    explicit Utf8FileReader(const QString& path, qsizetype pieceSize = kDefaultPieceSize);

    // The next piece; empty at the end of the file. It stays valid until the next call.
    QByteArrayView next();
    // Reads and checks what is left, for a parser that stopped early.
    void checkRest();
    // Goes back to the start of the file, for a parser that reads it again. Throws
    // ReadError where the file cannot go back (a pipe that was read from).
    void rewind();
    // The file's size; 0 for what has none (a pipe).
    qint64 size() const { return _file.size(); }

private:
    QString _path;
    QFile _file;
    qsizetype _pieceSize;  // bytes read for a piece, besides those a piece before left
    QByteArray _buffer;
    qsizetype _filled = 0;    // bytes in the buffer
    qsizetype _handedOut = 0;  // of those, the piece last handed out
};

}  // namespace orvanta
