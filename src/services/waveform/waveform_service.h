#pragma once

#include "models/peak_span.h"
#include "services/waveform/latest_job_worker.h"
#include "services/waveform/peak_cache.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace orvanta {

// The peaks behind the waveform: the overview of the whole loaded track and, on
// request, the peaks of a stretch of it at a finer resolution. Both are decoded on
// background threads, each with a decoder of its own (never the player's), and their
// results reach the handlers as queued calls on the thread that owns the service.
//
// Overviews are kept in a PeakCache; a cached one is handed over whole at once.
// A newer load stops the work for the older one at once, and nothing of the older
// one is delivered afterwards. A file that cannot be decoded simply gets no peaks.
class WaveformService : public QObject {
public:
    using PeaksHandler = std::function<void(PeakSpanPtr)>;

    // Columns of an overview: plenty for a wide screen, 64 KB of peaks.
    static constexpr int kOverviewColumns = 8192;
    static int overviewColumns(std::int64_t frames);

    explicit WaveformService(QString cacheFolder, QObject* parent = nullptr);
    // Stops the work and waits for both threads, which notice it within milliseconds.
    ~WaveformService() override;

    // Receives the overview of the file last loaded as it grows from the left: a new
    // span each time, the last one complete.
    void setOnOverview(PeaksHandler handler);

    // Starts the overview of the file, replacing the work for any earlier one.
    void load(const QString& path);
    // The peaks of the seconds [from, to) of the file last loaded, in at most `columns`
    // columns (never more than PeakCache::kMaxColumns, 1 MB), answered once and
    // complete. A newer request or load replaces it unanswered.
    void requestPeaks(double fromSeconds, double toSeconds, int columns, PeaksHandler handler);
    // Stops all work; nothing more is delivered.
    void cancel();

    // No work runs or waits on either thread.
    bool idle() const;
    const PeakCache& cache() const { return cache_; }

private:
    struct DetailDecoder;

    void computeOverview(const QString& path, std::uint64_t serial, const std::stop_token& stop);
    void computePeaks(const QString& path, double fromSeconds, double toSeconds, int columns, std::uint64_t serial,
                      const std::stop_token& stop);
    void deliverOverview(std::uint64_t serial, PeakSpanPtr span);

    // Used on the overview thread only.
    PeakCache cache_;
    // Used on the detail thread only.
    std::unique_ptr<DetailDecoder> detail_;
    // On the owning thread only.
    PeaksHandler onOverview_;
    PeaksHandler peaksHandler_;
    QString path_;
    std::uint64_t overviewSerial_ = 0;
    std::uint64_t peaksSerial_ = 0;

    // Last, so that both threads are joined before anything above goes away.
    LatestJobWorker overviewWorker_;
    LatestJobWorker detailWorker_;
};

}  // namespace orvanta
