#pragma once

#include "models/practice_history.h"

#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace orvanta {

class AlertDialogs;
class AppBar;
class PlayerController;
class PracticeChart;
class PracticePieceModel;

// "Übungsprotokoll": how much was practised each day and on which pieces. Totals for
// today, this week and all time; the last 30 days as a bar chart; the pieces in a
// table sortable by each column. Choosing a piece marks its part in every bar and lists
// its days. The log is read once, when the page is made; the export writes it as CSV.
class PracticeLogPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kChartDays = 30;

    PracticeLogPage(PlayerController& controller, AlertDialogs& alerts, QWidget* parent = nullptr);

    const PracticeHistory& history() const { return history_; }
    std::optional<int> selectedPiece() const { return selectedPiece_; }
    // Marks the piece (its index in the history) in the chart and lists its days.
    void selectPiece(int piece);

    bool isClosed() const { return closed_; }
    AppBar* appBar() const { return appBar_; }
    QLabel* todayLabel() const { return today_; }
    QLabel* weekLabel() const { return week_; }
    QLabel* allTimeLabel() const { return allTime_; }
    PracticeChart* chart() const { return chart_; }
    QLabel* legendLabel() const { return legend_; }
    QTableView* pieceTable() const { return pieceTable_; }
    PracticePieceModel* pieceModel() const { return pieceModel_; }
    QLabel* daysTitle() const { return daysTitle_; }
    QTableWidget* dayTable() const { return dayTable_; }
    QPushButton* exportButton() const { return export_; }

signals:
    // The back control was used: whoever opened the page closes it.
    void backRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildBody();
    QWidget* buildTotals(QWidget* parent);
    QWidget* buildChartCard(QWidget* parent);
    QWidget* buildPiecesCard(QWidget* parent);
    QWidget* buildDaysCard(QWidget* parent);
    void showDaysOf(int piece);
    void exportCsv();

    PlayerController& controller_;
    AlertDialogs& alerts_;
    const PracticeHistory history_;
    std::optional<int> selectedPiece_;
    bool closed_ = false;

    AppBar* appBar_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* today_ = nullptr;
    QLabel* week_ = nullptr;
    QLabel* allTime_ = nullptr;
    PracticeChart* chart_ = nullptr;
    QFrame* swatch_ = nullptr;
    QLabel* legend_ = nullptr;
    QTableView* pieceTable_ = nullptr;
    PracticePieceModel* pieceModel_ = nullptr;
    QLabel* daysTitle_ = nullptr;
    QLabel* daysHint_ = nullptr;
    QTableWidget* dayTable_ = nullptr;
};

}  // namespace orvanta
