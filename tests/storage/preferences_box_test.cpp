/*
 * Checks the box that keeps the waveform choice apart from the player's own boxes. It is opened on
 * first use, which requires an initialized storage, and getShowWaveform() gives true when no
 * usable boolean is stored. A failed write leaves the earlier choice in place, both for the
 * running program and after a restart.
 */
#include "services/preferences_box.h"
#include "reopened_storage_test.h"

#include <tarnel/tarnel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// A storage over its own engine and a file system that fails on request.
class PreferencesBoxTest : public ReopenedStorageTest {
protected:

    // Takes the raw contents of the files, so two snapshots compare byte for byte.
    std::map<std::string, std::string> playerBoxFiles() const
    {
        std::map<std::string, std::string> contents;
        for (const char* name : {"directories", "tracks", "lastselected", "settings"})
            contents[name] = test::readFile(folder() / (std::string(name) + ".tarnel"));
        return contents;
    }
};

TEST_F(PreferencesBoxTest, TheWaveformChoiceIsKeptInABoxOfItsOwn)
{
    // Done before the snapshot, so that this change to the player's data is not taken for one made
    // by the preferences.
    storage->saveVolume(0.5);
    const auto before = playerBoxFiles();
    EXPECT_FALSE(fs::exists(folder() / "preferences.tarnel")) << "opened on first use";
    EXPECT_TRUE(storage->preferences().getShowWaveform()) << "shown until chosen otherwise";
    storage->preferences().saveShowWaveform(false);
    EXPECT_FALSE(storage->preferences().getShowWaveform());
    EXPECT_TRUE(fs::exists(folder() / "preferences.tarnel"));
    EXPECT_EQ(playerBoxFiles(), before) << "the player's four boxes are untouched";

    reopen();
    EXPECT_FALSE(storage->preferences().getShowWaveform());
    storage->preferences().saveShowWaveform(true);
    reopen();
    EXPECT_TRUE(storage->preferences().getShowWaveform());
}

TEST_F(PreferencesBoxTest, AValueOfAnotherKindReadsAsTheDefaultAndStaysUntilChanged)
{
    // An integer 0 is not read as false; the default true shows that the kind is checked and not
    // converted.
    store->openBox("preferences").put("showWaveform", std::int64_t{0});
    PreferencesBox& preferences = storage->preferences();
    EXPECT_TRUE(preferences.getShowWaveform());
    // The typed get() gives null for another kind, so this proves that reading did not replace the
    // stored integer.
    EXPECT_NE(store->box("preferences").get("showWaveform")->get<std::int64_t>(), nullptr) << "left alone";
    preferences.saveShowWaveform(false);
    EXPECT_FALSE(preferences.getShowWaveform());
}

TEST_F(PreferencesBoxTest, AFailedWriteKeepsTheChoiceAsItWas)
{
    // Starts from false, the opposite of the default. Both a write that got through after all and
    // a lost record would then read as true and fail the checks.
    storage->preferences().saveShowWaveform(false);
    files->failWrite(1);
    EXPECT_ANY_THROW(storage->preferences().saveShowWaveform(true));
    EXPECT_FALSE(storage->preferences().getShowWaveform());
    reopen();
    EXPECT_FALSE(storage->preferences().getShowWaveform());
}

TEST_F(PreferencesBoxTest, NotBeforeTheStorageIsOpen)
{
    tarnel::TarnelImpl otherStore;
    // initialize() is left out on purpose; without it preferences() must throw instead of opening
    // a box.
    StorageService closed(otherStore);
    EXPECT_THROW(closed.preferences(), std::logic_error);
}

}  // namespace
}  // namespace orvanta
