/*
 * Connects the window and its player page with the desktop. Paths from a later start arrive
 * through the instance server and reach the controller by way of open(). The media player is
 * published after the window's first paint event, which an event filter waits for. Both services
 * are optional: when one cannot start, its pointer is reset and the player runs on without it.
 */
#include "ui/desktop/desktop_integration.h"

#include "platform/instance/instance_server.h"
#include "ui/desktop/mpris/media_player_service.h"
#include "ui/controllers/player_controller.h"
#include "ui/pages/player_page.h"
#include "ui/tessilo_app.h"
#include "utils/guard.h"

#include <QDBusConnection>
#include <QEvent>

#include <cstdio>

namespace orvanta {

DesktopIntegration::DesktopIntegration(TessiloApp& window, PlayerPage& page) : window_(window), page_(page) {}

DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::listenForLaterStarts(const QString& socketPath)
{
    instanceServer_ = std::make_unique<InstanceServer>();
    if (!instanceServer_->listen(socketPath)) {
        std::fprintf(stderr, "orvanta: later starts cannot reach this one (%s): %s\n", qPrintable(socketPath),
                     qPrintable(instanceServer_->errorString()));
        instanceServer_.reset();
        return;
    }
    connect(instanceServer_.get(), &InstanceServer::requested, this, guard([this](const QStringList& paths) {
                raise();
                open(paths);
            }));
}

void DesktopIntegration::open(const QStringList& paths)
{
    page_.controller().openFromOutside(paths);
}

void DesktopIntegration::publishMediaPlayerAfterFirstFrame()
{
    window_.installEventFilter(this);
}

bool DesktopIntegration::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Paint) {
        // Removed at the first paint, so later paints cannot publish a second time.
        window_.removeEventFilter(this);
        // Queued because the filter runs before the window has handled this paint event; a direct
        // call would connect to the bus first and hold up the frame.
        QMetaObject::invokeMethod(this, guard([this] {
                                      MediaPlayerService::Window window{[this] { raise(); }, [this] { window_.close(); }};
                                      mediaPlayer_ = std::make_unique<MediaPlayerService>(
                                          page_.controller(), std::move(window), QStringLiteral(ORVANTA_APP_ID));
                                      if (!mediaPlayer_->publish(QDBusConnection::sessionBus()))
                                          mediaPlayer_.reset();
                                  }),
                                  Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void DesktopIntegration::raise()
{
    // Clears the minimised bit alone, so a maximised window comes back maximised.
    window_.setWindowState((window_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

}  // namespace orvanta
