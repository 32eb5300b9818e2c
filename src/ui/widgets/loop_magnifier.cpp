/*
 * Shows a zoomable stretch of the track around the loop, where A and B can be dragged or nudged.
 * Inputs pass through refresh, which derives the band and opens the view, and setView, which alone
 * sets the visible range and then rebuilds the envelope and asks for finer peaks if the overview
 * is too coarse. Marker edits and seeks go out through handlers; the widget does not alter its own
 * loop, so a change shows once setLoop brings it back. Most methods need a band, and without one
 * the widget is hidden.
 */
#include "ui/widgets/loop_magnifier.h"

#include "ui/theme_colors.h"
#include "utils/guard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanta {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr double kMarkerGrab = 6.0;  // pixels either side of a marker line that take it
constexpr double kLineWidth = 2.0;
constexpr double kSelectedLineWidth = 3.0;
// angleDelta counts eighths of a degree, so a usual wheel notch of 15 degrees gives 120.
constexpr double kWheelNotch = 120.0;
// Factors below 1 shorten the visible time and so zoom in.
constexpr double kZoomPerNotch = 0.8;
constexpr double kPanPerNotch = 0.1;  // of the view's width
constexpr double kKeyZoom = 0.5;
constexpr int kLabelPixelSize = 11;
constexpr int kLabelPadding = 4;
constexpr int kLabelHeight = 16;
constexpr double kMinTickSpacing = 90.0;
constexpr double kCornerRadius = 6.0;
// A request serves the view when it is at least this fine (rounding aside).
constexpr double kResolutionSlack = 1.01;

// Must stay in ascending order: paintRuler takes the first step that is wide enough and falls back
// to the last.
constexpr std::array kTickSteps{0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0,
                                2.0,   5.0,   10.0,  15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0};

QColor outsideColor()
{
    QColor color = appColors().onSurfaceVariant;
    color.setAlphaF(0.55F);
    return color;
}

// Seconds with as many decimals as the step needs, at most three.
QString secondsText(double seconds, int decimals)
{
    return QString::number(seconds, 'f', decimals);
}

// A step of 0.05 gives 1.30, rounded up to 2 decimals. The tiny subtraction keeps a power of ten
// such as 0.01 at 2 when the logarithm comes out a hair too large.
int decimalsFor(double step)
{
    return step >= 1.0 ? 0 : std::min(3, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

}  // namespace

LoopMagnifier::LoopMagnifier(QWidget* parent) : QWidget(parent), loop_(TrackLoop::defaultLoop())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kTopGap + kWaveHeight + kRulerHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over a marker.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Loop-Lupe"));
    setToolTip(QStringLiteral("Mausrad: zoomen · A und B ziehen: auf die Millisekunde setzen · "
                              "Tasten A/B wählen, Pfeile verschieben um 1 ms"));
    hide();
}

// ---- inputs ---------------------------------------------------------------------------

void LoopMagnifier::setOverview(PeakSpanPtr overview)
{
    // Compared by pointer: peaks changed in place under the same pointer would not be noticed, so
    // new data needs a new span.
    if (overview == overview_)
        return;
    overview_ = std::move(overview);
    if (!band_)
        return;
    rebuildEnvelope();
    requestPeaksIfNeeded();
}

void LoopMagnifier::setDuration(std::optional<microseconds> duration)
{
    if (duration == duration_)
        return;
    duration_ = duration;
    // Another track, or the same one measured anew: its peaks start over.
    detail_ = nullptr;
    requested_.reset();
    // With no earlier band, refresh treats the loop as newly shown and opens the view on it again.
    band_.reset();
    refresh();
}

void LoopMagnifier::setPosition(microseconds position)
{
    // Kept even while hidden, so that refresh can place the line as soon as the band appears.
    position_ = position;
    if (!band_)
        return;
    // Positions are compared by rounded pixel, so frequent updates that stay on one pixel column
    // cost no repaint.
    const std::optional<double> x = positionX();
    const bool moved = x.has_value() != paintedPositionX_.has_value() ||
                       (x && *x != *paintedPositionX_);
    if (!moved)
        return;
    // The old strip is erased and the new one drawn. update only schedules the paint, so
    // paintedPositionX_ holds the new place by the time paintEvent reads it.
    repaintPositionAt(paintedPositionX_);
    repaintPositionAt(x);
    paintedPositionX_ = x;
}

void LoopMagnifier::setLoop(TrackLoopPtr loop)
{
    // A null loop stands for the default one, so loop_ can be dereferenced without a check.
    loop_ = loop ? std::move(loop) : TrackLoop::defaultLoop();
    refresh();
}

void LoopMagnifier::setOnLoopChanged(LoopChangeHandler handler)
{
    onLoopChanged_ = std::move(handler);
}

void LoopMagnifier::setOnSeek(SeekHandler handler)
{
    onSeek_ = std::move(handler);
}

void LoopMagnifier::setPeakSource(PeakRequest request)
{
    peakSource_ = std::move(request);
}

// ---- the view -------------------------------------------------------------------------

double LoopMagnifier::trackSeconds() const
{
    const std::optional<std::int64_t> ms = durationMs();
    return ms ? static_cast<double>(*ms) / 1000.0 : 0.0;
}

double LoopMagnifier::areaWidth() const
{
    // At least 1, because secondsPerPixel divides by it even before the widget has a useful width.
    return std::max(static_cast<double>(width() - 2 * kSideInset), 1.0);
}

double LoopMagnifier::secondsPerPixel() const
{
    return viewSeconds_ / areaWidth();
}

double LoopMagnifier::xOf(double seconds) const
{
    // The inverse of secondsAt. With the view starting at 10 s and 0.01 s per pixel, 12 s lies 200
    // pixels right of the inset.
    return kSideInset + (seconds - viewStart_) / secondsPerPixel();
}

double LoopMagnifier::secondsAt(double x) const
{
    return viewStart_ + (x - kSideInset) * secondsPerPixel();
}

QRect LoopMagnifier::waveArea() const
{
    return {kSideInset, kTopGap, static_cast<int>(areaWidth()), kWaveHeight};
}

QSize LoopMagnifier::sizeHint() const
{
    return {320, kTopGap + kWaveHeight + kRulerHeight};
}

QSize LoopMagnifier::minimumSizeHint() const
{
    return {2 * kSideInset + 1, kTopGap + kWaveHeight + kRulerHeight};
}

// Shows itself while the loop is shown. The view opens on the loop with a second on
// either side whenever the loop appears, and again when a marker moves to a place
// outside it (a change from elsewhere); a marker dragged here stays inside, and one
// that did not move may lie outside a close view, so the view holds still.
void LoopMagnifier::refresh()
{
    // Saved before the band is replaced: the comparison below needs the old markers.
    const std::optional<LoopBand> before = band_;
    band_ = shownLoopBand(*loop_, duration_);
    setVisible(band_.has_value());
    if (!band_)
        return;
    const double end = viewStart_ + viewSeconds_;
    const auto movedOutOfView = [&](double now, double was) { return now != was && (now < viewStart_ || now > end); };
    if (!before || movedOutOfView(band_->a, before->a) || movedOutOfView(band_->b, before->b))
        resetView();
    paintedPositionX_ = positionX();
    update();
}

void LoopMagnifier::resetView()
{
    // The context is cut off at the start and the end of the track, so a loop at an edge gets less
    // of it on that side.
    const double start = std::max(band_->a - kContextSeconds, 0.0);
    const double end = std::min(band_->b + kContextSeconds, trackSeconds());
    setView(start, end - start);
}

void LoopMagnifier::setView(double start, double seconds)
{
    // Never zero, even for a track of no length, so the view keeps a positive width and
    // secondsPerPixel can be divided by.
    const double track = std::max(trackSeconds(), kFinestSecondsPerPixel);
    // Capped by the track: for a very short one the finest zoom would span more than the track,
    // and std::clamp needs its lower bound not above its upper.
    const double finest = std::min(kFinestSecondsPerPixel * areaWidth(), track);
    viewSeconds_ = std::clamp(seconds, finest, track);
    // Clamped after the width, which sets how far right the view may start.
    viewStart_ = std::clamp(start, 0.0, track - viewSeconds_);
    // This and the following calls read the new range, so they must come after both assignments.
    paintedPositionX_ = positionX();
    rebuildEnvelope();
    requestPeaksIfNeeded();
    update();
}

// Keeps the time under x in place. If the view is 10 to 20 s and x lies a quarter in, at 12.5 s, a
// factor of 0.8 gives 8 s starting at 10.5, and 12.5 is still a quarter in.
void LoopMagnifier::zoomAround(double x, double factor)
{
    const double anchor = secondsAt(x);
    const double track = std::max(trackSeconds(), kFinestSecondsPerPixel);
    // Limited as in setView, because the start must be worked out from the width that will really
    // apply; otherwise the view would slide sideways at the zoom limits.
    const double seconds = std::clamp(viewSeconds_ * factor, std::min(kFinestSecondsPerPixel * areaWidth(), track), track);
    setView(anchor - (x - kSideInset) / areaWidth() * seconds, seconds);
}

void LoopMagnifier::rebuildEnvelope()
{
    // One column per pixel from the view's left edge, so this must run again whenever the range,
    // the width or the peaks change.
    envelope_ = PeakEnvelope::compute(viewStart_, secondsPerPixel(), static_cast<int>(areaWidth()),
                                      {detail_.get(), overview_.get()});
}

// ---- peaks on demand ------------------------------------------------------------------

bool LoopMagnifier::covers(const Request& request) const
{
    const double end = std::min(viewStart_ + viewSeconds_, trackSeconds());
    // One pixel of tolerance at either end keeps rounding from causing a new request.
    const double slack = secondsPerPixel();
    return request.from <= viewStart_ + slack && request.to >= end - slack &&
           request.secondsPerColumn <= secondsPerPixel() * kResolutionSlack;
}

void LoopMagnifier::requestPeaksIfNeeded()
{
    // Before the first layout the width says nothing about the resolution needed, and
    // before the overview's first columns nobody knows whether it will serve.
    if (!peakSource_ || !band_ || !overview_ || width() <= 2 * kSideInset)
        return;
    const double perPixel = secondsPerPixel();
    // The overview is already fine enough at this zoom.
    if (overview_->secondsPerColumn() <= perPixel * kResolutionSlack)
        return;
    if (requested_ && covers(*requested_))
        return;
    // Half a view is added on either side, so short pans need no new request. A view of 10 to 20 s
    // at 0.02 s per pixel asks for 5 to 25 s in 1000 columns; zooming in to 0.016 s per pixel asks
    // again, as those columns are then too coarse.
    const double from = std::max(viewStart_ - viewSeconds_ / 2.0, 0.0);
    const double to = std::min(viewStart_ + viewSeconds_ * 1.5, trackSeconds());
    // A hair under a whole number of columns is that number, not one more.
    const int columns = std::max(1, static_cast<int>(std::ceil((to - from) / perPixel - 1e-6)));
    // Recorded before the answer is there, so further view changes within this range do not ask a
    // second time.
    requested_ = Request{from, to, (to - from) / columns};
    // The answer may come after the widget is gone; QPointer is then null and the peaks are
    // dropped. As it touches the widget, it has to arrive on the GUI thread.
    peakSource_(from, to, columns, [self = QPointer<LoopMagnifier>(this)](PeakSpanPtr peaks) {
        if (self)
            self->acceptPeaks(std::move(peaks));
    });
}

void LoopMagnifier::acceptPeaks(PeakSpanPtr peaks)
{
    detail_ = std::move(peaks);
    rebuildEnvelope();
    update();
}

// ---- markers --------------------------------------------------------------------------

double LoopMagnifier::markerSeconds(Marker marker) const
{
    // Needs a band; callers check it first.
    return marker == Marker::a ? band_->a : band_->b;
}

// The nearer marker wins within the grab distance. With A at 100 and B at 108, 103 takes A; 104 is
// equally far from both and not left of A, so it takes B.
std::optional<LoopMagnifier::Marker> LoopMagnifier::markerAt(double x) const
{
    if (!band_)
        return std::nullopt;
    const double toA = std::abs(x - xOf(band_->a));
    const double toB = std::abs(x - xOf(band_->b));
    if (std::min(toA, toB) > kMarkerGrab)
        return std::nullopt;
    // Markers that lie on top of each other: the pointer's side of them decides.
    if (toA == toB)
        return x < xOf(band_->a) ? Marker::a : Marker::b;
    return toA < toB ? Marker::a : Marker::b;
}

void LoopMagnifier::dragMarkerTo(double x)
{
    // Taking off the grab offset keeps the line from jumping to the pointer, and the clamp stops
    // the marker at the edge of the view.
    const double seconds = std::clamp(secondsAt(x - grabOffset_), viewStart_, viewStart_ + viewSeconds_);
    moveMarker(*dragged_, std::llround(seconds * 1000.0));
}

// Loop points from here are whole milliseconds, A at least a millisecond before B.
void LoopMagnifier::moveMarker(Marker marker, std::int64_t ms)
{
    const std::optional<std::int64_t> total = durationMs();
    if (!band_ || !total || !onLoopChanged_)
        return;
    // Both ends are rounded to milliseconds first, so the gap of one is kept in whole numbers.
    const std::int64_t aMs = std::llround(band_->a * 1000.0);
    const std::int64_t bMs = std::llround(band_->b * 1000.0);
    if (marker == Marker::a) {
        // With B at 5.000 s, A stops at 4.999. The inner max keeps the upper bound from falling
        // below 0.
        const double a = static_cast<double>(std::clamp<std::int64_t>(ms, 0, std::max<std::int64_t>(bMs - 1, 0))) / 1000.0;
        // Only a real change is reported; the empty second argument leaves B as it is.
        if (a != loop_->a)
            onLoopChanged_(a, std::nullopt);
    } else {
        // The upper bound is the track's end, but at least aMs + 1, so that the bounds stay in
        // order when A lies at the very end.
        const double b = static_cast<double>(std::clamp<std::int64_t>(ms, aMs + 1, std::max(*total, aMs + 1))) / 1000.0;
        // Compared with the loop, not the band: a negative b, meaning the track's end, differs
        // from that end given as a number, so setting B there is reported.
        if (b != loop_->b)
            onLoopChanged_(std::nullopt, b);
    }
}

void LoopMagnifier::seekAt(double x)
{
    if (!onSeek_)
        return;
    // The pointer may be released outside the widget, hence the limit to the track.
    const double seconds = std::clamp(secondsAt(x), 0.0, trackSeconds());
    onSeek_(milliseconds(std::llround(seconds * 1000.0)));
}

// ---- pointer and keys -----------------------------------------------------------------

void LoopMagnifier::wheelEvent(QWheelEvent* event)
{
    // Accepted so that a scrolling parent does not move along while the user zooms.
    event->accept();
    if (!band_)
        return;
    const QPoint delta = event->angleDelta();
    guarded([&] {
        const bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
        if (sideways) {
            // With Shift held the turn may still come as vertical delta, so whichever axis has a
            // value counts. A positive notch moves the view a tenth of its width earlier.
            const double notches = (delta.x() != 0 ? delta.x() : delta.y()) / kWheelNotch;
            setView(viewStart_ - notches * kPanPerNotch * viewSeconds_, viewSeconds_);
        } else if (delta.y() != 0) {
            // The power makes steps add up: 240 gives 0.64, -120 gives 1.25, and two deltas of 60
            // zoom as far as one of 120.
            zoomAround(event->position().x(), std::pow(kZoomPerNotch, delta.y() / kWheelNotch));
        }
    });
}

void LoopMagnifier::mousePressEvent(QMouseEvent* event)
{
    if (!band_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const double x = event->position().x();
    // A marker comes before the background, so a press on it starts neither a pan nor a seek.
    dragged_ = markerAt(x);
    if (dragged_) {
        selected_ = *dragged_;
        // A press 4 pixels right of the line keeps those 4 pixels for the whole drag.
        grabOffset_ = x - xOf(markerSeconds(*dragged_));
        update();
        return;
    }
    pressX_ = x;
    // The pan is worked out from this start, not from the previous move.
    viewStartAtPress_ = viewStart_;
    backgroundDrag_.press(x);
}

void LoopMagnifier::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    guarded([&] {
        if (dragged_) {
            dragMarkerTo(x);
            return;
        }
        // The move that starts the drag pans too, by the full distance since the press. From 200
        // to 250 at 0.01 s per pixel, the view starts 0.5 s earlier than at the press; moving back
        // restores it, even after a stop at the track's edge.
        if (backgroundDrag_.move(x) != HorizontalDrag::Step::none) {
            setView(viewStartAtPress_ - (x - pressX_) * secondsPerPixel(), viewSeconds_);
            return;
        }
        if (!backgroundDrag_.isPressed())
            setCursor(markerAt(x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    });
}

void LoopMagnifier::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (dragged_) {
        // The moves have already reported the marker's new place, so nothing is left to send.
        dragged_.reset();
        return;
    }
    // Must be read before release, which forgets the press. Without it, a release with no press on
    // the background would pass for a click and seek.
    const bool wasPressed = backgroundDrag_.isPressed();
    if (!backgroundDrag_.release() && wasPressed)
        guarded([&] { seekAt(event->position().x()); });
}

bool LoopMagnifier::takesKey(const QKeyEvent& key) const
{
    if (!band_)
        return false;
    // The keypad flag is dropped so that the keypad's plus and minus work like the main ones.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_A:
    case Qt::Key_B:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    case Qt::Key_Plus:
    // On some layouts plus shares its key with the equals sign, so that key zooms in without
    // Shift.
    case Qt::Key_Equal:
    case Qt::Key_Minus:
        // "+" takes Shift on many keyboards.
        return (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

bool LoopMagnifier::event(QEvent* event)
{
    // Qt asks with ShortcutOverride before it fires a shortcut. Accepting sends the key to
    // keyPressEvent instead, so a window shortcut on the same key does not take it.
    if (event->type() == QEvent::ShortcutOverride && takesKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void LoopMagnifier::keyPressEvent(QKeyEvent* event)
{
    // Past this check a band exists and the key is one of those in takesKey, which is why the
    // default branch below can only be minus.
    if (!takesKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::int64_t step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    const double selectedX = xOf(markerSeconds(selected_));
    guarded([&] {
        switch (event->key()) {
        case Qt::Key_A:
            selected_ = Marker::a;
            update();
            break;
        case Qt::Key_B:
            selected_ = Marker::b;
            update();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // The nudge starts from the rounded marker: 2.3456 s counts as 2346, and Right makes
            // it 2347.
            const std::int64_t at = std::llround(markerSeconds(selected_) * 1000.0);
            moveMarker(selected_, event->key() == Qt::Key_Left ? at - step : at + step);
            break;
        }
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            // Keys zoom around the selected marker, which stays at its pixel unless the track's
            // edge shifts the view.
            zoomAround(selectedX, kKeyZoom);
            break;
        default:  // Qt::Key_Minus
            zoomAround(selectedX, 1.0 / kKeyZoom);
        }
    });
}

void LoopMagnifier::resizeEvent(QResizeEvent*)
{
    // The same time range is spread over the new width, which changes the seconds per pixel;
    // setView applies the limits again and rebuilds the envelope.
    if (band_)
        setView(viewStart_, viewSeconds_);
}

// ---- painting -------------------------------------------------------------------------

std::optional<double> LoopMagnifier::positionX() const
{
    const double seconds = static_cast<double>(std::chrono::duration_cast<milliseconds>(position_).count()) / 1000.0;
    if (seconds < viewStart_ || seconds > viewStart_ + viewSeconds_)
        return std::nullopt;
    // On a whole pixel: the line moves when another pixel column is its place.
    return std::round(xOf(seconds));
}

void LoopMagnifier::repaintPositionAt(std::optional<double> x)
{
    // The line covers one pixel either side of x; the strip reaches three, so the old line is
    // surely erased.
    if (x)
        update(QRectF(*x - kLineWidth - 1.0, kTopGap, 2 * kLineWidth + 2.0, kWaveHeight).toAlignedRect());
}

void LoopMagnifier::paintEvent(QPaintEvent* event)
{
    if (!band_)
        return;
    QPainter painter(this);
    const ColorScheme& colors = appColors();
    const QRect area = waveArea();
    // A moving position line dirties just a narrow strip, and the clip limits the drawing to it.
    painter.setClipRect(event->rect());

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.surfaceContainer);
    painter.drawRoundedRect(QRectF(area), kCornerRadius, kCornerRadius);
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.save();
    // Intersected, so the dirty region still holds; the restore below lifts the limit to the wave
    // area, which would cut off the ruler.
    painter.setClipRect(area, Qt::IntersectClip);
    const double aX = xOf(band_->a);
    const double bX = xOf(band_->b);
    painter.fillRect(QRectF(aX, area.top(), bX - aX, area.height()), kLoopBandColor);
    painter.fillRect(QRectF(area.left(), area.center().y(), area.width(), 1.0), colors.outlineVariant);
    const QColor inside = colors.primary;
    const QColor outside = outsideColor();
    // The dirty rectangle in envelope columns, so a narrow repaint does not walk the whole width.
    const int firstColumn = event->rect().left() - kSideInset;
    const int lastColumn = event->rect().right() - kSideInset;
    envelope_.paint(painter, kSideInset, area.top() + 4.0, area.height() - 8.0, firstColumn, lastColumn,
                    [&](int column) {
                        // A column takes its colour from its centre: column 10 is tested at 10.5
                        // pixels past the inset.
                        const double x = kSideInset + column + 0.5;
                        return x >= aX && x <= bX ? inside : outside;
                    });
    // Uses the stored place rather than a fresh one, so the line lands in the strip that
    // setPosition marked for repainting.
    if (paintedPositionX_)
        painter.fillRect(QRectF(*paintedPositionX_ - kLineWidth / 2.0, area.top(), kLineWidth, area.height()),
                         colors.onSurface);
    // Drawn after the wave and the position line, so the markers and their labels stay on top.
    paintMarker(painter, Marker::a);
    paintMarker(painter, Marker::b);
    painter.restore();

    paintRuler(painter);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.primary, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(area).adjusted(1.0, 1.0, -1.0, -1.0), kCornerRadius, kCornerRadius);
    }
}

// The marker's line and a label with its value, on the outer side of the loop.
void LoopMagnifier::paintMarker(QPainter& painter, Marker marker) const
{
    const QRect area = waveArea();
    const bool isA = marker == Marker::a;
    const QColor color = isA ? kLoopMarkerAColor : kLoopMarkerBColor;
    const double x = xOf(markerSeconds(marker));
    const double lineWidth = marker == selected_ && hasFocus() ? kSelectedLineWidth : kLineWidth;
    painter.fillRect(QRectF(x - lineWidth / 2.0, area.top(), lineWidth, area.height()), color);

    QFont font = painter.font();
    font.setPixelSize(kLabelPixelSize);
    painter.setFont(font);
    const QString text = QStringLiteral("%1 %2").arg(isA ? QStringLiteral("A") : QStringLiteral("B"),
                                                     secondsText(markerSeconds(marker), 3));
    const int textWidth = painter.fontMetrics().horizontalAdvance(text) + 2 * kLabelPadding;
    double left = isA ? x - textWidth : x;
    // Keeps the label inside the wave area; for a marker outside the view the line is clipped away
    // and the label stays at that edge. QRect's right is the last pixel inside, hence the + 1.
    left = std::clamp(left, static_cast<double>(area.left()), static_cast<double>(area.right() + 1 - textWidth));
    const QRectF label(left, area.top(), textWidth, kLabelHeight);
    painter.fillRect(label, color);
    painter.setPen(Qt::white);
    painter.drawText(label, Qt::AlignCenter, text);
}

void LoopMagnifier::paintRuler(QPainter& painter) const
{
    const double perPixel = secondsPerPixel();
    // The longest step applies when none reaches the spacing. At 0.01 s per pixel, 0.5 s is 50
    // pixels, too close, and 1 s is 100, so the ticks stand a second apart.
    double step = kTickSteps.back();
    for (double candidate : kTickSteps) {
        if (candidate / perPixel >= kMinTickSpacing) {
            step = candidate;
            break;
        }
    }
    const int decimals = decimalsFor(step);
    const int top = kTopGap + kWaveHeight;
    QFont font = painter.font();
    font.setPixelSize(kLabelPixelSize);
    painter.setFont(font);
    painter.setPen(appColors().onSurfaceVariant);
    const QColor tick = appColors().outline;
    // Ticks lie on multiples of the step: a view from 12.3 s with a step of 0.5 has its first at
    // 12.5.
    for (double at = std::ceil(viewStart_ / step) * step; at <= viewStart_ + viewSeconds_; at += step) {
        const double x = xOf(at);
        painter.fillRect(QRectF(x, top, 1.0, 4.0), tick);
        const QString text = secondsText(at, decimals) + QStringLiteral(" s");
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        // Centred under its tick, but pushed inward where it would pass the widget's edge.
        const double left = std::clamp(x - textWidth / 2.0, 0.0, static_cast<double>(width() - textWidth));
        painter.drawText(QRectF(left, top + 3, textWidth, kRulerHeight - 3), Qt::AlignCenter, text);
    }
}

}  // namespace orvanta
