/*
 * Gives what() a prefix and keeps the bare message separately.
 */
#include "tarnel/tarnel_error.h"

namespace tarnel {

TarnelError::TarnelError(std::string message)
    : std::runtime_error("TarnelError: " + message), message_(std::move(message)) {}

}  // namespace tarnel
