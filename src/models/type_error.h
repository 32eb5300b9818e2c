#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// A value of the wrong kind where a record or a loop file expects another one.
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const QString& message);

    // "type 'String' is not a subtype of type 'num?' in type cast"
    static TypeError notASubtype(const QString& actualType, const QString& expectedType);

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace orvanta
