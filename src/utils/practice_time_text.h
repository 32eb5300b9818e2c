#pragma once

#include <QDate>
#include <QString>

namespace orvanta {

// Practice time as people say it: "42 s" below a minute, "25 min" below an hour,
// "3 h 05 min" from there; rounded to whole seconds, then to whole minutes.
QString formatPracticeTime(double seconds);

// A day of the practice log with its weekday: "Di, 10.03.2026".
QString formatPracticeDay(QDate day);

}  // namespace orvanta
