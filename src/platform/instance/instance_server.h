#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace orvanta {

// The running instance's end of the local socket: every later start of the program
// connects, hands over its paths and ends. A valid message is answered with the
// acknowledgement and reported as `requested`; a connection that sends anything else,
// or stalls for kStallTimeout, is closed without an answer.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kStallTimeout{5000};

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `socketPath`, readable and writable by this user only. A socket file
    // left behind there by an instance that is gone is replaced, so call it only while
    // holding what makes this the one instance (the storage's lock). False, with
    // `errorString` telling why, when it cannot listen.
    bool listen(const QString& socketPath);
    QString errorString() const;

signals:
    // A later start asked to be shown, with the paths it was given (possibly none).
    void requested(const QStringList& paths);

private:
    void accept(QLocalSocket* connection);

    QLocalServer* server_;
};

}  // namespace orvanta
