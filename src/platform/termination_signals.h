#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace orvanta {

// Turns the requests to end the program that arrive as signals - SIGTERM (a session
// manager, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away) -
// into the Qt signal `received`, delivered by the event loop of the thread that made the
// object. The handler only writes the signal's number into a pipe; everything else
// happens in the event loop, where any Qt call is allowed.
//
// It also keeps SDL from installing handlers of its own for SIGINT and SIGTERM when its
// audio starts: those would turn the signals into SDL events that nobody reads.
//
// At most one instance at a time; destroying it puts the previous handlers back.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void readPending();

    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

    int readEnd_ = -1;
    int writeEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace orvanta
