#include "services/waveform/waveform_service.h"

#include "platform/audio/audio_decoder.h"
#include "platform/audio/peak_reader.h"
#include "platform/file_facts.h"
#include "utils/guard.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

// How often a growing overview is handed over: the strip fills in smoothly while the
// GUI thread spends well under a millisecond on each hand-over.
constexpr auto kGrowthPeriod = std::chrono::milliseconds(25);

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Decoder options whose clock jumps far ahead once the token asks to stop: the
// decoder's own time-out then breaks off whatever file access it is waiting in.
DecoderOptions stoppableBy(std::shared_ptr<std::stop_token> token)
{
    DecoderOptions options;
    options.now = [token = std::move(token)] {
        constexpr auto kFarAhead = std::chrono::hours(24 * 365);
        return token->stop_requested() ? Clock::now() + kFarAhead : Clock::now();
    };
    return options;
}

}  // namespace

// The detail thread keeps its decoder open from one request to the next.
struct WaveformService::DetailDecoder {
    QString path;
    std::shared_ptr<std::stop_token> token = std::make_shared<std::stop_token>();
    std::unique_ptr<AudioDecoder> decoder;
};

int WaveformService::overviewColumns(std::int64_t frames)
{
    return static_cast<int>(std::clamp<std::int64_t>(frames, 0, kOverviewColumns));
}

WaveformService::WaveformService(QString cacheFolder, QObject* parent)
    : QObject(parent), cache_(std::move(cacheFolder)), detail_(std::make_unique<DetailDecoder>())
{
}

WaveformService::~WaveformService()
{
    cancel();
}

void WaveformService::setOnOverview(PeaksHandler handler)
{
    onOverview_ = std::move(handler);
}

void WaveformService::load(const QString& path)
{
    path_ = path;
    const std::uint64_t serial = ++overviewSerial_;
    ++peaksSerial_;
    peaksHandler_ = nullptr;
    // The decoder of the earlier file is let go; the next request opens this one.
    detailWorker_.post([this](const std::stop_token&) { detail_->decoder.reset(); });
    overviewWorker_.post([this, path, serial](std::stop_token stop) { computeOverview(path, serial, stop); });
}

void WaveformService::requestPeaks(double fromSeconds, double toSeconds, int columns, PeaksHandler handler)
{
    if (path_.isEmpty())
        return;
    const std::uint64_t serial = ++peaksSerial_;
    peaksHandler_ = std::move(handler);
    detailWorker_.post([this, path = path_, fromSeconds, toSeconds, columns, serial](std::stop_token stop) {
        computePeaks(path, fromSeconds, toSeconds, columns, serial, stop);
    });
}

void WaveformService::cancel()
{
    ++overviewSerial_;
    ++peaksSerial_;
    peaksHandler_ = nullptr;
    overviewWorker_.cancel();
    detailWorker_.cancel();
}

bool WaveformService::idle() const
{
    return overviewWorker_.idle() && detailWorker_.idle();
}

void WaveformService::computeOverview(const QString& path, std::uint64_t serial, const std::stop_token& stop)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::optional<FileFacts> facts = regularFileFacts(absolute);
    if (!facts)
        return;
    if (PeakSpanPtr cached = cache_.load(absolute, *facts)) {
        if (cached->startFrame == 0 && cached->columnCount == overviewColumns(cached->frameCount())) {
            deliverOverview(serial, std::move(cached));
            return;
        }
    }
    try {
        AudioDecoder decoder(fsPath(path), stoppableBy(std::make_shared<std::stop_token>(stop)));
        PeakAccumulator peaks(0, decoder.length(), decoder.format().sampleRate, overviewColumns(decoder.length()),
                              decoder.format().channels);
        // The first columns go out as soon as there are any, the rest in steps.
        auto lastHandOver = Clock::now() - kGrowthPeriod;
        std::size_t handedOver = 0;
        const bool finished = readPeaks(decoder, peaks, [&](const PeakAccumulator& growing) {
            if (stop.stop_requested())
                return false;
            const std::size_t filled = growing.span().columns.size();
            if (filled > handedOver && Clock::now() - lastHandOver >= kGrowthPeriod) {
                deliverOverview(serial, std::make_shared<PeakSpan>(growing.span()));
                handedOver = filled;
                lastHandOver = Clock::now();
            }
            return true;
        });
        if (!finished || stop.stop_requested())
            return;
        auto overview = std::make_shared<const PeakSpan>(peaks.span());
        deliverOverview(serial, overview);
        // A file changed while it was read would be cached under facts it no longer has.
        const std::optional<FileFacts> after = regularFileFacts(absolute);
        if (after && after->size == facts->size && after->modifiedMicros == facts->modifiedMicros)
            cache_.store(absolute, *facts, *overview);
    } catch (const std::exception&) {
        // Without peaks the strip stays flat; playing reports its own errors, and a
        // cache that cannot be written only costs the next run this computation.
    }
}

void WaveformService::computePeaks(const QString& path, double fromSeconds, double toSeconds, int columns,
                                   std::uint64_t serial, const std::stop_token& stop)
{
    DetailDecoder& detail = *detail_;
    *detail.token = stop;
    try {
        if (!detail.decoder || detail.path != path) {
            detail.decoder.reset();
            detail.decoder = std::make_unique<AudioDecoder>(fsPath(path), stoppableBy(detail.token));
            detail.path = path;
        }
        AudioDecoder& decoder = *detail.decoder;
        const double rate = decoder.format().sampleRate;
        const auto toFrame = [&](double seconds) {
            return std::clamp<std::int64_t>(std::llround(seconds * rate), 0, decoder.length());
        };
        const std::int64_t from = toFrame(fromSeconds);
        const std::int64_t to = std::max(toFrame(toSeconds), from);
        PeakAccumulator peaks(from, to, decoder.format().sampleRate, std::min(columns, PeakCache::kMaxColumns),
                              decoder.format().channels);
        if (!readPeaks(decoder, peaks, [&](const PeakAccumulator&) { return !stop.stop_requested(); }))
            return;
        auto span = std::make_shared<const PeakSpan>(peaks.span());
        QMetaObject::invokeMethod(
            this,
            [this, serial, span = std::move(span)] {
                if (serial != peaksSerial_ || !peaksHandler_)
                    return;
                const PeaksHandler handler = std::exchange(peaksHandler_, nullptr);
                guarded([&] { handler(span); });
            },
            Qt::QueuedConnection);
    } catch (const std::exception&) {
        // A decoder left in doubt is opened afresh next time.
        detail.decoder.reset();
    }
}

void WaveformService::deliverOverview(std::uint64_t serial, PeakSpanPtr span)
{
    QMetaObject::invokeMethod(
        this,
        [this, serial, span = std::move(span)] {
            if (serial == overviewSerial_ && onOverview_)
                guarded([&] { onOverview_(span); });
        },
        Qt::QueuedConnection);
}

}  // namespace orvanta
