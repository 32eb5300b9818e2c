/*
 * Encodes the paths into one framed message and parses it back from pieces of any size. The reader
 * collects bytes in its buffer and parses again from the front after each addition, until the
 * state leaves incomplete. Its paths mean something only once the state is complete, because a
 * message found invalid halfway may have left some behind.
 */
#include "platform/instance/instance_message.h"

#include <QStringDecoder>
#include <QtEndian>

namespace orvanta {

namespace {

constexpr char kTag[] = "orvanta-open 1\n";
// Leaves out the literal's terminating zero: 16 bytes in the array, 15 on the wire.
constexpr qsizetype kTagBytes = sizeof(kTag) - 1;
constexpr qsizetype kLengthBytes = 4;

}  // namespace

QByteArray encodeInstanceMessage(const QStringList& paths)
{
    QByteArray body;
    for (const QString& path : paths) {
        body.append(path.toUtf8());
        body.append('\0');
    }
    QByteArray message(kTag, kTagBytes);
    char length[kLengthBytes];
    // Counts the body alone, zero bytes included: the single path "a.mp3" gives 6.
    qToBigEndian(static_cast<quint32>(body.size()), length);
    message.append(length, kLengthBytes);
    message.append(body);
    return message;
}

InstanceMessageReader::State InstanceMessageReader::add(const QByteArray& bytes)
{
    // A final state sticks; later bytes are neither stored nor parsed.
    if (state_ != State::incomplete)
        return state_;
    buffer_.append(bytes);
    state_ = parse();
    return state_;
}

InstanceMessageReader::State InstanceMessageReader::parse()
{
    // Compares only the part of the tag received so far, so a wrong first byte is refused without
    // waiting for the rest.
    const qsizetype tagSeen = std::min(buffer_.size(), kTagBytes);
    if (buffer_.first(tagSeen) != QByteArrayView(kTag, tagSeen))
        return State::invalid;
    if (buffer_.size() < kTagBytes + kLengthBytes)
        return State::incomplete;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + kTagBytes);
    if (length > static_cast<quint32>(kMaxInstanceMessageBytes))
        return State::invalid;
    const qsizetype total = kTagBytes + kLengthBytes + static_cast<qsizetype>(length);
    if (buffer_.size() < total)
        return State::incomplete;
    if (buffer_.size() > total)
        return State::invalid;

    const QByteArrayView body = QByteArrayView(buffer_).sliced(kTagBytes + kLengthBytes);
    // With a zero byte guaranteed at the end, the search in the loop below finds one for each
    // path.
    if (!body.isEmpty() && body.back() != '\0')
        return State::invalid;
    qsizetype start = 0;
    while (start < body.size()) {
        const qsizetype end = body.indexOf('\0', start);
        if (end == start || paths_.size() == kMaxInstancePaths)
            return State::invalid;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString path = utf8.decode(body.sliced(start, end - start));
        if (utf8.hasError())
            return State::invalid;
        paths_.append(std::move(path));
        start = end + 1;
    }
    return State::complete;
}

}  // namespace orvanta
