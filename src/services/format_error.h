#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// Rejected input of the loop exchange. The message is German and meant for the user:
// the tools page shows it as it is.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace orvanta
