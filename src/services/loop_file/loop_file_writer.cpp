/*
 * Builds the whole loop file in memory as indented JSON: a header with format, version, export
 * time and count, then the entries in the order given. A loop point that is not finite throws out
 * of the number formatting, so no partial text is returned.
 */
#include "services/loop_file/loop_file_writer.h"

#include "services/loop_file/exported_at.h"
#include "services/loop_file/json_text.h"

namespace orvanta {

namespace {

// Roughly what one entry takes, so that a large file is built without regrowing.
constexpr std::size_t kEntrySizeGuess = 112;

void appendEntry(std::string& out, const LoopFileEntry& entry)
{
    out += "    {\n      \"trackKey\": ";
    appendJsonString(out, entry.trackKey);
    out += ",\n      \"a\": ";
    appendJsonDouble(out, entry.a);
    out += ",\n      \"b\": ";
    appendJsonDouble(out, entry.b);
    out += ",\n      \"enabled\": ";
    out += entry.enabled ? "true" : "false";
    out += "\n    }";
}

}  // namespace

std::string loopFileText(const std::vector<LoopFileEntry>& entries, std::chrono::system_clock::time_point exportedAt)
{
    std::string out;
    out.reserve(160 + entries.size() * kEntrySizeGuess);
    out += "{\n  \"format\": ";
    appendJsonString(out, QString::fromLatin1(kLoopFileFormat));
    out += ",\n  \"version\": " + std::to_string(kLoopFileVersion);
    out += ",\n  \"exportedAt\": \"" + formatExportedAt(exportedAt) + '"';
    // Taken from the same vector as the list below, so the two agree.
    out += ",\n  \"count\": " + std::to_string(entries.size());
    out += ",\n  \"loops\": ";
    if (entries.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The comma goes before every entry but the first, because JSON allows none after the
            // last.
            if (i > 0)
                out += ",\n";
            appendEntry(out, entries[i]);
        }
        out += "\n  ]";
    }
    out += "\n}";
    return out;
}

}  // namespace orvanta
