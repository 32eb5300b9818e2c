#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// A user file that cannot be read, or whose bytes are not valid UTF-8 text.
class ReadError : public std::runtime_error {
public:
    explicit ReadError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace orvanta
