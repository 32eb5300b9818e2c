/*
 * Draws one bar per day over a minute axis that scales itself to the longest day. Geometry is
 * computed afresh from the bars, the font and the widget's size whenever it is needed, so
 * painting, barRect and the tooltip's hit test agree without any cached layout. setBars replaces
 * the data and schedules a repaint, which draws the axis, then the bars, then the day labels, and
 * a notice on top when no day has any practice.
 */
#include "ui/widgets/practice_chart.h"

#include "ui/theme_colors.h"
#include "utils/practice_time_text.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr int kLabelPixelSize = 12;
constexpr int kAxisGap = 8;
constexpr int kEdgeGap = 4;
constexpr double kBarShare = 0.64;  // of a day's width; the rest is air between bars
constexpr double kMaxBarWidth = 40.0;
constexpr double kBarRadius = 3.0;
constexpr int kMaxTicks = 4;
constexpr int kEmptyAxisMinutes = 30;
// Steps of the value axis in minutes; a day has at most 1,440, four steps of 360.
constexpr int kTickSteps[] = {5, 10, 15, 20, 30, 60, 90, 120, 180, 240, 360};

const QString kMonths[] = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mär"), QStringLiteral("Apr"),
                           QStringLiteral("Mai"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                           QStringLiteral("Sep"), QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};

// Picks the smallest step that reaches the value in at most kMaxTicks steps: 50 minutes exceed 4 x
// 10 but fit into 4 x 15, so the step is 15. Values beyond the table get its last step.
int tickStep(double maxMinutes)
{
    for (int step : kTickSteps) {
        if (maxMinutes <= step * kMaxTicks)
            return step;
    }
    return kTickSteps[std::size(kTickSteps) - 1];
}

QFont labelFont(QFont font)
{
    font.setPixelSize(kLabelPixelSize);
    return font;
}

}  // namespace

PracticeChart::PracticeChart(QWidget* parent) : QWidget(parent)
{
    // Set on the widget itself, because all margins and label sizes are derived from its font
    // metrics.
    setFont(labelFont(font()));
    setAccessibleName(QStringLiteral("Übungszeit pro Tag"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PracticeChart::setBars(std::vector<DayBar> bars, std::optional<QString> selectedPiece)
{
    bars_ = std::move(bars);
    selectedPiece_ = std::move(selectedPiece);
    update();
}

QSize PracticeChart::sizeHint() const
{
    return {720, 240};
}

QSize PracticeChart::minimumSizeHint() const
{
    return {320, 180};
}

// Rounds the longest day up to a whole number of steps: 50 minutes with a step of 15 give 60,
// while exactly 45 stay 45. The result is never zero, which barRect and paintAxis rely on when
// they divide by it.
int PracticeChart::axisMinutes() const
{
    double longest = 0.0;
    for (const DayBar& bar : bars_)
        longest = std::max(longest, bar.totalSeconds / 60.0);
    if (longest <= 0.0)
        return kEmptyAxisMinutes;
    const int step = tickStep(longest);
    return step * static_cast<int>(std::ceil(longest / step));
}

// Room for the top value's label, plus the gap to the plot. It changes with the data, so the
// plot's left edge moves when the axis gains a digit.
int PracticeChart::axisWidth() const
{
    return fontMetrics().horizontalAdvance(QString::number(axisMinutes())) + kAxisGap;
}

QRectF PracticeChart::plotArea() const
{
    const int line = fontMetrics().height();
    const double top = 1.5 * line + kEdgeGap;  // room for the unit above the top label
    // Two lines below the plot, one for the day numbers and one for the month names.
    const double bottom = 2.0 * line + kAxisGap;
    // Clamped at zero, so that a widget smaller than its margins yields an empty plot rather than
    // a negative size.
    return QRectF(axisWidth(), top, std::max(0, width() - axisWidth() - kEdgeGap), std::max(0.0, height() - top - bottom));
}

double PracticeChart::slotWidth() const
{
    return bars_.empty() ? 0.0 : plotArea().width() / static_cast<double>(bars_.size());
}

// Centres the bar in its day's slot and lets it grow up from the plot's bottom. On a 60 minute
// axis a day of 1,800 seconds has a share of 0.5 and fills half the height. An index outside the
// bars throws, through at().
QRectF PracticeChart::barRect(int index) const
{
    const QRectF plot = plotArea();
    const double slot = slotWidth();
    // A slot of 20 pixels gives a bar of 12.8; a slot of 100 would give 64 and is held at 40.
    const double barWidth = std::min(slot * kBarShare, kMaxBarWidth);
    const double share = bars_.at(static_cast<std::size_t>(index)).totalSeconds / (axisMinutes() * 60.0);
    const double barHeight = plot.height() * std::clamp(share, 0.0, 1.0);
    const double left = plot.left() + slot * index + (slot - barWidth) / 2.0;
    return QRectF(left, plot.bottom() - barHeight, barWidth, barHeight);
}

QString PracticeChart::barText(int index) const
{
    const DayBar& bar = bars_.at(static_cast<std::size_t>(index));
    QString text = formatPracticeDay(bar.date) + QStringLiteral(": ") +
                   (bar.totalSeconds > 0.0 ? formatPracticeTime(bar.totalSeconds) : QStringLiteral("nicht geübt"));
    // The second line appears only if the chosen piece was practised that day.
    if (selectedPiece_ && bar.selectedSeconds > 0.0)
        text += QLatin1Char('\n') + *selectedPiece_ + QStringLiteral(": ") + formatPracticeTime(bar.selectedSeconds);
    return text;
}

// Finds the day under a point, or -1 when it is left or right of the plot or there are no bars.
// The height is ignored, so a short or empty day can be pointed at anywhere in its column.
int PracticeChart::barAt(QPointF point) const
{
    const QRectF plot = plotArea();
    const double slot = slotWidth();
    if (slot <= 0.0 || point.x() < plot.left() || point.x() >= plot.right())
        return -1;
    // Guards against rounding at the right edge, which could otherwise yield an index one past the
    // last bar.
    return std::clamp(static_cast<int>((point.x() - plot.left()) / slot), 0, static_cast<int>(bars_.size()) - 1);
}

bool PracticeChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = barAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), barText(index), this);
        else
            QToolTip::hideText();
        // Handled here in both cases, so QWidget's own tooltip handling never runs.
        return true;
    }
    return QWidget::event(event);
}

void PracticeChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotArea();
    paintAxis(painter, plot);
    paintBars(painter);
    paintDayLabels(painter, plot);
    const bool practised = std::any_of(bars_.begin(), bars_.end(), [](const DayBar& bar) { return bar.totalSeconds > 0; });
    if (!practised) {
        painter.setPen(appColors().onSurfaceVariant);
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("In diesen Tagen wurde noch nichts geübt. Die Zeit wird beim Abspielen gezählt."));
    }
}

void PracticeChart::paintAxis(QPainter& painter, const QRectF& plot) const
{
    const ColorScheme& colors = appColors();
    const int axis = axisMinutes();
    // Computed from the rounded axis, this is the same step axisMinutes used, so the last line
    // falls exactly on the top value. An empty chart has an axis of 30 and lines at 0, 10, 20 and
    // 30.
    const int step = tickStep(axis);
    const int line = fontMetrics().height();
    painter.setPen(colors.onSurfaceVariant);
    painter.drawText(QRectF(0, 0, axisWidth() + 40, line), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("min"));
    for (int minutes = 0; minutes <= axis; minutes += step) {
        // The half pixel puts the one-pixel line on the centre of a pixel row; on a whole
        // coordinate, antialiasing would smear it over two rows.
        const double y = std::round(plot.bottom() - plot.height() * minutes / axis) + 0.5;
        painter.setPen(QPen(minutes == 0 ? colors.outline : colors.outlineVariant, 1.0));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(colors.onSurfaceVariant);
        painter.drawText(QRectF(0, y - line / 2.0, axisWidth() - kAxisGap / 2.0, line), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(minutes));
    }
}

void PracticeChart::paintBars(QPainter& painter) const
{
    const ColorScheme& colors = appColors();
    // With a piece selected the whole day turns light, so that the piece's part in the primary
    // colour stands out.
    const QColor whole = selectedPiece_ ? colors.primaryContainer : colors.primary;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
        const QRectF bar = barRect(i);
        // Also ensures that totalSeconds is above zero for the division further down.
        if (bar.height() <= 0.0)
            continue;
        // Rounded at the top only: the foot stands on the axis.
        QPainterPath shape;
        shape.addRoundedRect(bar, kBarRadius, kBarRadius);
        shape.addRect(bar.adjusted(0, bar.height() / 2.0, 0, 0));
        // The rectangle over the lower half squares off the bottom corners. It overlaps the
        // rounded shape, and the default odd-even rule would cut that overlap out as a hole.
        shape.setFillRule(Qt::WindingFill);
        // Both fills are plain rectangles; the clip gives them the same rounded outline, also when
        // the piece's part reaches the top.
        painter.setClipPath(shape);
        painter.fillRect(bar, whole);
        const DayBar& day = bars_[static_cast<std::size_t>(i)];
        if (selectedPiece_ && day.selectedSeconds > 0.0) {
            const double part = bar.height() * std::min(1.0, day.selectedSeconds / day.totalSeconds);
            painter.fillRect(QRectF(bar.left(), bar.bottom() - part, bar.width(), part), colors.primary);
        }
        // Left on, the last bar's clip would cut off the day labels, which use the same painter.
        painter.setClipping(false);
    }
}

void PracticeChart::paintDayLabels(QPainter& painter, const QRectF& plot) const
{
    const ColorScheme& colors = appColors();
    const double slot = slotWidth();
    const int line = fontMetrics().height();
    // Every day's number where there is room for it, else every other one, always today's.
    const int every = slot >= fontMetrics().horizontalAdvance(QStringLiteral("30")) + 6 ? 1 : 2;
    const int count = static_cast<int>(bars_.size());
    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < count; ++i) {
        const QDate date = bars_[static_cast<std::size_t>(i)].date;
        const bool today = i == count - 1;
        // Three slots wide and centred on the day's own slot, so a number or month name wider than
        // a narrow slot isn't cut off.
        const QRectF cell(plot.left() + slot * i - slot, plot.bottom() + kEdgeGap, slot * 3, line);
        // Counted back from the last bar, which therefore always gets its number. With 30 bars and
        // every second one labelled, these are the indices 29, 27, 25 and so on.
        if ((count - 1 - i) % every == 0) {
            painter.setFont(today ? bold : font());
            painter.setPen(today ? colors.primary : colors.onSurfaceVariant);
            painter.drawText(cell, Qt::AlignHCenter | Qt::AlignTop, QString::number(date.day()));
        }
        // The first bar names the month the chart starts in, and each first of a month names the
        // new one, even where its day number is skipped.
        if (i == 0 || date.day() == 1) {
            painter.setFont(font());
            painter.setPen(colors.onSurfaceVariant);
            painter.drawText(cell.translated(0, line), Qt::AlignHCenter | Qt::AlignTop, kMonths[date.month() - 1]);
        }
    }
    // The last day's number may have left the bold font set, and the notice for an empty chart is
    // drawn afterwards.
    painter.setFont(font());
}

}  // namespace orvanta
