#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace orvanta::test {

// An X display of its own (Xvfb, 1400 x 900 pixels) for as long as the object lives.
// name() is empty when Xvfb is missing or did not start.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const QStringList& moreArguments = {})
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        process_.start(xvfb, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("1400x900x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")} +
                                 moreArguments);
        if (process_.waitForReadyRead(10'000))
            name_ = QLatin1Char(':') + QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~VirtualDisplay()
    {
        process_.terminate();
        process_.waitForFinished();
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const QString& name() const { return name_; }

    // The environment of a program shown on this display, with `home` as its home and
    // its settings, data and runtime folders inside it.
    QProcessEnvironment programEnvironment(const QString& home) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        // The keyboard library of the X platform reads a counted, unterminated string with
        // strndup, which strict string checks would take for an overflow.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                                               QStringLiteral(":strict_string_checks=0"));
        return environment;
    }

private:
    QProcess process_;
    QString name_;
};

}  // namespace orvanta::test
