#pragma once

#include "tarnel/key.h"
#include "tarnel/value.h"

#include <optional>

namespace tarnel {

// A change of one key: its new value, or none when the key was removed.
struct BoxEvent {
    Key key;
    std::optional<Value> value;
};

}  // namespace tarnel
