/*
 * Turns a time span into minutes and seconds by integer division: 125.9 s is cut to 125 and gives
 * 02:05.
 */
#include "utils/time_utils.h"

namespace orvanta {

QString formatDuration(std::chrono::microseconds span)
{
    const long long wholeSeconds = span.count() / 1'000'000;
    const long long minutes = wholeSeconds / 60;
    long long seconds = wholeSeconds % 60;
    if (seconds < 0)
        seconds += 60;
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

}  // namespace orvanta
