/*
 * Writes peak overviews as small binary files and hands one back only after its checks pass.
 * store() puts header, path, file facts, span and columns through Writer in a fixed order, appends
 * a digest and then trims the folder. load() checks the digest first, then parse() reads the same
 * order back through Reader, so both sequences must change together. The cache files' modification
 * times link the two paths: load() renews them and the trimming sorts by them.
 */
#include "services/waveform/peak_cache.h"

#include "platform/atomic_file_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orvanta {

namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'O', 'R', 'V', 'P', 'E', 'A', 'K', 'S'};
// Raise this when the layout written by store() changes: parse() turns down other numbers, so
// files in the earlier layout count as absent.
constexpr std::uint32_t kVersion = 1;
constexpr qsizetype kDigestBytes = 32;
constexpr std::uint32_t kMaxPathBytes = 64 * 1024;
constexpr int kMaxSampleRate = 1'000'000;
// Decoded audio may overshoot full scale a little (lossy codecs); far beyond it is damage.
constexpr float kLoudestPeak = 64.0F;
const QString kSuffix = QStringLiteral(".peaks");

QByteArray digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

class Writer {
public:
    // The width of T becomes part of the file layout, so callers cast to a fixed-width type first.
    template <typename T>
    void put(T value)
    {
        const T little = qToLittleEndian(value);
        bytes_.append(reinterpret_cast<const char*>(&little), sizeof little);
    }
    void putFloat(float value) { put(std::bit_cast<std::uint32_t>(value)); }
    void putBytes(const QByteArray& bytes) { bytes_.append(bytes); }
    QByteArray& bytes() { return bytes_; }

private:
    QByteArray bytes_;
};

// Reads little-endian values; every read past the end fails the whole reader.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    template <typename T>
    T get()
    {
        T value{};
        if (!take(sizeof value))
            return value;
        // take() has already moved at_ past the value, hence the step back by its size. memcpy is
        // used because the position need not be aligned for T.
        std::memcpy(&value, bytes_.data() + at_ - sizeof value, sizeof value);
        return qFromLittleEndian(value);
    }
    float getFloat() { return std::bit_cast<float>(get<std::uint32_t>()); }
    QByteArrayView getBytes(qsizetype count)
    {
        if (!take(count))
            return {};
        return bytes_.sliced(at_ - count, count);
    }
    bool ok() const { return ok_; }
    qsizetype left() const { return bytes_.size() - at_; }

private:
    // Moves ahead by count or fails for good: later reads then give zeros or empty views, so a
    // caller can read several fields and ask ok() once. Comparing count with left(), instead of
    // adding it to at_, cannot overflow.
    bool take(qsizetype count)
    {
        if (!ok_ || count < 0 || count > left()) {
            ok_ = false;
            return false;
        }
        at_ += count;
        return true;
    }

    // Only a view: the bytes must outlive the reader and the views that getBytes() returns.
    QByteArrayView bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// Rejects NaN, infinities and swapped bounds: -0.5 to 0.5 passes, 0.5 to -0.5 does not.
bool plausible(const Peak& peak)
{
    return std::isfinite(peak.min) && std::isfinite(peak.max) && peak.min <= peak.max &&
           std::abs(peak.min) <= kLoudestPeak && std::abs(peak.max) <= kLoudestPeak;
}

// The span behind the header and columns, or null when anything in them is off.
PeakSpanPtr parse(QByteArrayView body, const QByteArray& path, const FileFacts& facts)
{
    Reader reader(body);
    if (reader.getBytes(sizeof kMagic) != QByteArrayView(kMagic, sizeof kMagic) || reader.get<std::uint32_t>() != kVersion)
        return nullptr;
    const auto pathBytes = reader.get<std::uint32_t>();
    if (pathBytes > kMaxPathBytes || reader.getBytes(pathBytes) != path)
        return nullptr;
    // An audio file edited in place keeps its path, and so its cache file name; these two facts
    // are what tell the old overview from a current one.
    if (reader.get<std::int64_t>() != facts.size || reader.get<std::int64_t>() != facts.modifiedMicros)
        return nullptr;
    auto span = std::make_shared<PeakSpan>();
    span->startFrame = reader.get<std::int64_t>();
    span->endFrame = reader.get<std::int64_t>();
    span->sampleRate = reader.get<std::int32_t>();
    span->columnCount = reader.get<std::int32_t>();
    // A column takes 8 bytes (two floats), so 8192 columns need exactly 65,536 bytes left. Testing
    // this before the resize ties the allocation to bytes really present. A span with frames needs
    // at least one column and never more columns than frames; zero of both is accepted.
    const bool shapeOk = reader.ok() && span->startFrame >= 0 && span->endFrame >= span->startFrame &&
                         span->sampleRate > 0 && span->sampleRate <= kMaxSampleRate && span->columnCount >= 0 &&
                         span->columnCount <= PeakCache::kMaxColumns && span->columnCount <= span->frameCount() &&
                         (span->columnCount > 0 || span->frameCount() == 0) &&
                         reader.left() == static_cast<qsizetype>(span->columnCount) * 8;
    if (!shapeOk)
        return nullptr;
    span->columns.resize(static_cast<std::size_t>(span->columnCount));
    for (Peak& peak : span->columns) {
        peak.min = reader.getFloat();
        peak.max = reader.getFloat();
        if (!plausible(peak))
            return nullptr;
    }
    return reader.ok() ? span : nullptr;
}

}  // namespace

// A limit of 0 or below acts as 1, which also keeps the cast to an unsigned size in
// removeLeastRecentlyUsed() valid.
PeakCache::PeakCache(QString folder, int keepFiles) : folder_(std::move(folder)), keepFiles_(std::max(keepFiles, 1)) {}

QString PeakCache::fileFor(const QString& absolutePath) const
{
    // The hex digest has 64 plain characters however long the path is or whatever it contains.
    const QByteArray name = digest(absolutePath.toUtf8()).toHex();
    return QDir(folder_).filePath(QString::fromLatin1(name) + kSuffix);
}

PeakSpanPtr PeakCache::load(const QString& absolutePath, const FileFacts& facts) const
{
    if (folder_.isEmpty())
        return nullptr;
    const QString name = fileFor(absolutePath);
    QFile file(name);
    // Far more than any overview takes: whatever is larger is not ours.
    constexpr qint64 kLargestFile = 2 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return nullptr;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kDigestBytes)
        return nullptr;
    // The last 32 bytes cover everything before them. A file of exactly 32 bytes leaves an empty
    // body, which parse() rejects at the magic bytes.
    const QByteArrayView body = QByteArrayView(bytes).first(bytes.size() - kDigestBytes);
    if (digest(body) != QByteArrayView(bytes).last(kDigestBytes))
        return nullptr;
    PeakSpanPtr span = parse(body, absolutePath.toUtf8(), facts);
    if (span) {
        // The time of last use decides which files go when the cache is full.
        std::error_code ignored;
        fs::last_write_time(QFile::encodeName(name).toStdString(), fs::file_time_type::clock::now(), ignored);
    }
    return span;
}

void PeakCache::store(const QString& absolutePath, const FileFacts& facts, const PeakSpan& overview)
{
    // Checked before the folder, so an incomplete overview throws even when nothing would be kept.
    if (!overview.complete() || overview.columnCount > kMaxColumns)
        throw std::invalid_argument("only a complete overview is kept");
    if (folder_.isEmpty())
        return;
    if (!QDir().mkpath(folder_))
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                "Cannot create " + folder_.toStdString());
    const QByteArray path = absolutePath.toUtf8();
    // With a path of 20 bytes and 8192 columns the file takes 56 + 20 + 65,536 + 32 = 65,644
    // bytes.
    Writer writer;
    writer.putBytes(QByteArray(kMagic, sizeof kMagic));
    writer.put(kVersion);
    writer.put(static_cast<std::uint32_t>(path.size()));
    writer.putBytes(path);
    writer.put(static_cast<std::int64_t>(facts.size));
    writer.put(static_cast<std::int64_t>(facts.modifiedMicros));
    writer.put(static_cast<std::int64_t>(overview.startFrame));
    writer.put(static_cast<std::int64_t>(overview.endFrame));
    writer.put(static_cast<std::int32_t>(overview.sampleRate));
    writer.put(static_cast<std::int32_t>(overview.columnCount));
    for (const Peak& peak : overview.columns) {
        writer.putFloat(peak.min);
        writer.putFloat(peak.max);
    }
    // The digest is computed before the append changes the buffer, so it covers all earlier bytes
    // but not itself; nothing may be written after it.
    writer.bytes().append(digest(writer.bytes()));
    writeFileAtomically(fileFor(absolutePath), std::string_view(writer.bytes().constData(), writer.bytes().size()));
    removeLeastRecentlyUsed();
}

void PeakCache::removeLeastRecentlyUsed() const
{
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(QFile::encodeName(folder_).toStdString(), error)) {
        // Files with another extension are neither counted nor removed.
        if (entry.path().extension() == kSuffix.toStdString() && entry.is_regular_file(error))
            files.emplace_back(entry.last_write_time(error), entry.path());
    }
    if (static_cast<int>(files.size()) <= keepFiles_)
        return;
    const auto surplus = files.size() - static_cast<std::size_t>(keepFiles_);
    // Pairs compare by time first, so the oldest files move to the front and the rest stay
    // unsorted. With 2003 files and a limit of 2000, surplus is 3 and the first three go.
    std::partial_sort(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(surplus), files.end());
    for (std::size_t i = 0; i < surplus; ++i)
        fs::remove(files[i].second, error);
}

}  // namespace orvanta
