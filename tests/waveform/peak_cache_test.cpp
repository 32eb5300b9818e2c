/*
 * Stores overviews in a PeakCache and loads them back, for the same file, for changed files and
 * from damaged cache files. The helpers rewrite single fields of a stored file at known offsets
 * and can renew its digest, so that each check behind the digest is reached too. The fixture gives
 * every test a fresh folder. Further tests cover the limit on the number of files and a cache
 * without a folder.
 */
#include "services/waveform/peak_cache.h"

#include "path_text.h"
#include "temp_dir.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

namespace orvanta::test {
namespace {

const QString kTrack = QStringLiteral("/home/anna/Musik/Übung 3.flac");
const FileFacts kFacts{1'234'567, 1'700'000'000'123'456};

// A complete span in which each column differs from the next, so that shifted or swapped columns
// would show. Column 150 of 300 holds -0.5 and 0.25.
PeakSpan overview(int columns = 300)
{
    PeakSpan span;
    span.endFrame = 441'000;
    span.sampleRate = 44'100;
    span.columnCount = columns;
    for (int column = 0; column < columns; ++column) {
        const auto level = static_cast<float>(column) / static_cast<float>(columns);
        span.columns.push_back(Peak{-level, level / 2.0F});
    }
    return span;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A failed ASSERT leaves only this helper, and the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The body changed and sealed again with a fitting digest: damage the check cannot see.
QByteArray resealed(QByteArray bytes, const std::function<void(QByteArray&)>& change)
{
    // The last 32 bytes are the SHA-256 digest of everything before them. It must come off before
    // the change, because the new digest covers the changed body alone.
    bytes.chop(32);
    change(bytes);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Offsets into the file of kTrack: magic 8, version 4, path length 4, the path,
// size 8, time 8, start 8, end 8, rate 4, column count 4, the columns.
qsizetype afterPath()
{
    // The length counts UTF-8 bytes and not characters: the Ü in kTrack takes two. The 16 bytes
    // before the path are the magic, the version and the path length.
    return 16 + kTrack.toUtf8().size();
}

void putFloat(QByteArray& bytes, qsizetype at, float value)
{
    // Copied bytewise because the offset need not be aligned for a float. The call to data() gives
    // this array bytes of its own, so the good copy it was made from stays as it is.
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

void putInt32(QByteArray& bytes, qsizetype at, std::int32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

class PeakCacheTest : public testing::Test {
public:
    TempDir dir;
    // Built from dir, so it has to be declared after it.
    PeakCache cache{qstr(dir / "waveforms")};
};

TEST_F(PeakCacheTest, AStoredOverviewComesBackForExactlyThatFile)
{
    EXPECT_EQ(cache.load(kTrack, kFacts), nullptr) << "nothing stored yet";
    cache.store(kTrack, kFacts, overview());
    const PeakSpanPtr loaded = cache.load(kTrack, kFacts);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->columns, overview().columns);
    EXPECT_EQ(loaded->endFrame, 441'000);
    EXPECT_EQ(loaded->sampleRate, 44'100);
    EXPECT_TRUE(loaded->complete());

    // Each case differs from the stored key in one part only, by the smallest step, so no part can
    // be left out of the comparison unnoticed.
    const struct {
        const char* name;
        QString path;
        FileFacts facts;
    } others[] = {
        {"the file grew", kTrack, {kFacts.size + 1, kFacts.modifiedMicros}},
        {"the file was written again", kTrack, {kFacts.size, kFacts.modifiedMicros + 1}},
        {"another file", kTrack + QStringLiteral("x"), kFacts},
    };
    for (const auto& other : others)
        EXPECT_EQ(cache.load(other.path, other.facts), nullptr) << other.name;
}

TEST_F(PeakCacheTest, FilesAreNamedByTheHashOfThePathAndHoldNoOtherPathsPeaks)
{
    const QString name = cache.fileFor(kTrack);
    EXPECT_TRUE(name.startsWith(qstr(dir / "waveforms") + QLatin1Char('/')));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".peaks")));
    EXPECT_FALSE(name.contains(QStringLiteral("Übung"))) << "no part of the path shows";
    EXPECT_NE(cache.fileFor(QStringLiteral("/a")), cache.fileFor(QStringLiteral("/b")));

    // Another track's file copied under this name (or a hash collision) is not taken.
    const QString other = QStringLiteral("/elsewhere/track.flac");
    // Storing the other track also creates the folder that the copy goes into. Nothing is stored
    // for kTrack before, as copy_file fails when the target exists.
    cache.store(other, kFacts, overview());
    std::filesystem::copy_file(cache.fileFor(other).toStdString(), name.toStdString());
    EXPECT_EQ(cache.load(kTrack, kFacts), nullptr);
}

TEST_F(PeakCacheTest, DamagedOrForeignFilesAreIgnoredAndReplacedByTheNextStore)
{
    cache.store(kTrack, kFacts, overview());
    const QString name = cache.fileFor(kTrack);
    const QByteArray good = readAll(name);
    // The 40 bytes between the path and the columns are size, time, start and end with 8 each,
    // then rate and column count with 4 each.
    const qsizetype columnsAt = afterPath() + 40;
    // The resealed cases carry a fitting digest and must be refused for the field itself. The
    // column count lies 4 bytes before the columns and the rate 8 before. Column 0 holds zeros, so
    // a minimum of 0.5 is above its maximum, which follows 4 bytes later.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short by a byte", good.first(good.size() - 1)},
        {"cut in half", good.first(good.size() / 2)},
        {"a byte more", good + QByteArray(1, '\0')},
        {"a flipped bit in the header", [&] { QByteArray b = good; b[20] = static_cast<char>(b[20] ^ 1); return b; }()},
        {"a flipped bit in a column", [&] { QByteArray b = good; b[columnsAt + 5] = static_cast<char>(b[columnsAt + 5] ^ 4); return b; }()},
        {"a flipped bit in the digest", [&] { QByteArray b = good; b[b.size() - 1] = static_cast<char>(b[b.size() - 1] ^ 1); return b; }()},
        {"text of some other program", QByteArray("{\"peaks\": [0.1, 0.2]}\n")},
        {"another version", resealed(good, [](QByteArray& b) { b[8] = 2; })},
        {"a column that is not a number",
         resealed(good, [&](QByteArray& b) { putFloat(b, columnsAt, std::numeric_limits<float>::quiet_NaN()); })},
        {"a column whose minimum is above its maximum", resealed(good, [&](QByteArray& b) { putFloat(b, columnsAt, 0.5F); })},
        {"a peak far beyond full scale", resealed(good, [&](QByteArray& b) { putFloat(b, columnsAt + 4, 1e30F); })},
        {"more columns than the file holds", resealed(good, [&](QByteArray& b) { putInt32(b, columnsAt - 4, 301); })},
        {"a column count beyond reason",
         resealed(good, [&](QByteArray& b) { putInt32(b, columnsAt - 4, std::numeric_limits<std::int32_t>::max()); })},
        {"a negative column count", resealed(good, [&](QByteArray& b) { putInt32(b, columnsAt - 4, -1); })},
        {"no sample rate", resealed(good, [&](QByteArray& b) { putInt32(b, columnsAt - 8, 0); })},
        {"a path length beyond the file", resealed(good, [&](QByteArray& b) { putInt32(b, 12, 1'000'000); })},
    };
    for (const auto& c : cases) {
        writeAll(name, c.bytes);
        EXPECT_EQ(cache.load(kTrack, kFacts), nullptr) << c.name;
        // A refused file must not block its name: the store has to overwrite it, which the next
        // load proves. This also gives each case the same start.
        cache.store(kTrack, kFacts, overview());
        EXPECT_NE(cache.load(kTrack, kFacts), nullptr) << c.name << ": replaced";
    }
}

TEST_F(PeakCacheTest, StoringBeyondTheLimitRemovesTheLeastRecentlyUsed)
{
    // Holds three files at most, so the fourth store has to remove one.
    PeakCache small(qstr(dir / "small"), 3);
    const auto track = [](int n) { return QStringLiteral("/music/%1.mp3").arg(n); };
    for (int n = 0; n < 3; ++n) {
        small.store(track(n), kFacts, overview(10));
        // File times are fine-grained here, but let each store get a time of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(small.load(track(0), kFacts), nullptr) << "using track 0 makes 1 the least recently used";
    // Keeps the time of this use apart from that of the next store. From oldest to newest the
    // order is now 1, 2, 0, and storing track 3 removes track 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    small.store(track(3), kFacts, overview(10));
    EXPECT_NE(small.load(track(0), kFacts), nullptr);
    EXPECT_EQ(small.load(track(1), kFacts), nullptr);
    EXPECT_NE(small.load(track(2), kFacts), nullptr);
    EXPECT_NE(small.load(track(3), kFacts), nullptr);
}

TEST_F(PeakCacheTest, WithoutAFolderNothingIsKept)
{
    PeakCache none{QString()};
    none.store(kTrack, kFacts, overview());
    EXPECT_EQ(none.load(kTrack, kFacts), nullptr);
    // The fixture's own cache was constructed on a subfolder of dir as well, so this also expects
    // that constructing a cache creates nothing on disk.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace orvanta::test
