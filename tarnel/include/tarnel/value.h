#pragma once

#include "tarnel/key.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarnel {

class Value;

using ValueList = std::vector<Value>;
// Entries stay in the order they were added: that order reaches the file.
using ValueMap = std::vector<std::pair<Value, Value>>;

// Keys of another box (type id 12). The box name is stored one byte per
// character, so it may hold only characters up to U+00FF. Immutable; its contents
// sit behind one shared pointer so that every Value stays small.
class TarnelList {
public:
    TarnelList(std::string boxName, std::vector<Key> keys)
        : data_(std::make_shared<const Data>(Data{std::move(boxName), std::move(keys)}))
    {
    }

    const std::string& boxName() const { return data_->boxName; }
    const std::vector<Key>& keys() const { return data_->keys; }

    friend bool operator==(const TarnelList& a, const TarnelList& b)
    {
        return a.boxName() == b.boxName() && a.keys() == b.keys();
    }

private:
    struct Data {
        std::string boxName;
        std::vector<Key> keys;
    };
    std::shared_ptr<const Data> data_;
};

// A point in time with its zone flag (type id 18). The file keeps whole
// milliseconds, so microseconds below a millisecond do not survive a round trip.
struct DateTime {
    std::int64_t microsecondsSinceEpoch = 0;
    bool isUtc = true;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A point in time stored without a zone flag (type id 16); it reads back as local time.
struct DateTimeWithoutZone {
    std::int64_t microsecondsSinceEpoch = 0;
    friend bool operator==(const DateTimeWithoutZone&, const DateTimeWithoutZone&) = default;
};

// An integer of any size in its decimal form: an optional "-" and at least one digit.
struct BigInt {
    std::string decimal;
    friend bool operator==(const BigInt&, const BigInt&) = default;
};

// Booleans one byte each. A std::vector<bool> takes 40 bytes and would make every
// Value 8 bytes larger than its other kinds need.
class BoolList {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = bool;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = bool;

        const_iterator() = default;
        explicit const_iterator(const std::uint8_t* at) : at_(at) {}
        bool operator*() const { return *at_ != 0; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        friend bool operator==(const_iterator, const_iterator) = default;

    private:
        const std::uint8_t* at_ = nullptr;
    };

    BoolList() = default;
    BoolList(std::initializer_list<bool> flags) : bytes_(flags.begin(), flags.end()) {}

    void push_back(bool flag) { bytes_.push_back(flag ? 1 : 0); }
    std::size_t size() const { return bytes_.size(); }
    const_iterator begin() const { return const_iterator(bytes_.data()); }
    const_iterator end() const { return const_iterator(bytes_.data() + bytes_.size()); }

    friend bool operator==(const BoolList&, const BoolList&) = default;

private:
    std::vector<std::uint8_t> bytes_;
};

// What one value of a box can be. The order of the alternatives is the order of Kind.
enum class ValueKind : std::uint8_t {
    null,
    integer,
    floating,
    boolean,
    text,
    bytes,
    intList,
    doubleList,
    boolList,
    textList,
    list,
    map,
    tarnelList,
    dateTime,
    dateTimeWithoutZone,
    bigInt,
};

// A value as the box file distinguishes it: an integer stays apart from a double,
// and a typed list keeps its element type even when empty.
class Value {
public:
    using Bytes = std::vector<std::uint8_t>;
    using IntList = std::vector<std::int64_t>;
    using DoubleList = std::vector<double>;
    using BoolList = tarnel::BoolList;
    using TextList = std::vector<std::string>;
    using Storage = std::variant<std::monostate, std::int64_t, double, bool, std::string, Bytes, IntList,
                                 DoubleList, BoolList, TextList, ValueList, ValueMap, TarnelList, DateTime,
                                 DateTimeWithoutZone, BigInt>;

    Value() = default;
    Value(std::nullptr_t) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T v) : storage_(static_cast<std::int64_t>(v)) {}
    Value(double v) : storage_(v) {}
    Value(bool v) : storage_(v) {}
    Value(const char* v) : storage_(std::string(v)) {}
    Value(std::string v) : storage_(std::move(v)) {}
    Value(std::string_view v) : storage_(std::in_place_type<std::string>, v) {}
    Value(Bytes v) : storage_(std::move(v)) {}
    Value(IntList v) : storage_(std::move(v)) {}
    Value(DoubleList v) : storage_(std::move(v)) {}
    Value(BoolList v) : storage_(std::move(v)) {}
    Value(TextList v) : storage_(std::move(v)) {}
    Value(ValueList v) : storage_(std::move(v)) {}
    Value(ValueMap v) : storage_(std::move(v)) {}
    Value(TarnelList v) : storage_(std::move(v)) {}
    Value(DateTime v) : storage_(v) {}
    Value(DateTimeWithoutZone v) : storage_(v) {}
    Value(BigInt v) : storage_(std::move(v)) {}

    ValueKind kind() const { return static_cast<ValueKind>(storage_.index()); }
    bool isNull() const { return kind() == ValueKind::null; }
    template <typename T> bool is() const { return std::holds_alternative<T>(storage_); }
    // The held alternative, or nullptr when the value is of another kind.
    template <typename T> const T* get() const { return std::get_if<T>(&storage_); }
    template <typename T> T* get() { return std::get_if<T>(&storage_); }
    const Storage& storage() const { return storage_; }

    // The kind's name, as used in error messages ("int", "double", "Map", ...).
    std::string typeName() const;

    // A short readable form for diagnostics.
    std::string toString() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    Storage storage_;
};

}  // namespace tarnel
