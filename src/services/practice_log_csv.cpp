/*
 * Turns the practice history into CSV text. The pieces are ranked by name once for the whole
 * history, and each day's entries are then sorted by that rank, which compares integers instead of
 * names.
 */
#include "services/practice_log_csv.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvanta {

namespace {

// Searching bytes is enough, as no byte of a multi-byte UTF-8 character equals one of these ASCII
// characters. The name a"b becomes "a""b".
std::string csvField(const QString& text)
{
    std::string field = text.toStdString();
    if (field.find_first_of(";\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Each piece's place when the pieces are ordered by name.
std::vector<int> rankByName(const QStringList& pieces)
{
    std::vector<int> order(static_cast<std::size_t>(pieces.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&pieces](int x, int y) { return pieces[x] < pieces[y]; });
    // Inverts the order: for the pieces C, A, B the order is 1, 2, 0 and the rank 2, 0, 1.
    std::vector<int> rank(order.size());
    for (std::size_t place = 0; place < order.size(); ++place)
        rank[static_cast<std::size_t>(order[place])] = static_cast<int>(place);
    return rank;
}

}  // namespace

PracticeCsv practiceLogCsv(const PracticeHistory& history)
{
    PracticeCsv csv;
    csv.text = "Datum;Datei;Sekunden\n";
    const std::vector<int> rank = rankByName(history.pieces());
    // Quoted names by piece index, filled when a piece gets its first row and reused on later
    // days.
    std::vector<std::string> fields(static_cast<std::size_t>(history.pieces().size()));
    for (const PracticeDay& day : history.days()) {
        const std::string date = day.date.toString(Qt::ISODate).toStdString();
        std::vector<PieceTime> pieces = day.pieces;
        std::sort(pieces.begin(), pieces.end(), [&rank](const PieceTime& x, const PieceTime& y) {
            return rank[static_cast<std::size_t>(x.piece)] < rank[static_cast<std::size_t>(y.piece)];
        });
        for (const PieceTime& entry : pieces) {
            // Rounds to the nearest second, halves upwards: 0.5 gives a row with 1, 0.4 gives
            // none.
            const long long seconds = std::llround(entry.seconds);
            if (seconds <= 0)
                continue;
            std::string& field = fields[static_cast<std::size_t>(entry.piece)];
            if (field.empty())
                field = csvField(history.pieces()[entry.piece]);
            csv.text += date + ';' + field + ';' + std::to_string(seconds) + '\n';
            ++csv.rows;
        }
    }
    return csv;
}

}  // namespace orvanta
