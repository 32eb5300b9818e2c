#pragma once

#include "models/practice_history.h"

#include <string>

namespace orvanta {

struct PracticeCsv {
    std::string text;
    int rows = 0;
};

// The practice log for spreadsheets: UTF-8 without byte order mark, LF line ends, the
// header "Datum;Datei;Sekunden", then one row per day and piece with whole seconds,
// days ascending and the pieces of a day by name. A piece of a day that rounds to no
// whole second has no row. A file name holding ";", a quote or a line break is quoted
// as spreadsheets expect ("a;b" -> "\"a;b\"", inner quotes doubled).
PracticeCsv practiceLogCsv(const PracticeHistory& history);

}  // namespace orvanta
