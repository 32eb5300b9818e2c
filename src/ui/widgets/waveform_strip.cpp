/*
 * Draws a track's peaks, loop and play position over one time axis and turns clicks, drags and
 * keys into seek requests. positionX() maps the play position to a pixel and seekAt() maps a pixel
 * back to a time, both over barWidth(). paintedPositionX_ remembers where the play line was last
 * placed, so it must be refreshed whenever the duration or the width changes. A seek request does
 * not move the line; setPosition() does.
 */
#include "ui/widgets/waveform_strip.h"

#include "ui/theme_colors.h"
#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/loop_band.h"
#include "utils/guard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The strip sits over the seek bar's track: the same insets keep them in line.
constexpr int kSideInset = ABSeekBar::kSideInset;
constexpr double kLineWidth = 2.0;
constexpr milliseconds kKeyStep{5000};
// The played part reaches a column once the play position is past its middle.
constexpr double kColumnMiddle = 0.5;

QColor unplayedColor(bool enabled)
{
    QColor color = enabled ? appColors().onSurfaceVariant : appColors().outlineVariant;
    color.setAlphaF(enabled ? 0.55F : 1.0F);
    return color;
}

}  // namespace

WaveformStrip::WaveformStrip(QWidget* parent) : QWidget(parent), loop_(TrackLoop::defaultLoop())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Wellenform"));
    // Said here because setDuration() returns early when there is still no duration.
    setEnabled(false);
}

void WaveformStrip::setOverview(PeakSpanPtr overview)
{
    // Compares pointers, not contents: peaks changed inside the same object would not be noticed.
    if (overview == overview_)
        return;
    overview_ = std::move(overview);
    rebuildEnvelope();
}

void WaveformStrip::setDuration(std::optional<microseconds> duration)
{
    if (duration == duration_)
        return;
    duration_ = duration;
    setEnabled(duration_.has_value());
    // The same position falls on another pixel under a new duration, and setPosition() compares
    // with this value.
    paintedPositionX_ = positionX();
    rebuildEnvelope();
    update();
}

void WaveformStrip::setPosition(microseconds position)
{
    position_ = position;
    const double x = positionX();
    // Playback moves the position a fraction of a pixel per report: only a move to
    // another pixel is worth a repaint, and then only of the pixels it passed.
    if (x == paintedPositionX_)
        return;
    const double from = std::min(x, paintedPositionX_);
    const double to = std::max(x, paintedPositionX_);
    paintedPositionX_ = x;
    // Covers the line at both places with a margin: a move from 100 to 101 repaints 97 to 104,
    // while the lines take up 99 to 102.
    update(QRectF(from - kLineWidth - 1.0, 0.0, to - from + 2 * kLineWidth + 2.0, height()).toAlignedRect());
}

void WaveformStrip::setLoop(TrackLoopPtr loop)
{
    // Keeps loop_ from ever being null, which paintEvent() relies on.
    loop_ = loop ? std::move(loop) : TrackLoop::defaultLoop();
    update();
}

void WaveformStrip::setOnSeek(SeekHandler handler)
{
    onSeek_ = std::move(handler);
}

double WaveformStrip::barWidth() const
{
    // At least one, as seekAt() and rebuildEnvelope() divide by it.
    return std::max(static_cast<double>(width() - 2 * kSideInset), 1.0);
}

double WaveformStrip::durationSeconds() const
{
    const std::optional<std::int64_t> ms = durationMillis(duration_);
    // One second stands in for an unknown or zero duration, so that divisions by it stay defined.
    return ms && *ms > 0 ? static_cast<double>(*ms) / 1000.0 : 1.0;
}

double WaveformStrip::positionX() const
{
    const std::optional<std::int64_t> ms = durationMillis(duration_);
    double progress = 0.0;
    if (ms && *ms > 0) {
        const auto positionMs = std::chrono::duration_cast<milliseconds>(position_).count();
        progress = std::clamp(static_cast<double>(positionMs) / static_cast<double>(*ms), 0.0, 1.0);
    }
    // On a whole pixel: the line and the played colour move a column at a time.
    return kSideInset + std::round(progress * barWidth());
}

QSize WaveformStrip::sizeHint() const
{
    return {320, kHeight};
}

QSize WaveformStrip::minimumSizeHint() const
{
    return {2 * kSideInset + 1, kHeight};
}

void WaveformStrip::rebuildEnvelope()
{
    const int columns = static_cast<int>(barWidth());
    PeakEnvelope next;
    // Each column stands for an equal stretch of time: 180 s over 600 pixels make 0.3 s. Without a
    // duration the new envelope stays as constructed, with no peaks computed.
    if (duration_)
        next = PeakEnvelope::compute(0.0, durationSeconds() / barWidth(), columns, {overview_.get()});
    // Must come before the move, which replaces the old envelope it is compared with.
    const std::optional<std::pair<int, int>> changed = next.differenceTo(envelope_);
    envelope_ = std::move(next);
    if (changed)
        repaintColumns(changed->first, changed->second);
}

void WaveformStrip::repaintColumns(int first, int last)
{
    update(QRect(kSideInset + first, 0, last - first + 1, height()));
}

void WaveformStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const ColorScheme& colors = appColors();
    const QRect dirty = event->rect();
    const double width = barWidth();
    const double seconds = durationSeconds();
    // Clamped, so a loop point past the end stays at the bar's edge.
    const auto xOf = [&](double at) { return kSideInset + std::clamp(at / seconds, 0.0, 1.0) * width; };

    const std::optional<LoopBand> band = shownLoopBand(*loop_, duration_);
    if (band)
        painter.fillRect(QRectF(xOf(band->a), 0.0, xOf(band->b) - xOf(band->a), height()), kLoopBandColor);

    painter.fillRect(QRectF(kSideInset, height() / 2.0 - 0.5, width, 1.0), colors.outlineVariant);
    // Takes the remembered pixel and not positionX(), so that the colours agree with the area
    // setPosition() marked for repainting. With 150 played, column 149 has its middle at 149.5 and
    // is coloured as played, column 150 is not.
    const double played = paintedPositionX_ - kSideInset;
    const QColor playedColor = isEnabled() ? colors.primary : colors.outlineVariant;
    const QColor restColor = unplayedColor(isEnabled());
    envelope_.paint(painter, kSideInset, 0.0, height(), dirty.left() - kSideInset, dirty.right() - kSideInset,
                    [&](int column) { return column + kColumnMiddle <= played ? playedColor : restColor; });

    const auto line = [&](double x, const QColor& color) {
        painter.fillRect(QRectF(x - kLineWidth / 2.0, 0.0, kLineWidth, height()), color);
    };
    if (band) {
        line(xOf(band->a), kLoopMarkerAColor);
        line(xOf(band->b), kLoopMarkerBColor);
    }
    if (duration_)
        line(paintedPositionX_, colors.onSurface);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.primary, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.0, 1.0, -1.0, -1.0), 4.0, 4.0);
    }
}

void WaveformStrip::resizeEvent(QResizeEvent*)
{
    paintedPositionX_ = positionX();
    rebuildEnvelope();
}

void WaveformStrip::mousePressEvent(QMouseEvent* event)
{
    if (!duration_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    guarded([&] { seekAt(event->position().x()); });
}

void WaveformStrip::mouseMoveEvent(QMouseEvent* event)
{
    // A move reports no button of its own, so the held ones are tested.
    if (duration_ && (event->buttons() & Qt::LeftButton))
        guarded([&] { seekAt(event->position().x()); });
}

bool WaveformStrip::event(QEvent* event)
{
    // Accepting this event makes Qt send the key to keyPressEvent() instead of firing a shortcut.
    // Left and Right are not claimed here. Home on the keypad counts as plain, but Ctrl+Home does
    // not.
    if (event->type() == QEvent::ShortcutOverride && duration_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void WaveformStrip::keyPressEvent(QKeyEvent* event)
{
    const std::optional<std::int64_t> ms = durationMillis(duration_);
    if (!ms) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto now = std::chrono::duration_cast<milliseconds>(position_);
    std::optional<milliseconds> target;
    switch (event->key()) {
    case Qt::Key_Left:
        target = now - kKeyStep;
        break;
    case Qt::Key_Right:
        target = now + kKeyStep;
        break;
    case Qt::Key_Home:
        target = milliseconds{0};
        break;
    case Qt::Key_End:
        target = milliseconds{*ms};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Left at 2 s gives −3 s, which the clamp turns into 0.
    guarded([&] {
        if (onSeek_)
            onSeek_(std::clamp(*target, milliseconds{0}, milliseconds{*ms}));
    });
}

void WaveformStrip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void WaveformStrip::seekAt(double x)
{
    const std::optional<std::int64_t> ms = durationMillis(duration_);
    if (!ms || !onSeek_)
        return;
    // A drag beyond either end asks for that end. 150 pixels into a 600 pixel bar of a 200 s track
    // ask for 50000 ms.
    const double fraction = std::clamp((x - kSideInset) / barWidth(), 0.0, 1.0);
    onSeek_(milliseconds(std::llround(fraction * static_cast<double>(*ms))));
}

}  // namespace orvanta
