#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tarnel {

// A box key: an integer or a UTF-8 text. A key can hold values that the box file
// cannot encode (negative or too large integers, texts over 255 bytes); such keys
// are refused before anything changes.
class Key {
public:
    static constexpr std::int64_t kMaxInt = 4294967295;
    static constexpr std::size_t kMaxTextBytes = 255;

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Key(T value) : storage_(static_cast<std::int64_t>(value)) {}
    Key(std::string text) : storage_(std::move(text)) {}
    Key(std::string_view text) : storage_(std::string(text)) {}
    Key(const char* text) : storage_(std::string(text)) {}

    bool isInt() const { return std::holds_alternative<std::int64_t>(storage_); }
    bool isText() const { return !isInt(); }
    std::int64_t asInt() const { return std::get<std::int64_t>(storage_); }
    const std::string& asText() const { return std::get<std::string>(storage_); }

    // Whether the box file can hold this key: an integer in 0..4294967295, or valid
    // UTF-8 text of at most 255 bytes.
    bool isEncodable() const;
    static bool isEncodable(std::string_view text);
    static bool isEncodable(std::int64_t value) { return value >= 0 && value <= kMaxInt; }

    // Throws TarnelError naming why the key cannot be encoded.
    void checkEncodable() const;

    // The integer in decimal, or the text itself.
    std::string toString() const;

    friend bool operator==(const Key&, const Key&) = default;

private:
    std::variant<std::int64_t, std::string> storage_;
};

// The order of keys in a box: every integer before every text, integers by value,
// texts by UTF-16 code units (a proper prefix first). Negative, zero or positive.
int compareKeys(const Key& a, const Key& b);

// Texts in UTF-16 code-unit order, given as UTF-8.
int compareUtf16Order(std::string_view a, std::string_view b);

struct KeyHash {
    std::size_t operator()(const Key& key) const;
};

}  // namespace tarnel
