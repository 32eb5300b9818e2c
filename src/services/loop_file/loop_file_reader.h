#pragma once

#include "models/track_loop.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace orvanta {

class Utf8FileReader;

// An element of "loops" with all four members present and of their types.
struct ValidatedLoop {
    QString trackKey;
    TrackLoop loop;
};

struct LoopFileContent {
    std::vector<ValidatedLoop> validLoops;  // in file order
    // Elements that are not objects, lack a member, or whose "a" or "b" is beyond the
    // double range.
    int invalid = 0;
};

// Checks a loop file's text and takes out its valid entries. Throws FormatError for
// text that is not JSON (with the parser's description), a root that is not an object
// ("JSON-Root ist kein Objekt.") and a wrong "format" or "version" ("Unbekanntes
// Loop-DB Format."). Throws TypeError for "loops" that is not an array and for an
// entry member of the wrong type. Missing or null "loops" count as no entries. A
// number beyond the double range is valid JSON and reads as + or - infinity: no valid
// entry holds one.
LoopFileContent readLoopFile(const QByteArray& utf8);

// The same for a file read piece by piece. Bytes that are not UTF-8 anywhere in the
// file throw ReadError, also when the text is no JSON before them.
LoopFileContent readLoopFile(Utf8FileReader& file);

}  // namespace orvanta
