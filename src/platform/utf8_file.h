#pragma once

#include <QByteArray>
#include <QString>

namespace orvanta {

// The whole file in one read, checked to be valid UTF-8 before anyone parses it. A file
// saved in a single-byte code page (umlauts as lone bytes) throws ReadError, as does a
// file that cannot be read at all. A byte-order mark is kept.
QByteArray readUtf8File(const QString& path);

}  // namespace orvanta
