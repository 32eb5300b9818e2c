#pragma once

#include "models/peak_span.h"
#include "platform/file_facts.h"

#include <QString>

namespace orvanta {

// Overviews kept on disk between runs, one file per audio file in a folder of the
// user's cache: named by the SHA-256 of the audio file's absolute path, holding that
// path, the file's size and modification time, the span and a SHA-256 of all of it.
//
// Nothing read is trusted: a file that is damaged, cut short, written by something
// else or made for another path, size or modification time counts as absent, and the
// next store replaces it. At most `keepFiles` files stay; storing one more removes
// those used least recently. Without a folder nothing is kept. Not thread-safe: one
// thread at a time.
class PeakCache {
public:
    // Columns beyond this are not believed: 1 MB of peaks.
    static constexpr int kMaxColumns = 131'072;

    explicit PeakCache(QString folder, int keepFiles = 2000);

    // The stored overview of exactly this file, or null.
    PeakSpanPtr load(const QString& absolutePath, const FileFacts& facts) const;
    // Writes the complete overview so that a crash never leaves half a file; throws
    // std::system_error when the folder or file cannot be written.
    void store(const QString& absolutePath, const FileFacts& facts, const PeakSpan& overview);

    // Where the overview of that audio file is kept.
    QString fileFor(const QString& absolutePath) const;
    const QString& folder() const { return folder_; }

private:
    void removeLeastRecentlyUsed() const;

    QString folder_;
    int keepFiles_;
};

}  // namespace orvanta
