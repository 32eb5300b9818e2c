/*
 * Checks how practice settings are stored per track key, through PracticeSettingsBox and through
 * the raw box beneath it. A record is a map with a fixed order and fixed kinds, and it is read
 * entry by entry, so a damaged entry does not spoil its neighbours. A key without a record of its
 * own can find the one saved for the same file under another key; failing that, it gets the
 * defaults. Calls to reopen() between saving and reading make the values come from disk.
 */
#include "models/practice_settings.h"
#include "services/practice_settings_box.h"
#include "reopened_storage_test.h"

#include <tarnel/tarnel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

class PracticeSettingsTest : public ReopenedStorageTest {
protected:
    // Fetched anew on each call, because reopen() replaces the storage and a reference kept from
    // before would dangle.
    PracticeSettingsBox& settings() { return storage->practiceSettings(); }
    // The box under the settings, opened as the program opens it: on first use.
    tarnel::BoxImpl& rawBox()
    {
        // The result is not used; the call makes sure the box is open before it is fetched from
        // the engine.
        settings();
        return store->box("practicesettings");
    }

    // A new field should be set here too, to something other than its default; otherwise a save
    // that drops it would go unnoticed by the tests that compare with this record.
    static PracticeSettings allChanged()
    {
        PracticeSettings s;
        s.stopAfterEnabled = true;
        s.stopAfterPasses = 12;
        s.trainerEnabled = true;
        s.trainerStartSpeed = 0.7;
        s.trainerStep = 0.03;
        s.trainerEveryPasses = 3;
        s.trainerTargetSpeed = 0.95;
        s.countInEnabled = true;
        s.countInClicks = 2;
        s.countInBpm = 96.5;
        s.countInEveryPass = true;
        s.restSeconds = 2.5;
        return s;
    }
};

TEST_F(PracticeSettingsTest, SavedSettingsSurviveARestartInABoxOfTheirOwn)
{
    EXPECT_EQ(settings().settingsFor("fs:1:a.mp3"), PracticeSettings{}) << "never saved: the defaults";
    settings().save("fs:1:a.mp3", allChanged());
    reopen();

    EXPECT_EQ(settings().settingsFor("fs:1:a.mp3"), allChanged());
    EXPECT_EQ(settings().settingsFor("fs:1:b.mp3"), PracticeSettings{});
    // file_size() throws for a file that does not exist, so this expects the storage to have
    // created these files on opening and save() to have written nothing into them.
    for (const char* name : {"tracks", "trackplayback", "directories", "settings"})
        EXPECT_EQ(fs::file_size(folder() / (std::string(name) + ".tarnel")), 0u) << name << " is untouched";
}

TEST_F(PracticeSettingsTest, EntriesAreWrittenInOrderAndInTheirKinds)
{
    PracticeSettings s = allChanged();
    s.trainerStartSpeed = 1.0;  // whole, yet a double like every speed
    settings().save("fs:1:a.mp3", s);

    const tarnel::Value expected(tarnel::ValueMap{
        {"stopAfterEnabled", true},
        {"stopAfterPasses", 12},
        {"trainerEnabled", true},
        {"trainerStartSpeed", 1.0},
        {"trainerStep", 0.03},
        {"trainerEveryPasses", 3},
        {"trainerTargetSpeed", 0.95},
        {"countInEnabled", true},
        {"countInClicks", 2},
        {"countInBpm", 96.5},
        {"countInEveryPass", true},
        {"restSeconds", 2.5},
    });
    // Read from the raw box, because the settings service would hide a wrong kind behind its own
    // conversions and defaults.
    EXPECT_EQ(*rawBox().get("fs:1:a.mp3"), expected);
}

TEST_F(PracticeSettingsTest, FallsBackToTheSameFileLikeTheLoop)
{
    // Each of the 300 letters takes two bytes in UTF-8, so the name is 604 bytes long. The last
    // two cases below use it to show that long keys are both found again and matched across slots.
    const QString longName = QString(300, QChar(u'\u00e9')) + ".mp3";  // beyond the box key limit
    struct Case {
        const char* name;
        QString stored;
        QString asked;
        bool found;
    };
    // The slot may differ, and so may the time at the end of a file key, but the file name must be
    // the same.
    const Case cases[] = {
        {"exact key", "fs:1:song.mp3", "fs:1:song.mp3", true},
        {"another slot", "fs:1:song.mp3", "fs:2:song.mp3", true},
        {"a file key whose time changed", "file:1:song.mp3:100:5", "file:1:song.mp3:100:9", true},
        {"another file", "fs:1:song.mp3", "fs:1:other.mp3", false},
        {"a long key", "fs:1:" + longName, "fs:1:" + longName, true},
        {"a long key in another slot", "fs:1:" + longName, "fs:3:" + longName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share file names, so a record left from an earlier case could be found through
        // the fallback and hide a failure.
        rawBox().clear();
        reopen();
        settings().save(c.stored, allChanged());
        const PracticeSettings expected = c.found ? allChanged() : PracticeSettings{};
        EXPECT_EQ(settings().settingsFor(c.asked), expected);
        // Asks again after a restart, so the match must not depend on something remembered while
        // saving.
        reopen();
        EXPECT_EQ(settings().settingsFor(c.asked), expected) << "after a restart";
    }
}

TEST_F(PracticeSettingsTest, DamagedEntriesCostOnlyThemselves)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Builds an expectation from the defaults plus the named changes, so each row below shows just
    // what differs after reading.
    const auto with = [](auto change) {
        PracticeSettings s;
        change(s);
        return s;
    };
    // A value that is not a map counts like an empty one. Inside a map, 1 is not a boolean and 2.5
    // is not a count, so both give the default. Numbers out of range go to the nearest limit, 500
    // passes to 99 for example, and the integer 60 is accepted as a number before it becomes 10.0.
    // NaN gives the default tempo, and the step 0.0512 is rounded to 0.05.
    const std::pair<tarnel::Value, PracticeSettings> cases[] = {
        {tarnel::Value("langsam"), {}},
        {tarnel::Value(tarnel::ValueMap{}), {}},
        {tarnel::Value(tarnel::ValueMap{{"stopAfterEnabled", 1}, {"stopAfterPasses", 3}}),
         with([](PracticeSettings& s) { s.stopAfterPasses = 3; })},
        {tarnel::Value(tarnel::ValueMap{{"stopAfterPasses", 2.5}, {"countInClicks", 0}, {"trainerEveryPasses", 500}}),
         with([](PracticeSettings& s) {
             // Stored clicks go no lower than 1, unlike in PassGaps, where 0 is allowed.
             s.countInClicks = 1;
             s.trainerEveryPasses = 99;
         })},
        {tarnel::Value(tarnel::ValueMap{{"trainerStartSpeed", 0.1}, {"trainerTargetSpeed", 9.0}, {"trainerStep", -1.0}}),
         with([](PracticeSettings& s) {
             s.trainerStartSpeed = 0.25;
             s.trainerTargetSpeed = 2.0;
             s.trainerStep = 0.01;
         })},
        {tarnel::Value(tarnel::ValueMap{{"restSeconds", 60}, {"countInBpm", nan}, {"trainerStep", 0.0512}}),
         with([](PracticeSettings& s) {
             s.restSeconds = 10.0;
             s.trainerStep = 0.05;
         })},
        {tarnel::Value(tarnel::ValueMap{{"countInBpm", "schnell"}, {"restSeconds", -3.0}, {"countInEveryPass", true}}),
         with([](PracticeSettings& s) { s.countInEveryPass = true; })},
    };
    for (const auto& [value, expected] : cases) {
        // Replaces the previous case's value under the same key. No restart is needed, since
        // settingsFor() has to pick up what the box holds now.
        rawBox().put("fs:1:a.mp3", value);
        EXPECT_EQ(settings().settingsFor("fs:1:a.mp3"), expected) << value.toString();
    }
}

}  // namespace
}  // namespace orvanta
