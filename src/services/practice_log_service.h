#pragma once

#include "models/practice_history.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace orvanta {

class Dialogs;
class PracticeLogBox;
class StorageService;

// The local wall clock the practice log dates its days by; tests set it.
using LocalClock = std::function<QDateTime()>;
QDateTime currentLocalTime();

struct PracticeExportResult {
    QString path;  // exactly as the save dialog returned it
    int rows = 0;
};

// The practice log: how long each piece was practised on each local calendar day,
// kept in the "practicelog" box, which it opens only when first needed. Pieces are the
// file-name parts of the track keys, so one file in two slots, or a file whose date
// changed, stays one piece.
class PracticeLogService {
public:
    PracticeLogService(StorageService& storage, Dialogs& dialogs, LocalClock clock = &currentLocalTime);

    // The one way in: `practised` is time really practised on the track, a span that
    // ended just now. Whoever counts it leaves out what is no practice. A span that
    // reaches back over midnight is split there, each day getting its part. One write;
    // throws the store's error, and then nothing of the span is recorded.
    void recordPractice(const QString& trackKey, std::chrono::microseconds practised);

    // Every recorded day, as of now.
    PracticeHistory history();

    // Writes the log as CSV (see practiceLogCsv) where the user says in the save dialog,
    // replacing the file atomically. nullopt when the dialog is cancelled; a failed
    // write throws std::system_error and leaves the old file as it was.
    std::optional<PracticeExportResult> exportCsv();

private:
    PracticeLogBox& box();

    StorageService& _storage;
    Dialogs& _dialogs;
    LocalClock _clock;
};

}  // namespace orvanta
