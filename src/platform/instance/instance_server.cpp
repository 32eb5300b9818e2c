/*
 * Accepts local connections and gives each its own message reader and stall timer. Arriving bytes
 * go to the reader until it reports a final state; then the connection is closed, and a complete
 * message is also acknowledged and signalled.
 */
#include "platform/instance/instance_server.h"

#include "platform/instance/instance_message.h"
#include "utils/guard.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

namespace orvanta {

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, guard([this] {
                // Takes all pending connections at once; a later signal for one already taken
                // finds null and does nothing.
                while (QLocalSocket* connection = server_->nextPendingConnection())
                    accept(connection);
            }));
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socketPath)
{
    // A leftover socket file would make listen() fail with the address in use.
    QLocalServer::removeServer(socketPath);
    return server_->listen(socketPath);
}

QString InstanceServer::errorString() const
{
    return server_->errorString();
}

void InstanceServer::accept(QLocalSocket* connection)
{
    connection->setParent(this);
    // Shared with the readyRead handler, so what has been read survives from one call to the next.
    auto reader = std::make_shared<InstanceMessageReader>();
    auto* stall = new QTimer(connection);
    stall->setSingleShot(true);
    connect(stall, &QTimer::timeout, connection, &QLocalSocket::abort);
    // Covers each way of closing, abort() included. Deletion is deferred because the signal can
    // come while one of the connection's own handlers is still running.
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    connect(connection, &QLocalSocket::readyRead, this, guard([this, connection, reader] {
                switch (reader->add(connection->readAll())) {
                case InstanceMessageReader::State::incomplete:
                    return;
                case InstanceMessageReader::State::invalid:
                    connection->abort();
                    return;
                case InstanceMessageReader::State::complete:
                    // The answer goes out before the paths are opened, which may take a while.
                    connection->write(&kInstanceAck, 1);
                    connection->flush();
                    connection->disconnectFromServer();
                    emit requested(reader->paths());
                    return;
                }
            }));
    // Runs once from acceptance and is not restarted by arriving data, so the whole message must
    // come within the limit.
    stall->start(kStallTimeout);
}

}  // namespace orvanta
