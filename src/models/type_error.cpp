/*
 * Builds the error for mismatched value kinds, storing its text as UTF-8, which message() decodes
 * again without loss.
 */
#include "models/type_error.h"

namespace orvanta {

TypeError::TypeError(const QString& message) : std::runtime_error(message.toStdString()) {}

TypeError TypeError::notASubtype(const QString& actualType, const QString& expectedType)
{
    return TypeError(QStringLiteral("type '%1' is not a subtype of type '%2' in type cast")
                         .arg(actualType, expectedType));
}

}  // namespace orvanta
