#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace orvanta {

// What a second start of the program tells the running one: the paths it was given
// (possibly none). On the wire: the tag "orvanta-open 1\n", the length of the rest as
// four bytes (big-endian), then the paths as UTF-8, each ended by a zero byte. The
// answer is the one byte kInstanceAck once the running instance has taken the paths.
//
// Whatever comes through the socket is read as untrusted: a wrong tag, a length above
// kMaxInstanceMessageBytes, more than kMaxInstancePaths paths, an empty path, bytes
// that are not UTF-8 or a last path without its zero byte make the message invalid.
inline constexpr qsizetype kMaxInstanceMessageBytes = 4 * 1024 * 1024;
inline constexpr qsizetype kMaxInstancePaths = 10'000;
inline constexpr char kInstanceAck = 'k';

QByteArray encodeInstanceMessage(const QStringList& paths);

// Reads a message from the front of the bytes received so far.
class InstanceMessageReader {
public:
    enum class State { incomplete, complete, invalid };

    // Adds received bytes; the state says whether a whole message has arrived.
    State add(const QByteArray& bytes);
    // The paths of a complete message.
    const QStringList& paths() const { return paths_; }

private:
    State parse();

    QByteArray buffer_;
    QStringList paths_;
    State state_ = State::incomplete;
};

}  // namespace orvanta
