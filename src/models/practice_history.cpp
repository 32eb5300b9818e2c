/*
 * Sums practice time by day, week and piece, seen from one fixed today. Each result is computed
 * afresh from the day list given to the constructor; nothing is cached. The day list must be
 * sorted by ascending date, and each entry's piece must be a valid index into the piece list.
 */
#include "models/practice_history.h"

#include <algorithm>

namespace orvanta {

double PracticeDay::totalSeconds() const
{
    double total = 0.0;
    for (const PieceTime& entry : pieces)
        total += entry.seconds;
    return total;
}

PracticeHistory::PracticeHistory(QStringList pieces, std::vector<PracticeDay> days, QDate today)
    : pieces_(std::move(pieces)), days_(std::move(days)), today_(today)
{
}

QDate PracticeHistory::weekStart() const
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday moves by 1 - 3 = -2 days.
    return today_.addDays(1 - today_.dayOfWeek());
}

bool PracticeHistory::inThisWeek(QDate date) const
{
    const QDate monday = weekStart();
    return date >= monday && date < monday.addDays(7);
}

PracticeTotals PracticeHistory::totals() const
{
    PracticeTotals totals;
    for (const PracticeDay& day : days_) {
        const double seconds = day.totalSeconds();
        totals.allTime += seconds;
        if (inThisWeek(day.date))
            totals.thisWeek += seconds;
        if (day.date == today_)
            totals.today += seconds;
    }
    return totals;
}

std::vector<PieceTotals> PracticeHistory::pieceTotals() const
{
    std::vector<PieceTotals> totals(static_cast<std::size_t>(pieces_.size()));
    // Every piece gets a row at its own index, so one never practised stays in the result with
    // zeros.
    for (std::size_t i = 0; i < totals.size(); ++i)
        totals[i].piece = static_cast<int>(i);
    for (const PracticeDay& day : days_) {
        const bool thisWeek = inThisWeek(day.date);
        for (const PieceTime& entry : day.pieces) {
            PieceTotals& piece = totals[static_cast<std::size_t>(entry.piece)];
            piece.allTime += entry.seconds;
            if (thisWeek)
                piece.thisWeek += entry.seconds;
        }
    }
    return totals;
}

std::vector<DayBar> PracticeHistory::lastDays(int count, std::optional<int> selectedPiece) const
{
    std::vector<DayBar> bars;
    bars.reserve(static_cast<std::size_t>(std::max(count, 0)));
    // Today counts as one of the days: a count of 7 starts 6 days back. A count of 0 starts
    // tomorrow, so the loop adds no bars.
    const QDate first = today_.addDays(1 - count);
    auto day = std::lower_bound(days_.begin(), days_.end(), first,
                                [](const PracticeDay& d, QDate date) { return d.date < date; });
    // Walks the calendar and the sorted days side by side. The iterator moves on only when its
    // date is reached, so a date without an entry gets a zero bar; this relies on at most one
    // entry per date.
    for (QDate date = first; date <= today_; date = date.addDays(1)) {
        DayBar bar{date, 0.0, 0.0};
        if (day != days_.end() && day->date == date) {
            bar.totalSeconds = day->totalSeconds();
            for (const PieceTime& entry : day->pieces) {
                if (selectedPiece && entry.piece == *selectedPiece)
                    bar.selectedSeconds += entry.seconds;
            }
            ++day;
        }
        bars.push_back(bar);
    }
    return bars;
}

std::vector<DayTime> PracticeHistory::daysOf(int piece) const
{
    std::vector<DayTime> found;
    // Results keep the order of the day list, and days without the piece are left out.
    for (const PracticeDay& day : days_) {
        for (const PieceTime& entry : day.pieces) {
            if (entry.piece == piece)
                found.push_back({day.date, entry.seconds});
        }
    }
    return found;
}

}  // namespace orvanta
