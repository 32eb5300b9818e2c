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

    // A text key that reads its text where the caller keeps it instead of holding a
    // copy: the store's index keeps each key's text once, in the key's own node, and a
    // box of tens of thousands of keys would otherwise allocate a string for each. The
    // text must outlive the key and whatever the key is moved to; a copy of the key
    // holds its own text.
    static Key borrowing(std::string_view text) { return Key(Borrowed{text}); }

    Key(const Key& other) : storage_(owned(other.storage_)) {}
    Key(Key&&) noexcept = default;
    Key& operator=(const Key& other)
    {
        storage_ = owned(other.storage_);
        return *this;
    }
    Key& operator=(Key&&) noexcept = default;

    bool isInt() const { return std::holds_alternative<std::int64_t>(storage_); }
    bool isText() const { return !isInt(); }
    std::int64_t asInt() const { return std::get<std::int64_t>(storage_); }
    std::string_view asText() const
    {
        if (const auto* borrowed = std::get_if<Borrowed>(&storage_))
            return borrowed->text;
        return std::get<std::string>(storage_);
    }

    // Whether the box file can hold this key: an integer in 0..4294967295, or valid
    // UTF-8 text of at most 255 bytes.
    bool isEncodable() const;
    static bool isEncodable(std::string_view text);
    static bool isEncodable(std::int64_t value) { return value >= 0 && value <= kMaxInt; }

    // Throws TarnelError naming why the key cannot be encoded.
    void checkEncodable() const;

    // The integer in decimal, or the text itself.
    std::string toString() const;

    // Borrowed and owned texts alike compare by their text.
    friend bool operator==(const Key& a, const Key& b)
    {
        if (a.isInt() || b.isInt())
            return a.isInt() == b.isInt() && a.asInt() == b.asInt();
        return a.asText() == b.asText();
    }

private:
    struct Borrowed {
        std::string_view text;
    };
    using Storage = std::variant<std::int64_t, std::string, Borrowed>;

    explicit Key(Borrowed text) : storage_(text) {}
    static Storage owned(const Storage& storage)
    {
        if (const auto* borrowed = std::get_if<Borrowed>(&storage))
            return std::string(borrowed->text);
        return storage;
    }

    Storage storage_;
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
