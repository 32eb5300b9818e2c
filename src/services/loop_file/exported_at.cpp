/*
 * Formats a clock reading as UTC text by splitting it into a calendar day and the time since that
 * day's midnight.
 */
#include "services/loop_file/exported_at.h"

#include <cstdio>

namespace orvanta {

std::string formatExportedAt(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, so the time of day below is never negative.
    const auto micros = floor<microseconds>(moment);
    const auto day = floor<days>(micros);
    const year_month_day date(day);
    const hh_mm_ss time(micros - day);
    const long long fraction = time.subseconds().count();

    char text[48];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03lld", static_cast<int>(date.year()),
                               static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                               static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                               static_cast<int>(time.seconds().count()), fraction / 1000);
    // A fraction of 318527 has printed 318 so far and gets 527 appended; 318000 stays at three
    // digits.
    if (fraction % 1000 != 0)
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%03lld", fraction % 1000);
    return std::string(text, static_cast<std::size_t>(length)) + 'Z';
}

}  // namespace orvanta
