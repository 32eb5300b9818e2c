#pragma once

#include <stdexcept>
#include <string>

namespace tarnel {

// Every failure the store raises itself; its text form is "TarnelError: " + message.
class TarnelError : public std::runtime_error {
public:
    explicit TarnelError(std::string message);

    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

}  // namespace tarnel
