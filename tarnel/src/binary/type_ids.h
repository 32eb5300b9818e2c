#pragma once

#include "tarnel/value.h"

#include <cstdint>

namespace tarnel {

inline constexpr std::uint8_t kIntKeyType = 0;
inline constexpr std::uint8_t kTextKeyType = 1;

// Built-in value type ids. The value kinds up to tarnelList are declared in the same
// order, so a kind's index is its id. A list holding a null element can only be a
// ValueList, so it is written as id 10 as required.
enum class TypeId : std::uint8_t {
    null = 0,
    integer = 1,
    floating = 2,
    boolean = 3,
    text = 4,
    byteList = 5,
    intList = 6,
    doubleList = 7,
    boolList = 8,
    textList = 9,
    list = 10,
    map = 11,
    tarnelList = 12,
};

inline TypeId builtInTypeId(const Value& value) { return static_cast<TypeId>(value.kind()); }

}  // namespace tarnel
