/*
 * Maps a playback state to an icon in the primary colour with a German name, used both as
 * accessible name and as tooltip. The last state is remembered, so repeated calls with the same
 * one cost nothing.
 */
#include "ui/widgets/playback_state_icon.h"

#include "ui/theme_colors.h"
#include "ui/widgets/icons.h"

namespace orvanta {

PlaybackStateIcon::PlaybackStateIcon(QWidget* parent) : QLabel(parent)
{
    setFixedSize(kSize, kSize);
    showState(std::nullopt);
}

void PlaybackStateIcon::showState(std::optional<AudioPlaybackState> state)
{
    // state_ starts out empty, just like the constructor's first request; shown_ lets that first
    // call through all the same.
    if (shown_ && state == state_)
        return;
    shown_ = true;
    state_ = state;
    if (!state) {
        clear();
        setAccessibleName(QString());
        return;
    }
    const QColor color = appColors().primary;
    QIcon icon;
    QString name;
    switch (*state) {
    case AudioPlaybackState::playing:
        icon = playingIcon(color);
        name = QStringLiteral("Spielt");
        break;
    case AudioPlaybackState::paused:
        icon = pausedIcon(color);
        name = QStringLiteral("Pausiert");
        break;
    case AudioPlaybackState::stopped:
        icon = stoppedIcon(color);
        name = QStringLiteral("Gestoppt");
        break;
    }
    // The pixel ratio gives a sharp pixmap on high-density screens while its size in the layout
    // stays kSize.
    setPixmap(icon.pixmap(QSize(kSize, kSize), devicePixelRatioF()));
    setAccessibleName(name);
    setToolTip(name);
}

}  // namespace orvanta
