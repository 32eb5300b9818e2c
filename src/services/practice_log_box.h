#pragma once

#include <tarnel/value.h>

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnel {
class BoxImpl;
}

namespace orvanta {

// The "practicelog" box: one record per local calendar day under its date
// "YYYY-MM-DD", so that the keys sort by day; each record maps track keys to the
// seconds practised on them that day (floating-point numbers). Track keys are map
// entries here, not box keys, so long ones need no stand-in.
//
// What other software may have written counts as no practice: a key that is no date,
// a record that is no map, an entry that is no finite, non-negative number. Such
// entries are left as they are, except where a write needs their place: a record that
// is no map gives way to the day's new record, an entry that is no number to the new time.
class PracticeLogBox {
public:
    explicit PracticeLogBox(tarnel::BoxImpl& box);

    static std::string dayKey(QDate day);

    // Adds each day's share to the track's entry of that day, all days in one write, so
    // that a failure records none of them. Throws the store's error; the box is then as
    // it was.
    struct DayShare {
        QDate day;
        double seconds = 0.0;
    };
    void add(const QString& trackKey, const std::vector<DayShare>& shares);

    // Visits every entry that holds practice time: days ascending, within a day in
    // stored order, each track key as stored (UTF-8). The visitor must not change the box.
    using EntryVisitor = std::function<void(QDate day, const std::string& trackKey, double seconds)>;
    void forEachEntry(const EntryVisitor& visit) const;

    // The seconds an entry holds, or nullopt when it holds no practice time.
    static std::optional<double> secondsOf(const tarnel::Value& value);

private:
    tarnel::ValueMap recordWith(const std::string& dayKey, const std::string& trackKey, double seconds) const;

    tarnel::BoxImpl& _box;
};

}  // namespace orvanta
