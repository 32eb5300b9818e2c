#pragma once

#include <QDate>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvanta {

// Seconds practised on one piece, named by its index in the history's list of pieces.
struct PieceTime {
    int piece = 0;
    double seconds = 0.0;
};

// One calendar day of the practice log; each piece practised that day appears once.
struct PracticeDay {
    QDate date;
    std::vector<PieceTime> pieces;

    double totalSeconds() const;
};

struct PracticeTotals {
    double today = 0.0;
    double thisWeek = 0.0;
    double allTime = 0.0;
};

struct PieceTotals {
    int piece = 0;
    double thisWeek = 0.0;
    double allTime = 0.0;
};

// One day of the chart: the day's total and the part of it spent on the selected piece.
struct DayBar {
    QDate date;
    double totalSeconds = 0.0;
    double selectedSeconds = 0.0;
};

struct DayTime {
    QDate date;
    double seconds = 0.0;
};

// The practice log as read at one moment: the days with practice in ascending order,
// the pieces (file names) they name, and the day that was today then. A week runs from
// Monday to Sunday, as calendars here print it.
class PracticeHistory {
public:
    PracticeHistory() = default;
    // The days must ascend, each date once; their piece indexes must lie in `pieces`.
    PracticeHistory(QStringList pieces, std::vector<PracticeDay> days, QDate today);

    const QStringList& pieces() const { return pieces_; }
    const std::vector<PracticeDay>& days() const { return days_; }
    QDate today() const { return today_; }
    QDate weekStart() const;
    bool isEmpty() const { return days_.empty(); }

    PracticeTotals totals() const;
    // One entry per piece, in the order of pieces().
    std::vector<PieceTotals> pieceTotals() const;
    // The `count` days ending today, oldest first, days without practice included.
    std::vector<DayBar> lastDays(int count, std::optional<int> selectedPiece) const;
    // The days the piece was practised on, ascending.
    std::vector<DayTime> daysOf(int piece) const;

private:
    bool inThisWeek(QDate date) const;

    QStringList pieces_;
    std::vector<PracticeDay> days_;
    QDate today_;
};

}  // namespace orvanta
