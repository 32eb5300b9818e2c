/*
 * Performs the handover as a blocking exchange on the calling thread: connect, write the encoded
 * paths, then wait for a single answer byte. A failure at any step ends it with false.
 */
#include "platform/instance/instance_client.h"

#include "platform/instance/instance_message.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace orvanta {

QString instanceSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/orvanta.socket");
}

bool handToRunningInstance(const QString& socketPath, const QStringList& paths, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // Connecting to a local socket finishes at once or fails at once.
    if (socket.state() != QLocalSocket::ConnectedState && !socket.waitForConnected(static_cast<int>(timeout.count())))
        return false;
    // One deadline spans both loops below: if writing takes 2000 ms of 5000, only 3000 ms remain
    // for the answer.
    const QDeadlineTimer deadline(timeout);
    socket.write(encodeInstanceMessage(paths));
    // A single wait may send only part of a large message, hence the loop.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kInstanceAck;
}

}  // namespace orvanta
