#pragma once

#include <QByteArray>
#include <QString>

namespace orvanta {

// The whole file in one read as text, checked to be valid UTF-8. A file saved in a
// single-byte code page (umlauts as lone bytes) throws ReadError, as does a file that
// cannot be read at all. A byte-order mark is kept as U+FEFF.
QString readUtf8Text(const QString& path);

// The same check, keeping the bytes for a parser that reads UTF-8 itself.
QByteArray readUtf8File(const QString& path);

}  // namespace orvanta
