/*
 * Turns a practice time and a date into short German text for display.
 */
#include "utils/practice_time_text.h"

#include <cmath>

namespace orvanta {

QString formatPracticeTime(double seconds)
{
    // Negative, infinite and NaN input count as zero.
    const long long whole = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
    if (whole < 60)
        return QStringLiteral("%1 s").arg(whole);
    // Rounds half up: 90 s give 2 min, and 3599 s give 60, shown as 1 h 00 min.
    const long long minutes = (whole + 30) / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString formatPracticeDay(QDate day)
{
    static const QString weekdays[] = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                                       QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                                       QStringLiteral("So")};
    // dayOfWeek() is 1 for Monday.
    return weekdays[day.dayOfWeek() - 1] + QStringLiteral(", ") + day.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace orvanta
