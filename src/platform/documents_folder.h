#pragma once

#include <QString>

namespace orvanta {

// The user's documents folder as an absolute path; throws std::runtime_error when the
// platform knows none.
QString documentsFolder();

}  // namespace orvanta
