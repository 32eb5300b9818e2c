#pragma once

#include "temp_dir.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace orvanta::test {

// A session bus of the test's own: a dbus-daemon with a minimal configuration in a temp
// folder, so that nothing of the machine's session is touched (the test environment
// disables the session bus). Not started when dbus-daemon is missing.
class PrivateBus {
public:
    explicit PrivateBus(const TempDir& dir)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        dir.write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + dir.path().string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
)");
        process_.start(daemon, {QStringLiteral("--config-file=") + QString::fromStdString((dir / "bus.conf").string()),
                                QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        if (process_.waitForReadyRead(10'000))
            address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        process_.kill();
        process_.waitForFinished();
    }

    // What DBUS_SESSION_BUS_ADDRESS says for it; empty when it did not start.
    const QString& address() const { return address_; }

    // A new connection under its own name; not connected when the bus did not start.
    QDBusConnection connect(const QString& name) const
    {
        return address_.isEmpty() ? QDBusConnection(name) : QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess process_;
    QString address_;
};

}  // namespace orvanta::test
