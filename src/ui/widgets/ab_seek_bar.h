#pragma once

#include "models/track_loop.h"
#include "ui/controllers/time_source.h"
#include "ui/widgets/overlay_tooltip.h"
#include "ui/widgets/tap_or_drag.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class SeekBarMarker;

// The four values the bar paints from. Two sets differ when any value differs; a value
// that is not a number always differs.
struct SeekBarPaint {
    double progress = 0.0;
    bool showLoop = false;
    double aFraction = 0.0;
    double bFraction = 0.0;

    bool differsFrom(const SeekBarPaint& other) const;
};

// The horizontal bar of the player: track, played part and, while the loop is shown,
// the A/B band with its two markers. It turns taps and drags into seek requests and
// loop point requests and keeps no playback state: the owner sets position, duration
// and loop whenever they change and receives the requests. A press on the bar is a tap
// once it has stayed put for a moment or was let go (TapOrDrag), so a drag that seeks
// never moves a loop point on its way.
//
// The track keeps kSideInset pixels free at both ends, so that a marker at the very
// start or end of the track is not cut off; "bar coordinates" below start at the
// track's left end, and the bar width is the track's width.
class ABSeekBar : public QWidget {
    Q_OBJECT

public:
    using SeekHandler = std::function<void(std::chrono::microseconds position)>;
    using LoopChangeHandler = std::function<void(std::optional<double> a, std::optional<double> b)>;

    static constexpr int kHeight = 44;
    static constexpr int kSideInset = 10;

    // The tap's press timeout runs on `time`; by default on the event loop's timers.
    explicit ABSeekBar(QWidget* parent = nullptr, std::shared_ptr<TimeSource> time = nullptr);
    ~ABSeekBar() override;

    void setPosition(std::chrono::microseconds position);
    void setDuration(std::optional<std::chrono::microseconds> duration);
    void setLoop(TrackLoopPtr loop);  // null means the default loop

    // A seek request: whole milliseconds between 0 and the duration.
    void setOnSeek(SeekHandler handler);
    // A loop point request: exactly one of a and b is present, in whole tenths of a
    // second; a is 0.0 near the start, b is -1 near the end (the end of the track).
    void setOnLoopChanged(LoopChangeHandler handler);

    TrackLoopPtr loop() const { return loop_; }

    const SeekBarPaint& paintValues() const { return paint_; }
    // The width the fractions refer to: the track's width, at least one pixel.
    double barWidth() const;
    QWidget* markerA() const;
    QWidget* markerB() const;
    // The tooltip shown now, or null.
    OverlayTooltip* tooltip() const { return tooltip_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class DragTarget { markerA, markerB, seek };

    std::optional<std::int64_t> durationMs() const;
    double durationSeconds() const;
    double effectiveBSeconds(double fallback) const;
    bool shouldShowLoop() const;
    SeekBarPaint computePaint() const;
    void refresh();
    double progressX() const;
    void repaintProgress(double fromX, double toX);
    void placeMarkers();
    double toBarX(double widgetX) const { return widgetX - kSideInset; }

    void handleTap(double barX, Qt::KeyboardModifiers modifiers);
    void requestSeekAt(double barX);
    void setA(double seconds);
    void setB(double seconds, double endOfTrack);

    SeekBarMarker* createMarker(DragTarget target, QColor lineColor);
    void dragMarker(DragTarget target, QPoint inBar);
    QString markerLabelForTarget(DragTarget target) const;
    QString tooltipTextA() const;
    QString tooltipTextB(double durationSeconds) const;
    void showTooltip(QPoint inBar, const QString& text);
    void removeTooltip();

    std::chrono::microseconds position_{0};
    std::optional<std::chrono::microseconds> duration_;
    TrackLoopPtr loop_;
    SeekHandler onSeek_;
    LoopChangeHandler onLoopChanged_;

    SeekBarPaint paint_;
    // Where the played part ended at the last repaint: playback moves it a fraction
    // of a pixel per position report, and only a visible move is worth a repaint.
    double paintedProgressX_ = 0.0;
    std::optional<DragTarget> dragTarget_;
    std::shared_ptr<TimeSource> time_;
    TapOrDrag surfacePress_;
    SeekBarMarker* markerA_;
    SeekBarMarker* markerB_;
    QPointer<OverlayTooltip> tooltip_;
};

}  // namespace orvanta
