/*
 * Shows playback progress and the A/B loop on one bar and turns mouse input into requests to the
 * owner. The setters store a value and call refresh, which derives a SeekBarPaint, compares it
 * with the last one and repaints as little as it can. A press on the bar goes through
 * surfacePress_ and ends in handleTap or in seeks from mouseMoveEvent, while the markers report
 * through the handlers built in createMarker. Requests leave loop_ and position_ untouched, so the
 * picture follows only once the owner calls setLoop or setPosition.
 */
#include "ui/widgets/ab_seek_bar.h"

#include "ui/theme_colors.h"
#include "ui/widgets/overlay_tooltip.h"
#include "ui/widgets/seek_bar_marker.h"
#include "utils/guard.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvanta {

namespace {

constexpr double kTenthsPerSecond = 10.0;
// Dragged and tapped values lie on tenths, so next to the start 0.1 snaps and 0.2 does not.
constexpr double kSnapSeconds = 0.15;
constexpr double kTrackThickness = 8.0;
constexpr double kTrackRadius = 4.0;
constexpr int kMarkerDragOffset = 10;
const QPoint kTooltipOffset(12, -36);

const QColor kLoopBandColor(0x21, 0x96, 0xF3, 64);  // blue at 25 %
const QColor kMarkerAColor(0x2E, 0x9D, 0x4A);       // green
const QColor kMarkerBColor(0xF5, 0x82, 0x0B);       // orange

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Whole tenths of a second, halves away from zero.
double quantize(double seconds)
{
    return std::round(seconds * kTenthsPerSecond) / kTenthsPerSecond;
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Written as a negation so that NaN passes: only a truly negative B means the end of the track.
bool isZeroOrMoreOrNaN(double value)
{
    return !(value < 0.0);
}

// Labels a value still being dragged, with the same snapping as setA and setB, so the text matches
// the request. In a 200 s track, B at 199.9 reads as the end.
QString markerLabelForValue(bool isA, double v, double durationSeconds)
{
    if (isA)
        return QStringLiteral("A: %1s").arg(oneDecimal(v <= kSnapSeconds ? 0.0 : v));
    if (std::abs(durationSeconds - v) <= kSnapSeconds)
        v = -1.0;
    if (isZeroOrMoreOrNaN(v))
        return QStringLiteral("B: %1s").arg(oneDecimal(v));
    return QStringLiteral("B: Ende (%1s)").arg(oneDecimal(durationSeconds));
}

bool differs(double first, double second)
{
    return std::isnan(first) || std::isnan(second) || first != second;
}

}  // namespace

bool SeekBarPaint::differsFrom(const SeekBarPaint& other) const
{
    return showLoop != other.showLoop || differs(progress, other.progress) || differs(aFraction, other.aFraction) ||
           differs(bFraction, other.bFraction);
}

// surfacePress_ is built from *time_, so time_ has to stay declared before it in the class.
ABSeekBar::ABSeekBar(QWidget* parent, std::shared_ptr<TimeSource> time)
    : QWidget(parent),
      loop_(TrackLoop::defaultLoop()),
      time_(time ? std::move(time) : std::make_shared<QtTimeSource>()),
      surfacePress_(*time_, [this](double x, Qt::KeyboardModifiers modifiers) {
          guarded([&] { handleTap(toBarX(x), modifiers); });
      })
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    markerA_ = createMarker(DragTarget::markerA, kMarkerAColor);
    // Created second, so B lies above A where the two overlap.
    markerB_ = createMarker(DragTarget::markerB, kMarkerBColor);
    refresh();
}

ABSeekBar::~ABSeekBar()
{
    // showTooltip hands the tooltip to the window rather than to the bar, so it is removed
    // explicitly here.
    removeTooltip();
}

void ABSeekBar::setPosition(std::chrono::microseconds position)
{
    position_ = position;
    refresh();
}

void ABSeekBar::setDuration(std::optional<std::chrono::microseconds> duration)
{
    duration_ = duration;
    // A press still waiting to become a tap goes with the duration, just as mousePressEvent
    // accepts none without one.
    if (!duration_)
        surfacePress_.cancel();
    refresh();
}

void ABSeekBar::setLoop(TrackLoopPtr loop)
{
    // Replacing null here lets the other methods read loop_ without a check.
    loop_ = loop ? std::move(loop) : TrackLoop::defaultLoop();
    refresh();
}

void ABSeekBar::setOnSeek(SeekHandler handler)
{
    onSeek_ = std::move(handler);
}

void ABSeekBar::setOnLoopChanged(LoopChangeHandler handler)
{
    onLoopChanged_ = std::move(handler);
}

double ABSeekBar::barWidth() const
{
    // The lower bound of 1 keeps the divisions by the bar width valid in a widget narrower than
    // its two insets.
    return std::max(static_cast<double>(width() - 2 * kSideInset), 1.0);
}

QWidget* ABSeekBar::markerA() const
{
    return markerA_;
}

QWidget* ABSeekBar::markerB() const
{
    return markerB_;
}

QSize ABSeekBar::sizeHint() const
{
    return {320, kHeight};
}

QSize ABSeekBar::minimumSizeHint() const
{
    return {2 * kSideInset + 1, kHeight};
}

std::optional<std::int64_t> ABSeekBar::durationMs() const
{
    if (!duration_)
        return std::nullopt;
    // Cuts off fractions of a millisecond, so a duration below 1 ms becomes 0, which callers have
    // to expect as well as nullopt.
    return std::chrono::duration_cast<std::chrono::milliseconds>(*duration_).count();
}

// Falls back to 1.0 for an unknown or zero duration, so the result can be used as a divisor.
double ABSeekBar::durationSeconds() const
{
    const auto ms = durationMs();
    return ms && *ms > 0 ? static_cast<double>(*ms) / 1000.0 : 1.0;
}

double ABSeekBar::effectiveBSeconds(double fallback) const
{
    // With b at -1 in a 200 s track the fallback of 200 is used, so an open end follows the
    // duration.
    return isZeroOrMoreOrNaN(loop_->b) ? loop_->b : fallback;
}

bool ABSeekBar::shouldShowLoop() const
{
    const auto ms = durationMs();
    if (!ms || !loop_->enabled)
        return false;
    // B has to lie strictly after A; a NaN on either side makes the comparison false and hides the
    // loop.
    return effectiveBSeconds(static_cast<double>(*ms) / 1000.0) > loop_->a;
}

SeekBarPaint ABSeekBar::computePaint() const
{
    SeekBarPaint paint;
    const auto ms = durationMs();
    // An unknown or zero duration leaves progress at 0 instead of dividing by it.
    if (ms && *ms != 0) {
        const auto positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(position_).count();
        paint.progress = clamp01(static_cast<double>(positionMs) / static_cast<double>(*ms));
    }
    paint.showLoop = shouldShowLoop();
    const double seconds = durationSeconds();
    paint.aFraction = clamp01(loop_->a / seconds);
    paint.bFraction = clamp01(effectiveBSeconds(seconds) / seconds);
    return paint;
}

void ABSeekBar::refresh()
{
    const SeekBarPaint next = computePaint();
    if (!next.differsFrom(paint_))
        return;
    // A NaN among the values rules out the shortcut and leads to a full repaint.
    const bool onlyProgressMoved = next.showLoop == paint_.showLoop && !differs(next.aFraction, paint_.aFraction) &&
                                   !differs(next.bFraction, paint_.bFraction) && !std::isnan(next.progress);
    // Has to come before the calls to progressX(), which reads paint_.
    paint_ = next;
    if (onlyProgressMoved) {
        repaintProgress(paintedProgressX_, progressX());
        return;
    }
    paintedProgressX_ = progressX();
    placeMarkers();
    update();
}

// The played part ends on a whole pixel, so that it moves a column at a time.
double ABSeekBar::progressX() const
{
    // On a 300-pixel bar and a 200 s track, 50.0 s gives 75 and 50.2 s gives 75.3, also 75, so
    // nothing is repainted between them.
    return std::round(barWidth() * paint_.progress);
}

void ABSeekBar::repaintProgress(double fromX, double toX)
{
    if (toX == fromX)
        return;
    paintedProgressX_ = toX;
    // The strip between the old and the new end, wide enough for the rounded corners.
    const double margin = kTrackRadius + 2.0;
    // kSideInset converts to widget coordinates: a move from 75 to 76 repaints columns 79 to 92.
    const double left = std::min(fromX, toX) - margin + kSideInset;
    update(QRectF(left, 0.0, std::abs(toX - fromX) + 2 * margin, height()).toAlignedRect());
}

void ABSeekBar::placeMarkers()
{
    // Markers stand only while the loop is shown, and then both fractions are numbers.
    const auto place = [this](SeekBarMarker* marker, double fraction) {
        if (!paint_.showLoop) {
            marker->hide();
            return;
        }
        // On a 300-pixel bar a fraction of 0.5 is centred at 160 in the widget.
        const int centre = kSideInset + static_cast<int>(std::lround(fraction * barWidth()));
        marker->move(centre - SeekBarMarker::kWidth / 2, SeekBarMarker::kTop);
        marker->show();
    };
    place(markerA_, paint_.aFraction);
    place(markerB_, paint_.bFraction);
}

void ABSeekBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(kSideInset, 0);
    const double width = barWidth();
    const double top = height() / 2.0 - kTrackThickness / 2.0;
    const auto bar = [&](double from, double length, const QColor& color) {
        if (length <= 0.0)
            return;
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(from, top, length, kTrackThickness), kTrackRadius, kTrackRadius);
    };
    const ColorScheme& colors = appColors();
    // Later bars cover earlier ones: the track first, the loop band on it, the played part on top.
    bar(0.0, width, colors.surfaceContainerHighest);
    // Clamping can bring both fractions to 1 when the loop lies beyond the duration; the length is
    // then 0 and bar() draws nothing.
    if (paint_.showLoop)
        bar(paint_.aFraction * width, std::max(paint_.bFraction - paint_.aFraction, 0.0) * width, kLoopBandColor);
    bar(0.0, progressX(), colors.primary);
}

void ABSeekBar::resizeEvent(QResizeEvent*)
{
    // A resize repaints the whole bar.
    paintedProgressX_ = progressX();
    // The fractions do not depend on the width, so refresh would see no change; the markers are
    // moved here instead.
    placeMarkers();
}

void ABSeekBar::mousePressEvent(QMouseEvent* event)
{
    // Without a duration the bar takes no input at all.
    if (!duration_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    surfacePress_.press(event->position().x(), event->modifiers());
}

void ABSeekBar::mouseMoveEvent(QMouseEvent* event)
{
    guarded([&] {
        const double x = toBarX(event->position().x());
        switch (surfacePress_.move(event->position().x())) {
        case HorizontalDrag::Step::started:
            // Falls through so that the step that starts the drag already seeks.
            dragTarget_ = DragTarget::seek;
            [[fallthrough]];
        case HorizontalDrag::Step::moved:
            if (dragTarget_ == DragTarget::seek)
                requestSeekAt(x);
            break;
        case HorizontalDrag::Step::none:
            break;
        }
    });
}

void ABSeekBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && surfacePress_.release())
        dragTarget_.reset();
}

// Shift sets B and wins over Alt, which sets A. A plain tap seeks while no loop is shown, and
// otherwise moves the nearer loop point.
void ABSeekBar::handleTap(double barX, Qt::KeyboardModifiers modifiers)
{
    const auto ms = durationMs();
    if (!ms)
        return;
    const double d = static_cast<double>(*ms) / 1000.0;
    // A tap at 100 of 300 pixels in a 200 s track gives 66.7 s. The seek below works from barX
    // instead and so keeps millisecond precision, here 66667 ms.
    const double t = quantize(clamp01(barX / barWidth()) * d);
    if (modifiers & Qt::ShiftModifier) {
        setB(t, d);
        return;
    }
    if (modifiers & Qt::AltModifier) {
        setA(t);
        return;
    }
    if (!shouldShowLoop()) {
        requestSeekAt(barX);
        return;
    }
    const double distA = std::abs(t - loop_->a);
    // An open end counts as the duration: with A at 30 and B open in that track, 66.7 is 36.7 from
    // A and 133.3 from B, so A moves.
    const double distB = std::abs(t - effectiveBSeconds(d));
    // A tie, or a distance that is not a number, goes to A.
    if (!(distA > distB))
        setA(t);
    else
        setB(t, d);
}

void ABSeekBar::requestSeekAt(double barX)
{
    const auto ms = durationMs();
    if (!ms || !onSeek_)
        return;
    // Clamping lets a drag run past either end of the bar, which then asks for 0 or the full
    // duration.
    const double target = std::round(clamp01(barX / barWidth()) * static_cast<double>(*ms));
    onSeek_(std::chrono::milliseconds(static_cast<std::int64_t>(target)));
}

void ABSeekBar::setA(double seconds)
{
    if (seconds <= kSnapSeconds)
        seconds = 0.0;
    if (onLoopChanged_)
        onLoopChanged_(seconds, std::nullopt);
}

void ABSeekBar::setB(double seconds, double endOfTrack)
{
    // The absolute value matters because rounding to tenths can pass the end: in a 200.06 s track
    // the last pixel gives 200.1, which still becomes -1.
    if (std::abs(endOfTrack - seconds) <= kSnapSeconds)
        seconds = -1.0;
    if (onLoopChanged_)
        onLoopChanged_(std::nullopt, seconds);
}

SeekBarMarker* ABSeekBar::createMarker(DragTarget target, QColor lineColor)
{
    SeekBarMarker::Handlers handlers;
    handlers.hover = [this, target](QPoint inBar) { showTooltip(inBar, markerLabelForTarget(target)); };
    handlers.exit = [this] { removeTooltip(); };
    handlers.dragStarted = [this, target](QPoint inBar) {
        dragTarget_ = target;
        showTooltip(inBar, markerLabelForTarget(target));
    };
    handlers.dragMoved = [this, target](QPoint inBar) { dragMarker(target, inBar); };
    handlers.dragEnded = [this] {
        dragTarget_.reset();
        removeTooltip();
    };
    auto* marker = new SeekBarMarker(lineColor, std::move(handlers), this);
    // Stays hidden until placeMarkers finds a loop to show.
    marker->hide();
    return marker;
}

void ABSeekBar::dragMarker(DragTarget target, QPoint inBar)
{
    const auto ms = durationMs();
    if (!ms)
        return;
    // The value is taken a fixed distance to the right of the pointer.
    const double x = toBarX(inBar.x()) + kMarkerDragOffset;
    const double d = static_cast<double>(*ms) / 1000.0;
    // With the pointer at widget x 100, x is 90 + 10 = 100, which on a 300-pixel bar and a 200 s
    // track gives 66.7.
    const double v = quantize(clamp01(x / barWidth()) * d);
    const bool isA = target == DragTarget::markerA;
    // The label is made from v because loop_ holds the old value until the owner answers the
    // request.
    showTooltip(inBar, markerLabelForValue(isA, v, d));
    if (isA)
        setA(v);
    else
        setB(v, durationSeconds());
}

// Used for hovering and the start of a drag, where the stored loop is what counts. Without a
// usable duration an open end is labelled with 0.0, not with the 1.0 of durationSeconds().
QString ABSeekBar::markerLabelForTarget(DragTarget target) const
{
    const auto ms = durationMs();
    const double d = ms && *ms > 0 ? static_cast<double>(*ms) / 1000.0 : 0.0;
    return target == DragTarget::markerA ? tooltipTextA() : tooltipTextB(d);
}

QString ABSeekBar::tooltipTextA() const
{
    return QStringLiteral("A: %1s").arg(oneDecimal(loop_->a));
}

QString ABSeekBar::tooltipTextB(double durationSeconds) const
{
    if (isZeroOrMoreOrNaN(loop_->b))
        return QStringLiteral("B: %1s").arg(oneDecimal(loop_->b));
    return QStringLiteral("B: Ende (%1s)").arg(oneDecimal(durationSeconds));
}

void ABSeekBar::showTooltip(QPoint inBar, const QString& text)
{
    // Replaces the old tooltip instead of moving it, so at most one exists.
    removeTooltip();
    QWidget* overlay = window();
    tooltip_ = new OverlayTooltip(overlay, text, mapTo(overlay, inBar) + kTooltipOffset);
}

void ABSeekBar::removeTooltip()
{
    // The QPointer turns null if the tooltip was destroyed elsewhere, and deleting null does
    // nothing, so repeated calls are fine.
    delete tooltip_.data();
    tooltip_ = nullptr;
}

}  // namespace orvanta
