#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace orvanta {

// The German message for a start that finds the boxes locked by something other than
// a running orvanta of this session (which would have taken the start over): it says
// which lock file it is and what to do. None when `error` is not a lock conflict.
std::optional<QString> lockedStorageMessage(const std::exception& error);

}  // namespace orvanta
