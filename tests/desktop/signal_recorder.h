/*
 * Collects what the player announces over D-Bus in two public vectors, in order of arrival, for a
 * test to compare once it has connected the slots.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace orvanta::test {

inline constexpr char kPlayer[] = "org.mpris.MediaPlayer2.Player";

// Records the signals the media-player interface sends.
class SignalRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<QVariantMap> changes;
    std::vector<qlonglong> seeks;

public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        // D-Bus reports property changes of all interfaces through one signal, so the name has to
        // be checked here.
        if (interface == QLatin1String(kPlayer))
            changes.push_back(changed);
    }
    void seeked(qlonglong position) { seeks.push_back(position); }
};

}  // namespace orvanta::test
