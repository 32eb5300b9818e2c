#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta {

// Follows a JSON text character by character just far enough to tell where the parser
// reads a value: at the start (after a byte order mark), after "[", after ":" and after
// an array's ",", with white space between. Strings are stepped over whole.
class JsonValueStarts {
public:
    // True when a value may begin with the next character.
    bool atValue() const { return atValue_ && !inString_; }
    void take(char c);
    // The characters of a number were read as a value.
    void tookNumber() { atValue_ = false; }

private:
    std::vector<bool> inObject_;  // the open containers, innermost last
    bool atValue_ = true;
    bool inString_ = false;
    bool escaped_ = false;
    int byteOrderMark_ = 0;  // how many of its bytes opened the text so far
};

// The value of a JSON number text beyond the double range (+ or - infinity), or none
// for a number the double range holds, down to the smallest ones that become zero.
std::optional<double> overflowedValue(std::string_view number);

// A JSON number beyond the double range is valid JSON, but the parser stops at it with
// an error. OverflowingNumbers stands between the text and the parser: each such
// number where a value stands reaches the parser as the stand-in 0e0, and its value
// (+ or - infinity) is kept by its place among the numbers read as values (the first
// is 1), for the parser's reader to take when that number arrives. Every other
// character passes unchanged, so the parser judges everything else as before.
template <typename Iterator>
class OverflowingNumbers {
public:
    OverflowingNumbers(Iterator first, Iterator last) : at_(std::move(first)), last_(std::move(last)) { lookAhead(); }
    OverflowingNumbers(const OverflowingNumbers&) = delete;
    OverflowingNumbers& operator=(const OverflowingNumbers&) = delete;

    // The value of the numberth number read as a value, when the parser got a stand-in
    // for it; asked in increasing order.
    std::optional<double> take(std::uint64_t number)
    {
        while (!standIns_.empty() && standIns_.front().first < number)
            standIns_.pop_front();
        if (standIns_.empty() || standIns_.front().first != number)
            return std::nullopt;
        const double value = standIns_.front().second;
        standIns_.pop_front();
        return value;
    }

    // The text as the parser reads it.
    class Reading {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        Reading() = default;  // past the end
        explicit Reading(OverflowingNumbers& text) : text_(&text) {}

        char operator*() const { return text_->current(); }
        Reading& operator++()
        {
            text_->advance();
            return *this;
        }
        // The parser only ever compares with the end.
        bool operator==(const Reading& other) const { return atEnd() == other.atEnd(); }

    private:
        bool atEnd() const { return text_ == nullptr || text_->atEnd(); }
        OverflowingNumbers* text_ = nullptr;
    };

    Reading begin() { return Reading(*this); }
    Reading end() { return Reading(); }

private:
    bool atEnd() const { return next_ == pending_.size() && at_ == last_; }

    char current() const { return next_ < pending_.size() ? pending_[next_] : *at_; }

    void advance()
    {
        if (next_ < pending_.size()) {
            ++next_;
        } else {
            positions_.take(*at_);
            ++at_;
        }
        if (next_ == pending_.size())
            lookAhead();
    }

    // A number where a value stands is read whole before its first character is handed on.
    void lookAhead()
    {
        pending_.clear();
        next_ = 0;
        if (at_ == last_ || !positions_.atValue())
            return;
        const char first = *at_;
        if (first != '-' && (first < '0' || first > '9'))
            return;
        positions_.tookNumber();
        if (!readNumber())
            return;  // not a number after all: the parser reports it as it is
        ++numbers_;
        if (const std::optional<double> value = overflowedValue(pending_)) {
            standIns_.emplace_back(numbers_, *value);
            // With an exponent, no character can carry the stand-in on as a longer
            // number: "1e999e3" stays no JSON, where "0.0" would have read "0.0e3".
            pending_ = "0e0";
        }
    }

    // Reads the longest run that JSON's number grammar allows into pending_, as the
    // parser's lexer does; false when it ends where the grammar does not allow it.
    bool readNumber()
    {
        const auto digits = [this] {
            bool any = false;
            while (at_ != last_ && *at_ >= '0' && *at_ <= '9') {
                take();
                any = true;
            }
            return any;
        };
        const auto peek = [this](std::string_view set) { return at_ != last_ && set.find(*at_) != std::string_view::npos; };
        if (peek("-"))
            take();
        if (peek("0"))
            take();
        else if (!digits())
            return false;
        if (peek(".")) {
            take();
            if (!digits())
                return false;
        }
        if (peek("eE")) {
            take();
            if (peek("+-"))
                take();
            if (!digits())
                return false;
        }
        return true;
    }

    void take()
    {
        pending_.push_back(*at_);
        ++at_;
    }

    Iterator at_;
    Iterator last_;
    JsonValueStarts positions_;
    std::string pending_;  // characters read ahead, handed on before at_
    std::size_t next_ = 0;
    std::uint64_t numbers_ = 0;
    std::deque<std::pair<std::uint64_t, double>> standIns_;
};

}  // namespace orvanta
