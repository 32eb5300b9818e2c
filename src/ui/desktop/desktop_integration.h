#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvanta {

class InstanceServer;
class MediaPlayerService;
class PlayerPage;
class TessiloApp;

// What ties the running player to the desktop: the one-instance socket (a later start
// hands over its paths and brings this window to the front), the paths this start was
// given, and the media-player interface on the session bus. Made once the window and
// its player page exist.
class DesktopIntegration : public QObject {
    Q_OBJECT

public:
    DesktopIntegration(TessiloApp& window, PlayerPage& page);
    ~DesktopIntegration() override;

    // Listens for later starts at `socketPath`; a failure is one line on stderr and
    // the player goes on as it is.
    void listenForLaterStarts(const QString& socketPath);
    // Opens paths handed to the program (see PlayerController::openFromOutside).
    void open(const QStringList& paths);
    // Brings the window to the front, out of the task bar if it was minimised.
    void raise();
    // Puts the player on the session bus once the window has painted its first frame,
    // so that connecting to the bus never delays it. Without a session bus the player
    // goes on as it is.
    void publishMediaPlayerAfterFirstFrame();
    MediaPlayerService* mediaPlayer() const { return mediaPlayer_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TessiloApp& window_;
    PlayerPage& page_;
    std::unique_ptr<InstanceServer> instanceServer_;
    std::unique_ptr<MediaPlayerService> mediaPlayer_;
};

}  // namespace orvanta
