#pragma once

#include "models/practice_history.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace orvanta {

// Minutes practised per day as bars, painted by hand. With a piece selected, the
// piece's part sits at the foot of each bar in the strong colour and the rest of the day
// above it in a light one. A tooltip tells a bar's day and time.
class PracticeChart : public QWidget {
    Q_OBJECT

public:
    explicit PracticeChart(QWidget* parent = nullptr);

    // The bars oldest first; `selectedPiece` names the piece whose part is marked.
    void setBars(std::vector<DayBar> bars, std::optional<QString> selectedPiece);
    const std::vector<DayBar>& bars() const { return bars_; }
    const std::optional<QString>& selectedPiece() const { return selectedPiece_; }

    // The highest minute on the value axis, a round number above the longest day.
    int axisMinutes() const;
    // Where the bar of that index is painted, its whole day's height.
    QRectF barRect(int index) const;
    // The text a pointer resting on the bar shows.
    QString barText(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF plotArea() const;
    int axisWidth() const;
    double slotWidth() const;
    int barAt(QPointF point) const;
    void paintAxis(QPainter& painter, const QRectF& plot) const;
    void paintBars(QPainter& painter) const;
    void paintDayLabels(QPainter& painter, const QRectF& plot) const;

    std::vector<DayBar> bars_;
    std::optional<QString> selectedPiece_;
};

}  // namespace orvanta
