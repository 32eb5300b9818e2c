#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The text without leading and trailing Unicode white space and byte-order marks (U+FEFF),
// which spreadsheet exports like to leave in front of the first field.
QStringView trimWhiteSpace(QStringView text);

// A loop point written by another program: trimmed, every "," taken as the decimal point
// ("12,5" is 12.5), then an optional sign and a decimal number ("-3", ".5", "1e2"), or
// NaN, Infinity, -Infinity. Anything else, the empty text included, gives nullopt
// ("1.234,5" becomes "1.234.5" and is not a number).
std::optional<double> parseLoopPoint(QStringView text);

}  // namespace orvanta
