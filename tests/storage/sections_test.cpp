/*
 * Checks how a track's named sections are stored, sorted, renamed, removed and read back, by
 * driving the service over a real storage in a folder. The fixture hands the service to its base
 * class, which owns the engine and the storage, so that reopen() can replace all three and a test
 * can tell what is on disk from what is only in memory. Most tests therefore change something,
 * compare the returned list, reopen and compare again. Where the stored form itself matters, they
 * go past the service to the box, either to inspect it or to plant damaged values. A track key
 * carries a slot and a file name, and several tests turn on which part decides whose list is
 * found.
 */
#include "services/sections_service.h"
#include "reopened_storage_test.h"

#include <tarnel/tarnel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <tuple>

namespace orvanta {

// Lets GoogleTest print a readable section when two lists differ. It is found by
// argument-dependent lookup, so it has to stay in the namespace of Section and outside the unnamed
// one below.
void PrintTo(const Section& section, std::ostream* out)
{
    *out << '{' << section.name.toStdString() << ", " << section.a << ", " << section.b << '}';
}

namespace {

namespace fs = std::filesystem;

// A key in the folder form: slot 1, then the file name. Tests that need the same file elsewhere
// change only the slot number.
const QString kSong = QStringLiteral("fs:1:song.mp3");

// The sections service over a storage of its own; reopen() starts over on the same
// folder as the next program start would.
class SectionsTest : public ReopenedStorageTest {
protected:
    // The service is built on *storage, so it has to be dropped before that storage is replaced.
    void dropServices() override { sections.reset(); }
    // Needs a storage that already exists, since it dereferences the pointer.
    void makeServices() override { sections = std::make_unique<SectionsService>(*storage); }
    // The box as the storage opens it on first use.
    tarnel::BoxImpl& sectionsBox() { return store->openBox("sections"); }

    // As a member of the derived class it is destroyed before the base's store and storage, so it
    // does not outlive what it was built on.
    std::unique_ptr<SectionsService> sections;
};

// Sorting by the plain value of B would put the open end -1 first. Here the four sections at A 20
// come out as B 24 twice, ordered by name (B-Teil, Solo kurz), then B 40, then the open end.
TEST_F(SectionsTest, AreKeptInOrderOfAThenBThenNameAcrossARestart)
{
    // Saved in no particular order; an open end (B negative) lies after every B.
    sections->save(kSong, "Schluss", 60.0, -1.0);
    sections->save(kSong, "Solo lang", 20.0, 40.0);
    sections->save(kSong, "Intro", 0.0, 8.5);
    sections->save(kSong, "Solo bis Ende", 20.0, -1.0);
    sections->save(kSong, "Solo kurz", 20.0, 24.0);
    sections->save(kSong, "B-Teil", 20.0, 24.0);
    const SectionList expected{{"Intro", 0.0, 8.5},       {"B-Teil", 20.0, 24.0},       {"Solo kurz", 20.0, 24.0},
                               {"Solo lang", 20.0, 40.0}, {"Solo bis Ende", 20.0, -1.0}, {"Schluss", 60.0, -1.0}};
    EXPECT_EQ(sections->sectionsFor(kSong), expected);

    reopen();
    EXPECT_EQ(sections->sectionsFor(kSong), expected);
    EXPECT_TRUE(sections->sectionsFor("fs:1:other.mp3").empty()) << "each track has its own";
}

// A name that is already there moves its section instead of adding a second one, and surrounding
// spaces do not count: "  Intro " is stored as "Intro", and the later "Intro" at 30 replaces the
// one at 1.
TEST_F(SectionsTest, SavingNamesASectionOrMovesTheOneOfThatName)
{
    struct Step {
        const char* name;
        double a;
        double b;
        SectionList expected;
    };
    // The steps build on one another, so their order matters and each expected list includes what
    // the earlier steps left. Blank names get a numbered one: with one, three and four sections
    // stored before, the expected numbers are 2, 4 and 5.
    const Step steps[] = {
        {"  Intro ", 1.0, 5.0, {{"Intro", 1.0, 5.0}}},
        {"", 10.0, 12.0, {{"Intro", 1.0, 5.0}, {"Abschnitt 2", 10.0, 12.0}}},
        {"Intro", 30.0, 35.0, {{"Abschnitt 2", 10.0, 12.0}, {"Intro", 30.0, 35.0}}},
        {"Abschnitt 3", 40.0, 41.0, {{"Abschnitt 2", 10.0, 12.0}, {"Intro", 30.0, 35.0}, {"Abschnitt 3", 40.0, 41.0}}},
        // The proposal skips a name that is taken.
        {"   ",
         50.0,
         -1.0,
         {{"Abschnitt 2", 10.0, 12.0}, {"Intro", 30.0, 35.0}, {"Abschnitt 3", 40.0, 41.0}, {"Abschnitt 4", 50.0, -1.0}}},
        {" ",
         0.0,
         -1.0,
         {{"Abschnitt 5", 0.0, -1.0},
          {"Abschnitt 2", 10.0, 12.0},
          {"Intro", 30.0, 35.0},
          {"Abschnitt 3", 40.0, 41.0},
          {"Abschnitt 4", 50.0, -1.0}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The returned list is the whole new list of the track, already in order, and the next
        // line expects a separate read to agree with it.
        EXPECT_EQ(sections->save(kSong, step.name, step.a, step.b), step.expected);
        EXPECT_EQ(sections->sectionsFor(kSong), step.expected);
    }
    reopen();
    EXPECT_EQ(sections->sectionsFor(kSong), steps[std::size(steps) - 1].expected);
}

TEST_F(SectionsTest, RenameTakesAFreeNameAndRefusesTheRest)
{
    const SectionList before{{"Intro", 0.0, 8.0}, {"Solo", 20.0, 30.0}};
    struct Case {
        const char* what;
        QString name;
        QString newName;
        // No value means the rename is refused, which differs from a list that merely stays the
        // same.
        std::optional<SectionList> expected;
    };
    // Renaming a section to its own name succeeds and returns the unchanged list, so the check for
    // a taken name must not count the section being renamed.
    const Case cases[] = {
        {"a free name", "Solo", "Gitarrensolo", SectionList{{"Intro", 0.0, 8.0}, {"Gitarrensolo", 20.0, 30.0}}},
        {"spaces around it go", "Intro", "  Anfang  ", SectionList{{"Anfang", 0.0, 8.0}, {"Solo", 20.0, 30.0}}},
        {"its own name", "Solo", "Solo", before},
        {"another section's name", "Solo", "Intro", std::nullopt},
        {"an empty name", "Solo", "", std::nullopt},
        {"only spaces", "Solo", "   ", std::nullopt},
        {"no section of that name", "Bridge", "Brücke", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the list back to Intro and Solo for each case: names that an earlier case created
        // go, and saving puts the two originals back. A new case that succeeds with another new
        // name needs its own remove here, or its section leaks into the next case.
        sections->remove(kSong, "Anfang");
        sections->remove(kSong, "Gitarrensolo");
        sections->save(kSong, "Intro", 0.0, 8.0);
        sections->save(kSong, "Solo", 20.0, 30.0);

        EXPECT_EQ(sections->rename(kSong, c.name, c.newName), c.expected);
        reopen();
        // A refused rename must leave the stored list as it was, so without an expected list the
        // original one is compared.
        EXPECT_EQ(sections->sectionsFor(kSong), c.expected.value_or(before)) << "as stored";
    }
}

TEST_F(SectionsTest, DeleteRemovesOnlyThatSection)
{
    sections->save(kSong, "Intro", 0.0, 8.0);
    sections->save(kSong, "Solo", 20.0, 30.0);
    sections->save(kSong, "Schluss", 50.0, -1.0);

    EXPECT_EQ(sections->remove(kSong, "Solo"), (SectionList{{"Intro", 0.0, 8.0}, {"Schluss", 50.0, -1.0}}));
    // Removing a name that is not there changes nothing and still returns the current list, so a
    // caller can show the result either way.
    EXPECT_EQ(sections->remove(kSong, "Solo"), (SectionList{{"Intro", 0.0, 8.0}, {"Schluss", 50.0, -1.0}}))
        << "a name no section has";
    reopen();
    EXPECT_EQ(sections->sectionsFor(kSong), (SectionList{{"Intro", 0.0, 8.0}, {"Schluss", 50.0, -1.0}}));
    sections->remove(kSong, "Intro");
    sections->remove(kSong, "Schluss");
    reopen();
    EXPECT_TRUE(sections->sectionsFor(kSong).empty());
}

// The box holds one map per track key: the list of maps in order, A and B as doubles.
TEST_F(SectionsTest, LiveInABoxOfTheirOwnAndLeaveEveryOtherBoxAsItWas)
{
    // Gives the loop and tempo boxes some content before their files are read, so that the
    // comparison below covers more than empty files.
    storage->saveTrackLoop(kSong, *TrackLoop::make(3.0, 4.0, true));
    storage->saveTrackTempo(kSong, {0.8, 0.0});
    std::map<std::string, std::string> before;
    for (const char* name : {"directories", "tracks", "lastselected", "settings", "trackplayback"})
        before[name] = test::readFile(folder() / (std::string(name) + ".tarnel"));

    sections->save(kSong, "Solo", 20.0, 30.0);
    sections->save(kSong, "Intro", 0.0, -1.0);
    reopen();

    // Solo was saved first, yet Intro comes first here: the list is stored in its sorted order. An
    // open end is stored as -1.0, not left out.
    const tarnel::ValueList expected{tarnel::ValueMap{{"name", "Intro"}, {"a", 0.0}, {"b", -1.0}},
                                     tarnel::ValueMap{{"name", "Solo"}, {"a", 20.0}, {"b", 30.0}}};
    const tarnel::Value* stored = sectionsBox().get(kSong.toStdString());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, tarnel::Value(tarnel::ValueMap{{"sections", expected}}));
    // Compares whole files after a save and a reopen, so neither may rewrite a box that has
    // nothing to do with sections.
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(test::readFile(folder() / (name + ".tarnel")), bytes) << name;
    EXPECT_EQ(storage->getTrackLoop(kSong)->a, 3.0) << "the loop is the loop of its own box";
}

TEST_F(SectionsTest, FallBackToTheSameFileLikeTheLoop)
{
    const QString longName = QString(300, QChar(u'\u00e9')) + ".mp3";  // 604 UTF-8 bytes
    const SectionList kept{{"Intro", 0.0, 8.0}};
    struct Case {
        const char* what;
        QString stored;
        QString asked;
        SectionList expected;
    };
    // The second and third cases differ from the stored key only in the slot or in the last
    // number, and still lead to the same file. A different name gives an empty list, even in the
    // same slot.
    const Case cases[] = {
        {"exact key", kSong, kSong, kept},
        {"another slot", kSong, "fs:2:song.mp3", kept},
        {"a file key whose time changed", "file:1:song.mp3:100:5", "file:1:song.mp3:100:9", kept},
        {"another file", kSong, "fs:1:other.mp3", {}},
        {"a long key", "fs:1:" + longName, "fs:3:" + longName, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This clears the box behind the service's back, so the reopen follows to start the case
        // with a fresh service as well.
        sectionsBox().clear();
        reopen();
        sections->save(c.stored, "Intro", 0.0, 8.0);
        EXPECT_EQ(sections->sectionsFor(c.asked), c.expected);
        reopen();
        EXPECT_EQ(sections->sectionsFor(c.asked), c.expected) << "after a restart";
    }
}

// A change under a key that only had the fallback's list is stored under that key, and
// from then on that key keeps its own list, also when it empties it.
TEST_F(SectionsTest, AChangeOverTheFallbackIsTheTracksOwn)
{
    sections->save("fs:1:song.mp3", "Intro", 0.0, 8.0);
    // The new key has no list yet, so the save starts from the one found through slot 1 and stores
    // Intro and Solo under slot 2. The list under slot 1 must not gain Solo.
    sections->save("fs:2:song.mp3", "Solo", 20.0, 30.0);
    EXPECT_EQ(sections->sectionsFor("fs:2:song.mp3"), (SectionList{{"Intro", 0.0, 8.0}, {"Solo", 20.0, 30.0}}));
    EXPECT_EQ(sections->sectionsFor("fs:1:song.mp3"), (SectionList{{"Intro", 0.0, 8.0}}));

    // Emptying the list must leave an empty entry behind. If the entry were dropped instead, the
    // lookup would fall back to slot 1 after the restart and Intro would reappear.
    sections->remove("fs:2:song.mp3", "Intro");
    sections->remove("fs:2:song.mp3", "Solo");
    reopen();
    EXPECT_TRUE(sections->sectionsFor("fs:2:song.mp3").empty());
    EXPECT_EQ(sections->sectionsFor("fs:1:song.mp3"), (SectionList{{"Intro", 0.0, 8.0}}));
}

TEST_F(SectionsTest, TrackKeysBeyondTheBoxKeyLimitKeepTheirOwnLists)
{
    // Two names that differ only beyond the limit.
    const QString first = "fs:1:" + QString(300, QChar(u'\u00e9')) + "1.mp3";
    // Both keys are 610 bytes in UTF-8 and first differ at byte 606, so cutting them at 255 bytes
    // would merge the two tracks.
    const QString second = "fs:1:" + QString(300, QChar(u'\u00e9')) + "2.mp3";
    sections->save(first, "Eins", 1.0, 2.0);
    sections->save(second, "Zwei", 3.0, 4.0);
    sections->rename(first, "Eins", "Erster");
    reopen();

    EXPECT_EQ(sections->sectionsFor(first), (SectionList{{"Erster", 1.0, 2.0}}));
    EXPECT_EQ(sections->sectionsFor(second), (SectionList{{"Zwei", 3.0, 4.0}}));
    // Two entries after two saves and a rename: the rename wrote over the entry of its long key
    // and did not add another.
    EXPECT_EQ(sectionsBox().length(), 2u);
    sectionsBox().forEach([](const tarnel::Key& key, const tarnel::Value&) {
        EXPECT_LE(key.asText().size(), 255u) << "stored under a stand-in key";
    });
}

TEST_F(SectionsTest, DamagedEntriesAreLeftOutAndTheRestKept)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using tarnel::ValueList;
    using tarnel::ValueMap;
    // A sound entry placed after the damaged one in most cases, which shows that reading goes on
    // past the damage.
    const ValueMap intro{{"name", "Intro"}, {"a", 0.0}, {"b", 8.0}};
    struct Case {
        const char* what;
        tarnel::Value stored;
        SectionList expected;
    };
    // Integers are accepted as numbers, but the text "1" is not. In the last case Intro occurs at
    // 5 to 9 and again at 0 to 8: the later entry wins, and the result is sorted although the
    // stored list was not.
    const Case cases[] = {
        {"no map", tarnel::Value("Intro"), {}},
        {"no list", tarnel::Value(ValueMap{{"sections", "Intro"}}), {}},
        {"an entry that is no map", tarnel::Value(ValueMap{{"sections", ValueList{tarnel::Value(1), intro}}}),
         {{"Intro", 0.0, 8.0}}},
        {"a name that is no text",
         tarnel::Value(ValueMap{{"sections", ValueList{ValueMap{{"name", 3}, {"a", 1.0}, {"b", 2.0}}, intro}}}),
         {{"Intro", 0.0, 8.0}}},
        {"A that is no number",
         tarnel::Value(ValueMap{{"sections", ValueList{ValueMap{{"name", "X"}, {"a", "1"}, {"b", 2.0}}, intro}}}),
         {{"Intro", 0.0, 8.0}}},
        {"B missing", tarnel::Value(ValueMap{{"sections", ValueList{ValueMap{{"name", "X"}, {"a", 1.0}}, intro}}}),
         {{"Intro", 0.0, 8.0}}},
        {"A not finite",
         tarnel::Value(ValueMap{{"sections", ValueList{ValueMap{{"name", "X"}, {"a", nan}, {"b", 2.0}}, intro}}}),
         {{"Intro", 0.0, 8.0}}},
        {"whole numbers", tarnel::Value(ValueMap{{"sections", ValueList{ValueMap{{"name", "X"}, {"a", 1}, {"b", 2}}}}}),
         {{"X", 1.0, 2.0}}},
        {"out of order, a name twice",
         tarnel::Value(ValueMap{{"sections", ValueList{ValueMap{{"name", "Intro"}, {"a", 5.0}, {"b", 9.0}},
                                                       ValueMap{{"name", "Solo"}, {"a", 2.0}, {"b", 3.0}}, intro}}}),
         {{"Intro", 0.0, 8.0}, {"Solo", 2.0, 3.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written directly into the box and read without a reopen, so the service has to look at
        // the box again for each case.
        sectionsBox().put(kSong.toStdString(), c.stored);
        EXPECT_EQ(sections->sectionsFor(kSong), c.expected);
    }
    // The next change keeps what could be read.
    sections->save(kSong, "Schluss", 50.0, -1.0);
    reopen();
    EXPECT_EQ(sections->sectionsFor(kSong), (SectionList{{"Intro", 0.0, 8.0}, {"Solo", 2.0, 3.0}, {"Schluss", 50.0, -1.0}}));
}

}  // namespace
}  // namespace orvanta
