#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// A failure SQLite reported, carrying only SQLite's own message for the connection
// (no result code, no statement): the tools page shows it as it is.
class SqliteError : public std::runtime_error {
public:
    explicit SqliteError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace orvanta
