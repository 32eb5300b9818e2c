#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace orvanta {

// The socket through which a later start reaches the running instance: in the user's
// runtime folder, so that it is private to this user and gone after a reboot.
QString instanceSocketPath();

// Hands the paths to the instance listening at `socketPath` and waits for it to take
// them. False when nobody listens there or the answer does not come within `timeout`:
// then this start is the one instance (or the running one is stuck).
bool handToRunningInstance(const QString& socketPath, const QStringList& paths,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace orvanta
