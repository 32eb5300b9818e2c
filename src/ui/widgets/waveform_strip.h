#pragma once

#include "models/peak_span.h"
#include "models/track_loop.h"
#include "ui/widgets/peak_envelope.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace orvanta {

// The waveform of the whole track above the seek bar, aligned with it column for
// column: the same side insets, so that a pixel column of the strip and of the seek
// bar's track stand for the same moment. It draws the overview's envelope, the played
// part in the primary colour, the loop band with A and B while the loop is shown, and
// the play position. A click or drag seeks there; the loop is never touched here.
// Left and Right seek by five seconds (as the page's shortcuts do), Home and End to the
// start and the end of the track.
//
// Like the seek bar it holds no playback state: the owner sets overview, duration,
// position and loop whenever they change. A new position repaints only the pixels
// between the old and the new play position.
class WaveformStrip : public QWidget {
    Q_OBJECT

public:
    using SeekHandler = std::function<void(std::chrono::microseconds position)>;

    static constexpr int kHeight = 64;

    explicit WaveformStrip(QWidget* parent = nullptr);

    void setOverview(PeakSpanPtr overview);
    // Without a duration the strip is disabled.
    void setDuration(std::optional<std::chrono::microseconds> duration);
    void setPosition(std::chrono::microseconds position);
    void setLoop(TrackLoopPtr loop);  // null means the default loop
    // A seek request: whole milliseconds between 0 and the duration.
    void setOnSeek(SeekHandler handler);

    // The width the moments spread over: the seek bar's track width.
    double barWidth() const;
    // Where the play position is drawn, in the strip's coordinates.
    double positionX() const;
    const PeakEnvelope& envelope() const { return envelope_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Keeps Home and End from the page's shortcuts while it has the focus.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double durationSeconds() const;
    void rebuildEnvelope();
    void repaintColumns(int first, int last);
    void seekAt(double x);

    PeakSpanPtr overview_;
    std::optional<std::chrono::microseconds> duration_;
    std::chrono::microseconds position_{0};
    TrackLoopPtr loop_;
    SeekHandler onSeek_;
    PeakEnvelope envelope_;
    double paintedPositionX_ = 0.0;
};

}  // namespace orvanta
