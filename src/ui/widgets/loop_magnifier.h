#pragma once

#include "models/peak_span.h"
#include "models/track_loop.h"
#include "ui/widgets/horizontal_drag.h"
#include "ui/widgets/loop_band.h"
#include "ui/widgets/peak_envelope.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace orvanta {

// A close look at the loop for placing A and B by eye: while the loop is shown it
// draws the waveform from one second before A to one second after B (otherwise it is
// hidden), with the loop band, both markers with their values and the play position.
//
// - The wheel zooms around the pointer, down to one millisecond per pixel; a
//   sideways wheel (or Shift and the wheel) and dragging the background move the view;
//   a click on the background seeks there.
// - Dragging a marker sets that loop point to the millisecond; A stays before B.
// - From the keyboard, while it has the focus (before the page's shortcuts): A or B
//   chooses a marker, Left and Right move it by a millisecond (with Shift by ten),
//   + and - zoom.
//
// Where the overview is too coarse for the view, the peaks of the view (and half a
// view on either side) are asked for at the view's resolution; until they come the
// overview stands in. Like the seek bar it keeps no playback state and never moves a
// marker by itself: the owner sets everything and receives the requests.
class LoopMagnifier : public QWidget {
    Q_OBJECT

public:
    using LoopChangeHandler = std::function<void(std::optional<double> a, std::optional<double> b)>;
    using SeekHandler = std::function<void(std::chrono::microseconds position)>;
    using PeaksAnswer = std::function<void(PeakSpanPtr)>;
    using PeakRequest = std::function<void(double fromSeconds, double toSeconds, int columns, PeaksAnswer answer)>;

    // The room above the view belongs to it, so that nothing is left over when hidden.
    static constexpr int kTopGap = 12;
    static constexpr int kWaveHeight = 80;
    static constexpr int kRulerHeight = 18;
    static constexpr int kSideInset = 10;
    static constexpr double kFinestSecondsPerPixel = 0.001;
    static constexpr double kContextSeconds = 1.0;

    explicit LoopMagnifier(QWidget* parent = nullptr);

    void setOverview(PeakSpanPtr overview);
    void setDuration(std::optional<std::chrono::microseconds> duration);
    void setPosition(std::chrono::microseconds position);
    void setLoop(TrackLoopPtr loop);  // null means the default loop

    // A loop point request: exactly one of a and b, whole milliseconds in seconds.
    void setOnLoopChanged(LoopChangeHandler handler);
    // A seek request: whole milliseconds.
    void setOnSeek(SeekHandler handler);
    void setPeakSource(PeakRequest request);

    // The stretch of the track in view, in seconds.
    double viewStart() const { return viewStart_; }
    double viewSeconds() const { return viewSeconds_; }
    double secondsPerPixel() const;
    // A moment's x in the widget's coordinates, and the moment at an x.
    double xOf(double seconds) const;
    double secondsAt(double x) const;
    // Zooms by the factor (below 1 zooms in) keeping the moment at x where it is.
    void zoomAround(double x, double factor);

    QRect waveArea() const;
    PeakSpanPtr detail() const { return detail_; }
    const PeakEnvelope& envelope() const { return envelope_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Keeps its keys from the page's shortcuts while it has the focus.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Marker { a, b };
    struct Request {
        double from;
        double to;
        double secondsPerColumn;
    };

    std::optional<std::int64_t> durationMs() const { return durationMillis(duration_); }
    double trackSeconds() const;
    double areaWidth() const;
    void refresh();
    void resetView();
    void setView(double start, double seconds);
    void rebuildEnvelope();
    void requestPeaksIfNeeded();
    bool covers(const Request& request) const;
    void acceptPeaks(PeakSpanPtr peaks);

    bool takesKey(const QKeyEvent& key) const;
    double markerSeconds(Marker marker) const;
    std::optional<Marker> markerAt(double x) const;
    void dragMarkerTo(double x);
    void moveMarker(Marker marker, std::int64_t ms);
    void seekAt(double x);
    void repaintPositionAt(std::optional<double> x);

    void paintMarker(QPainter& painter, Marker marker) const;
    void paintRuler(QPainter& painter) const;
    std::optional<double> positionX() const;

    PeakSpanPtr overview_;
    PeakSpanPtr detail_;
    std::optional<Request> requested_;
    std::optional<std::chrono::microseconds> duration_;
    std::chrono::microseconds position_{0};
    TrackLoopPtr loop_;
    std::optional<LoopBand> band_;
    LoopChangeHandler onLoopChanged_;
    SeekHandler onSeek_;
    PeakRequest peakSource_;

    double viewStart_ = 0.0;
    double viewSeconds_ = 1.0;
    PeakEnvelope envelope_;
    std::optional<double> paintedPositionX_;

    Marker selected_ = Marker::a;
    std::optional<Marker> dragged_;
    double grabOffset_ = 0.0;
    HorizontalDrag backgroundDrag_;
    double pressX_ = 0.0;
    double viewStartAtPress_ = 0.0;
};

}  // namespace orvanta
