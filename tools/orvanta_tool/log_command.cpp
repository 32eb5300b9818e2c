/*
 * Prints practice times from a box folder as text. runLog opens the storage and takes the history
 * from the practice log service, or makes an empty one when the folder has no log file;
 * practiceLogLines turns either into the same kind of lines.
 */
#include "log_command.h"

#include "argument_dialogs.h"
#include "command_support.h"
#include "services/practice_log_service.h"
#include "utils/practice_time_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace orvanta::tool {
namespace {

constexpr const char* kLogUsage = "BOXDIR";

QStringList practiceLogLines(const PracticeHistory& history)
{
    const PracticeTotals totals = history.totals();
    QStringList lines{QStringLiteral("Heute: ") + formatPracticeTime(totals.today),
                      QStringLiteral("Diese Woche: ") + formatPracticeTime(totals.thisWeek),
                      QStringLiteral("Gesamt: ") + formatPracticeTime(totals.allTime)};
    std::vector<PieceTotals> pieces = history.pieceTotals();
    const QStringList& names = history.pieces();
    // Equal totals fall back to the name, so the order does not depend on how the pieces were
    // stored: B 30, C 50, A 30 gives C, A, B.
    std::sort(pieces.begin(), pieces.end(), [&names](const PieceTotals& x, const PieceTotals& y) {
        if (x.allTime != y.allTime)
            return x.allTime > y.allTime;
        return names.at(x.piece) < names.at(y.piece);
    });
    for (const PieceTotals& piece : pieces)
        lines << QStringLiteral("%1: diese Woche %2, gesamt %3")
                     .arg(names.at(piece.piece), formatPracticeTime(piece.thisWeek), formatPracticeTime(piece.allTime));
    return lines;
}

int runLog(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    const auto call = split(arguments, 1, {});
    if (!call)
        return misused("log", kLogUsage, err);
    return attempt("log", err, [&] {
        const QString folder = call->files[0];
        OpenStorage open(folder);
        // Asked before the service is made, so a folder without a log never reaches it.
        if (!QFileInfo(QDir(folder).filePath(QStringLiteral("practicelog.tarnel"))).isFile()) {
            printLines(out, practiceLogLines(PracticeHistory({}, {}, currentLocalTime().date())));
            return;
        }
        // With both names empty, every dialog answers nullopt.
        ArgumentDialogs noDialogs({}, {});
        PracticeLogService log(open.storage, noDialogs);
        printLines(out, practiceLogLines(log.history()));
    });
}

}  // namespace

Command logCommand()
{
    return {"log", kLogUsage, runLog};
}

}  // namespace orvanta::tool
