/*
 * Merges practice time into one map per day and reads those maps back. Writing goes from the
 * shares through copies of the stored records to a single putAll; reading walks the box and passes
 * on what holds practice time. Both directions judge an entry by secondsOf, so what a visit leaves
 * out also counts as zero when time is added to it.
 */
#include "services/practice_log_box.h"

#include "services/box_value_conversion.h"

#include <tarnel/box.h>

#include <cmath>
#include <cstdint>

namespace orvanta {

namespace {

constexpr std::size_t kDayKeyLength = 10;  // YYYY-MM-DD

std::optional<QDate> dayOf(const tarnel::Key& key)
{
    // The length is checked before parsing, so a text that goes on after the date is not taken for
    // a day.
    if (!key.isText() || key.asText().size() != kDayKeyLength)
        return std::nullopt;
    const QDate day = QDate::fromString(QString::fromLatin1(QByteArrayView(key.asText())), Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

}  // namespace

PracticeLogBox::PracticeLogBox(tarnel::BoxImpl& box) : _box(box) {}

std::string PracticeLogBox::dayKey(QDate day)
{
    return day.toString(Qt::ISODate).toStdString();
}

std::optional<double> PracticeLogBox::secondsOf(const tarnel::Value& value)
{
    double seconds = 0.0;
    // Whole numbers may be stored as integers, so both kinds are read. Zero is a valid time; NaN,
    // infinities and negative values are not.
    if (const double* real = value.get<double>())
        seconds = *real;
    else if (const std::int64_t* whole = value.get<std::int64_t>())
        seconds = static_cast<double>(*whole);
    else
        return std::nullopt;
    if (!std::isfinite(seconds) || seconds < 0.0)
        return std::nullopt;
    return seconds;
}

// The day's record with the seconds added to the track's entry; an entry that holds no
// practice time is replaced.
tarnel::ValueMap PracticeLogBox::recordWith(const std::string& dayKey, const std::string& trackKey,
                                            double seconds) const
{
    // A copy is changed, so the stored record stays as it is until add writes all days together.
    tarnel::ValueMap record;
    if (const tarnel::Value* stored = _box.get(dayKey)) {
        if (const tarnel::ValueMap* map = stored->get<tarnel::ValueMap>())
            record = *map;
    }
    // Entries are searched in stored order and keep their place; keys that are not text are passed
    // over and kept. A stored 12.5 with 30 added becomes 42.5.
    for (auto& [entryKey, entryValue] : record) {
        const std::string* text = entryKey.get<std::string>();
        if (text != nullptr && *text == trackKey) {
            entryValue = secondsOf(entryValue).value_or(0.0) + seconds;
            return record;
        }
    }
    record.emplace_back(trackKey, seconds);
    return record;
}

void PracticeLogBox::add(const QString& trackKey, const std::vector<DayShare>& shares)
{
    const std::string track = toUtf8String(trackKey);
    std::vector<std::pair<tarnel::Key, tarnel::Value>> records;
    records.reserve(shares.size());
    // Each day may occur only once in the shares: every record starts from what the box holds, not
    // from records gathered earlier in this loop.
    for (const DayShare& share : shares) {
        std::string key = dayKey(share.day);
        tarnel::ValueMap record = recordWith(key, track, share.seconds);
        records.emplace_back(std::move(key), std::move(record));
    }
    if (!records.empty())
        _box.putAll(std::move(records));
}

void PracticeLogBox::forEachEntry(const EntryVisitor& visit) const
{
    _box.forEach([&visit](const tarnel::Key& key, const tarnel::Value& value) {
        const std::optional<QDate> day = dayOf(key);
        const tarnel::ValueMap* record = value.get<tarnel::ValueMap>();
        if (!day || record == nullptr)
            return;
        for (const auto& [entryKey, entryValue] : *record) {
            const std::string* trackKey = entryKey.get<std::string>();
            const std::optional<double> seconds = secondsOf(entryValue);
            if (trackKey != nullptr && seconds)
                visit(*day, *trackKey, *seconds);
        }
    });
}

}  // namespace orvanta
