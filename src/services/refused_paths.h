#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// Paths handed over outside the dialogs (dropped on a slot, given on the command line)
// that cannot fill a slot. The message is German and meant for the user.
class RefusedPaths : public std::runtime_error {
public:
    explicit RefusedPaths(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace orvanta
