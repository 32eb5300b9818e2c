#pragma once

#include <QString>

#include <string>

namespace orvanta {

// The text with JSON escaping (quotation mark, backslash, control characters) between
// quotation marks; every other character is written as itself in UTF-8.
void appendJsonString(std::string& out, const QString& text);

// The shortest decimal text that reads back as the same double, always with a fraction
// for whole values (12.0, -1.0, -0.0); exponent form from 1e21 and below 1e-6 (1e-7,
// 1.5e-7, 1e+21). NaN and infinity have no JSON form: throws std::domain_error.
void appendJsonDouble(std::string& out, double value);

}  // namespace orvanta
