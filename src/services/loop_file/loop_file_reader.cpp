#include "services/loop_file/loop_file_reader.h"

#include "models/type_error.h"
#include "platform/utf8_file.h"
#include "services/format_error.h"
#include "services/loop_file/loop_file.h"
#include "services/loop_file/overflowing_numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace orvanta {

namespace {

using Json = nlohmann::ordered_json;

// The description without the library's "[json.exception.parse_error.101] " tag.
QString parserDescription(const Json::exception& error)
{
    const std::string_view text = error.what();
    const std::size_t tagEnd = text.find("] ");
    const std::string_view description = tagEnd == std::string_view::npos ? text : text.substr(tagEnd + 2);
    return QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()));
}

enum class Kind { absent, null, boolean, integer, floating, string, array, object };

// The name a type error gives a JSON value's kind.
QString typeName(Kind kind)
{
    switch (kind) {
    case Kind::boolean: return QStringLiteral("bool");
    case Kind::integer: return QStringLiteral("int");
    case Kind::floating: return QStringLiteral("double");
    case Kind::string: return QStringLiteral("String");
    case Kind::array: return QStringLiteral("List<dynamic>");
    case Kind::object: return QStringLiteral("_Map<String, dynamic>");
    default: return QStringLiteral("Null");
    }
}

// A scalar as the reader needs it: its kind, and its number or text where it has one.
struct Scalar {
    Kind kind = Kind::absent;
    double number = 0.0;
    bool flag = false;
    std::string text;

    bool missing() const { return kind == Kind::absent || kind == Kind::null; }
    bool isNumber() const { return kind == Kind::integer || kind == Kind::floating; }
};

// One element object of "loops" while it is read: the last occurrence of a member
// counts, as in a parsed document.
struct ElementMembers {
    Scalar trackKey;
    Scalar a;
    Scalar b;
    Scalar enabled;
};

// The parser stops at a number beyond the double range with this error.
constexpr int kNumberOverflowError = 406;

// Thrown where the parser met a number beyond the double range: the text is to be read
// again with stand-ins for such numbers.
struct NumberBeyondRange {};

// The numbers of a text read as it is: none was stood in for.
struct PlainNumbers {
    std::optional<double> take(std::uint64_t) { return std::nullopt; }
};

// Reads a loop file in one pass without building the document: a file of 100,000
// loops would otherwise become 400,000 small allocations only to be taken apart.
// Everything is judged as on the whole parsed document: a syntax error anywhere wins,
// then the root, "format" and "version" (wherever they stand), then the last "loops"
// member, then its first element with a member of the wrong kind. A number beyond the
// double range is a number of infinite value: `Numbers` (OverflowingNumbers, or
// PlainNumbers where the parser reads the text as it is) gives the values of those it
// stood in for.
template <typename Numbers>
class LoopFileSaxReader {
public:
    // textSize bounds how many valid entries the text can hold.
    LoopFileSaxReader(qint64 textSize, Numbers& numbers)
        : _mostValidLoops(static_cast<std::size_t>(std::min(textSize / kSmallestValidElement + 1, kLargestReserve))),
          _standIns(numbers)
    {
    }

    LoopFileContent takeContent()
    {
        if (_rootKind != Kind::object)
            throw FormatError(QStringLiteral("JSON-Root ist kein Objekt."));
        if (_format.kind != Kind::string || _format.text != kLoopFileFormat || !_version.isNumber() ||
            _version.number != kLoopFileVersion)
            throw FormatError(QStringLiteral("Unbekanntes Loop-DB Format."));
        if (!_loops.missing() && _loops.kind != Kind::array)
            throw TypeError::notASubtype(typeName(_loops.kind), QStringLiteral("List<dynamic>?"));
        if (_loops.missing())
            return {};
        if (_elementError)
            throw *_elementError;
        return std::move(_content);
    }

    // The parser's callbacks.
    bool null() { return scalar(Kind::null); }
    bool boolean(bool value)
    {
        _scalar.flag = value;
        return scalar(Kind::boolean);
    }
    bool number_integer(Json::number_integer_t value) { return number(Kind::integer, static_cast<double>(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return number(Kind::integer, static_cast<double>(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return number(Kind::floating, value); }
    bool string(std::string& value)
    {
        _scalar.text.assign(value);
        return scalar(Kind::string);
    }
    bool binary(Json::binary_t&) { return true; }  // never produced by a JSON text
    bool key(std::string& name)
    {
        if (_skipped == 0)
            _key.assign(name);
        return true;
    }
    bool start_object(std::size_t) { return container(Kind::object); }
    bool start_array(std::size_t) { return container(Kind::array); }
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    [[noreturn]] bool parse_error(std::size_t, const std::string&, const Json::exception& error)
    {
        if (std::is_same_v<Numbers, PlainNumbers> && error.id == kNumberOverflowError)
            throw NumberBeyondRange{};
        throw FormatError(parserDescription(error));
    }

private:
    // Where the next value lands.
    enum class Level { top, root, loops, element };

    bool number(Kind kind, double value)
    {
        if (const std::optional<double> overflowed = _standIns.take(++_numbers)) {
            kind = Kind::floating;
            value = *overflowed;
        }
        _scalar.number = value;
        return scalar(kind);
    }

    bool scalar(Kind kind)
    {
        if (_skipped > 0)
            return true;
        if (kind != Kind::string)
            _scalar.text.clear();
        _scalar.kind = kind;
        place(_scalar);
        return true;
    }

    bool container(Kind kind)
    {
        if (_skipped > 0) {
            ++_skipped;
            return true;
        }
        Scalar opened;
        opened.kind = kind;
        const Level before = _level;
        place(opened);
        if (_level == before)  // a container the reader does not look into
            _skipped = 1;
        return true;
    }

    bool end()
    {
        if (_skipped > 0) {
            --_skipped;
            return true;
        }
        switch (_level) {
        case Level::element:
            finishElement();
            _level = Level::loops;
            break;
        case Level::loops: _level = Level::root; break;
        default: _level = Level::top; break;
        }
        return true;
    }

    // Takes a value (a scalar, or the kind of a container just opened) where it stands.
    void place(const Scalar& value)
    {
        switch (_level) {
        case Level::top:
            _rootKind = value.kind;
            if (value.kind == Kind::object)
                _level = Level::root;
            break;
        case Level::root: placeInRoot(value); break;
        case Level::loops:
            if (value.kind == Kind::object) {
                _element = ElementMembers{};
                _level = Level::element;
            } else {
                ++_content.invalid;
            }
            break;
        case Level::element: placeInElement(value); break;
        }
    }

    void placeInRoot(const Scalar& value)
    {
        if (_key == "format") {
            _format = value;
        } else if (_key == "version") {
            _version = value;
        } else if (_key == "loops") {
            // A later "loops" replaces an earlier one, entries and errors alike.
            _loops = value;
            _content = {};
            _elementError.reset();
            if (value.kind == Kind::array) {
                // Reserved at once: a vector that doubles its way up touches twice the memory.
                _content.validLoops.reserve(_mostValidLoops);
                _level = Level::loops;
            }
        }
    }

    void placeInElement(const Scalar& value)
    {
        if (_key == "trackKey")
            _element.trackKey = value;
        else if (_key == "a")
            _element.a = value;
        else if (_key == "b")
            _element.b = value;
        else if (_key == "enabled")
            _element.enabled = value;
    }

    void finishElement()
    {
        // All four are judged before deciding, so a wrong kind anywhere ends the import.
        checkKind(_element.trackKey, _element.trackKey.kind == Kind::string, "String?");
        checkKind(_element.a, _element.a.isNumber(), "num?");
        checkKind(_element.b, _element.b.isNumber(), "num?");
        checkKind(_element.enabled, _element.enabled.kind == Kind::boolean, "bool?");
        if (_element.trackKey.missing() || _element.a.missing() || _element.b.missing() ||
            _element.enabled.missing() || !std::isfinite(_element.a.number) || !std::isfinite(_element.b.number)) {
            ++_content.invalid;
            return;
        }
        const std::string& key = _element.trackKey.text;
        _content.validLoops.push_back(
            {QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
             TrackLoop(_element.a.number, _element.b.number, _element.enabled.flag)});
    }

    // Remembers the first member of the wrong kind; it counts only once the file as a
    // whole has been accepted.
    void checkKind(const Scalar& member, bool hasKind, const char* expectedType)
    {
        if (!_elementError && !member.missing() && !hasKind)
            _elementError = TypeError::notASubtype(typeName(member.kind), QString::fromLatin1(expectedType));
    }

    // {"trackKey":"","a":0,"b":0,"enabled":true} and a comma. Pages of the reserve that
    // no entry needs are never touched.
    static constexpr qint64 kSmallestValidElement = 43;
    static constexpr qint64 kLargestReserve = 1 << 22;

    std::size_t _mostValidLoops;
    Numbers& _standIns;
    std::uint64_t _numbers = 0;  // numbers read as values so far
    Level _level = Level::top;
    int _skipped = 0;  // depth inside a container that holds nothing the reader needs
    std::string _key;  // the member name the next value belongs to
    Scalar _scalar;

    Kind _rootKind = Kind::absent;
    Scalar _format;
    Scalar _version;
    Scalar _loops;
    ElementMembers _element;
    LoopFileContent _content;
    std::optional<TypeError> _elementError;
};

// The pieces of a file as one run of characters for the parser.
class PieceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    PieceIterator() = default;  // past the last piece
    explicit PieceIterator(Utf8FileReader& file) : _file(&file) { nextPiece(); }

    reference operator*() const { return *_at; }
    PieceIterator& operator++()
    {
        if (++_at == _end)
            nextPiece();
        return *this;
    }
    // The parser only ever compares with the end.
    bool operator==(const PieceIterator& other) const { return (_at == _end) == (other._at == other._end); }

private:
    void nextPiece()
    {
        const QByteArrayView piece = _file->next();
        _at = piece.data();
        _end = _at + piece.size();
    }

    Utf8FileReader* _file = nullptr;
    const char* _at = nullptr;
    const char* _end = nullptr;
};

template <typename Numbers, typename Iterator>
LoopFileContent parseWith(Numbers& numbers, Iterator first, Iterator last, qint64 textSize)
{
    LoopFileSaxReader<Numbers> reader(textSize, numbers);
    Json::sax_parse(std::move(first), std::move(last), &reader);
    return reader.takeContent();
}

// Reads the text that `text()` gives from its start (a pair of iterators). Numbers
// beyond the double range are rare, and standing in for them costs a look at every
// character: the text is read as it is, and only once the parser meets such a number
// is it read again with stand-ins. Up to that number both read alike.
template <typename Text>
LoopFileContent parse(const Text& text, qint64 textSize)
{
    try {
        PlainNumbers plain;
        auto [first, last] = text();
        return parseWith(plain, std::move(first), std::move(last), textSize);
    } catch (const NumberBeyondRange&) {
        auto [first, last] = text();
        OverflowingNumbers<decltype(first)> numbers(std::move(first), std::move(last));
        return parseWith(numbers, numbers.begin(), numbers.end(), textSize);
    }
}

}  // namespace

LoopFileContent readLoopFile(const QByteArray& utf8)
{
    return parse([&utf8] { return std::pair(utf8.cbegin(), utf8.cend()); }, utf8.size());
}

LoopFileContent readLoopFile(Utf8FileReader& file)
{
    try {
        return parse(
            [&file] {
                file.rewind();
                return std::pair(PieceIterator(file), PieceIterator());
            },
            file.size());
    } catch (const FormatError&) {
        // A syntax error stops the parser early; bytes further on that are not UTF-8
        // make the file unreadable, and that is what counts.
        file.checkRest();
        throw;
    }
}

}  // namespace orvanta
