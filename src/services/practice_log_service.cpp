/*
 * Records practised time by calendar day, reads it back as a history by file name, and exports
 * that history. A span is dated backwards from the clock's reading, split at midnights and handed
 * to the box in one call. Reading folds track keys with the same file name into one piece, relying
 * on the box to deliver its days in ascending order.
 */
#include "services/practice_log_service.h"

#include "platform/atomic_file_writer.h"
#include "platform/dialogs.h"
#include "services/practice_log_box.h"
#include "services/practice_log_csv.h"
#include "services/storage_service.h"
#include "services/track_key.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace orvanta {

namespace {

using std::chrono::microseconds;

// Midnight at the start of the day, in the zone the clock's reading is in; where a
// zone skips midnight, the day's first moment.
QDateTime startOfDay(QDate day, const QDateTime& like)
{
    // A named zone is passed as itself, because a spec with an offset cannot carry the zone's
    // rules.
    if (like.timeSpec() == Qt::TimeZone)
        return day.startOfDay(like.timeZone());
    return day.startOfDay(like.timeSpec(), like.offsetFromUtc());
}

// The span that ended at `end`, cut at each midnight it reaches back over.
std::vector<PracticeLogBox::DayShare> sharesByDay(const QDateTime& end, microseconds span)
{
    std::vector<PracticeLogBox::DayShare> shares;
    double rest = static_cast<double>(span.count()) / 1e6;
    // Counts elapsed time, so a day on which the clocks change contributes its real length, such
    // as 23 or 25 hours.
    QDateTime from = end.addMSecs(-(span.count() / 1000));
    for (QDate day = from.date(); day < end.date(); day = day.addDays(1)) {
        const QDateTime midnight = startOfDay(day.addDays(1), end);
        // A span of 30 minutes ending at 00:10 starts at 23:40: the first day gets 1200 seconds
        // and the remaining 600 go to the end day. Taking each part from the rest keeps the sum
        // equal to the span, although the start is only exact to the millisecond.
        const double part = std::min(rest, static_cast<double>(from.msecsTo(midnight)) / 1000.0);
        if (part > 0.0)
            shares.push_back({day, part});
        rest -= part;
        from = midnight;
    }
    if (rest > 0.0)
        shares.push_back({end.date(), rest});
    return shares;
}

}  // namespace

QDateTime currentLocalTime()
{
    return QDateTime::currentDateTime();
}

PracticeLogService::PracticeLogService(StorageService& storage, Dialogs& dialogs, LocalClock clock)
    : _storage(storage), _dialogs(dialogs), _clock(std::move(clock))
{
}

PracticeLogBox& PracticeLogService::box()
{
    return _storage.practiceLog();
}

void PracticeLogService::recordPractice(const QString& trackKey, microseconds practised)
{
    // Returns before the box is asked for, so an empty span does not open it.
    if (practised <= microseconds{0})
        return;
    box().add(trackKey, sharesByDay(_clock(), practised));
}

PracticeHistory PracticeLogService::history()
{
    const QDate today = _clock().date();
    QStringList pieces;
    QHash<QString, int> pieceNamed;
    std::unordered_map<std::string, int> pieceOfTrack;
    std::vector<PracticeDay> days;
    // Where each piece sits within the day being read, so that the keys of one file in
    // several slots add up in one place.
    std::vector<std::size_t> placeInDay;
    // The index in days for which placeInDay holds. A piece last seen on an earlier day fails the
    // comparison below, so nothing has to be cleared between days; the largest value marks a piece
    // not yet placed in any day.
    std::vector<std::size_t> dayOfPlace;

    box().forEachEntry([&](QDate date, const std::string& trackKey, double seconds) {
        if (days.empty() || days.back().date != date)
            days.push_back({date, {}});
        // Each distinct track key is converted and cut to its file name once, then found directly
        // on later days.
        auto known = pieceOfTrack.find(trackKey);
        if (known == pieceOfTrack.end()) {
            const QString key = QString::fromStdString(trackKey);
            const QString name = trackKey::fileNamePart(key).toString();
            auto named = pieceNamed.find(name);
            if (named == pieceNamed.end()) {
                named = pieceNamed.insert(name, static_cast<int>(pieces.size()));
                pieces.append(name);
                placeInDay.push_back(0);
                dayOfPlace.push_back(std::numeric_limits<std::size_t>::max());
            }
            known = pieceOfTrack.emplace(trackKey, named.value()).first;
        }
        const auto piece = static_cast<std::size_t>(known->second);
        std::vector<PieceTime>& entries = days.back().pieces;
        const std::size_t dayIndex = days.size() - 1;
        if (dayOfPlace[piece] == dayIndex) {
            // Two keys of one file with 60 and 30 seconds on the same day end as one entry of 90.
            entries[placeInDay[piece]].seconds += seconds;
        } else {
            dayOfPlace[piece] = dayIndex;
            placeInDay[piece] = entries.size();
            entries.push_back({known->second, seconds});
        }
    });
    return PracticeHistory(std::move(pieces), std::move(days), today);
}

std::optional<PracticeExportResult> PracticeLogService::exportCsv()
{
    // Built before the dialog opens: an error while reading the log comes before the user is asked
    // for a path, and the file holds the log as of that moment.
    const PracticeCsv csv = practiceLogCsv(history());
    const std::optional<QString> path = _dialogs.saveFile(QStringLiteral("Übungsprotokoll speichern"), QString(),
                                                          QStringLiteral("uebungsprotokoll.csv"), {QStringLiteral("csv")});
    if (!path)
        return std::nullopt;
    writeFileAtomically(*path, csv.text);
    return PracticeExportResult{*path, csv.rows};
}

}  // namespace orvanta
