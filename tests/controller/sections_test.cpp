/*
 * Saves, picks, renames and deletes named loop sections through the controller and compares what
 * it shows with what the store holds. A section is made from the current loop, so updateLoop comes
 * before each saveSection that should store something. Picking runs the other way, from the
 * section back into the loop, the loop's record and the engine's region. The tests share the
 * fixture's controller, storage and change counter, and closing the sections box stands in for a
 * store that fails.
 */
#include "controller_fixture.h"

#include <tarnel/box.h>

#include <tuple>

namespace orvanta::test {
namespace {

// Keeps the order of the list, so comparing the names also checks how the sections are sorted.
QStringList namesOf(const SectionList& sections)
{
    QStringList names;
    for (const Section& section : sections)
        names << section.name;
    return names;
}

TEST_F(ControllerTest, SectionsWithoutATrackDoNothing)
{
    // The observable and the store are both asked afterwards, so a section written without being
    // shown would be noticed too. The key is the one song.mp3 gets in slot 1.
    controller->updateLoop(10.0, 20.0);
    controller->saveSection("Solo");
    controller->pickSection("Solo");
    EXPECT_FALSE(controller->renameSection("Solo", "Brücke"));
    controller->deleteSection("Solo");
    EXPECT_TRUE(controller->sections.value().empty());
    EXPECT_TRUE(SectionsService(storage).sectionsFor("fs:1:song.mp3").empty());
}

// Picking goes the way of every loop change: the loop record, its box, the engine's
// region and the page's redraw.
TEST_F(ControllerTest, PickingASectionMakesItTheLoopEnabledAndStoredLikeAnyLoopChange)
{
    const TrackItemPtr track = loadOneTrack();
    controller->updateLoop(10.0, 20.5);
    controller->saveSection("Solo");
    // A negative B means the end of the track: 0 and -1 reach the engine as the region "0..end".
    controller->updateLoop(0.0, -1.0);
    controller->saveSection("Ganz");
    controller->updateLoop(3.0, 4.0, false);
    // Ordered by A and not by time of saving: Ganz at 0 comes before Solo at 10, though Solo was
    // saved first.
    EXPECT_EQ(namesOf(controller->sections.value()), (QStringList{"Ganz", "Solo"}));

    struct Case {
        const char* name;
        double a;
        double b;
    };
    for (const Case& c : {Case{"Solo", 10.0, 20.5}, Case{"Ganz", 0.0, -1.0}}) {
        SCOPED_TRACE(c.name);
        // The pick before left the loop enabled, so it is switched off again; otherwise the second
        // round could not show that picking enables it.
        controller->updateLoop(std::nullopt, std::nullopt, false);
        // Reset after updateLoop, so that the count below comes from the pick alone.
        changes = 0;
        controller->pickSection(c.name);
        flush();
        const TrackLoop& loop = *controller->loop.value();
        EXPECT_EQ(loop.a, c.a);
        EXPECT_EQ(loop.b, c.b);
        EXPECT_TRUE(loop.enabled);
        const TrackLoopPtr stored = storage.getTrackLoop(track->key);
        EXPECT_EQ(std::make_tuple(stored->a, stored->b, stored->enabled), std::make_tuple(c.a, c.b, true));
        EXPECT_EQ(FakeAudioComponent::describe(audio->loopRegion()),
                  c.b < 0 ? QStringLiteral("%1..end").arg(c.a) : QStringLiteral("%1..%2").arg(c.a).arg(c.b));
        EXPECT_GT(changes, 0);
    }

    const TrackLoopPtr before = controller->loop.value();
    controller->pickSection("Bridge");
    EXPECT_EQ(controller->loop.value(), before) << "a name no section has";
}

TEST_F(ControllerTest, EachTrackComesBackWithItsOwnSectionsAlsoAfterARestart)
{
    fillFolderSlot(1, {"a.mp3", "b.mp3"});
    controller->selectTrack(0, 1);
    controller->updateLoop(10.0, 20.0);
    controller->saveSection("Intro");
    controller->updateLoop(30.0, 40.0);
    // An empty name gets a numbered one. Intro is already there, so this section comes back as
    // "Abschnitt 2".
    controller->saveSection("");
    controller->selectTrack(1, 1);
    EXPECT_TRUE(controller->sections.value().empty()) << "b.mp3 has none";
    controller->updateLoop(1.0, 2.0);
    controller->saveSection("Riff");

    makeController();
    // The new controller must restore its slots first, because selectTrack takes an index into the
    // slot's track list.
    controller->initialize();
    controller->selectTrack(0, 1);
    EXPECT_EQ(controller->sections.value(), (SectionList{{"Intro", 10.0, 20.0}, {"Abschnitt 2", 30.0, 40.0}}));
    controller->selectTrack(1, 1);
    EXPECT_EQ(controller->sections.value(), (SectionList{{"Riff", 1.0, 2.0}}));

    // The same file in another slot finds them as it finds the loop.
    fillFolderSlot(2, {"a.mp3"});
    // The key now begins with fs:2 instead of fs:1, so the sections are found by the file and not
    // by the exact key.
    controller->selectTrack(0, 2);
    EXPECT_EQ(namesOf(controller->sections.value()), (QStringList{"Intro", "Abschnitt 2"}));
}

TEST_F(ControllerTest, RenamingAndDeletingASectionReachTheStore)
{
    const TrackItemPtr track = loadOneTrack();
    controller->updateLoop(10.0, 20.0);
    controller->saveSection("Solo");
    controller->updateLoop(50.0, 60.0);
    controller->saveSection("Schluss");

    EXPECT_TRUE(controller->renameSection("Solo", "Gitarrensolo"));
    // Refusals are told by the return value alone; the last check of this test expects no error
    // message from them.
    EXPECT_FALSE(controller->renameSection("Gitarrensolo", "Schluss")) << "a taken name";
    EXPECT_FALSE(controller->renameSection("Gitarrensolo", " ")) << "no name";
    // Schluss is also the current loop, 50 to 60, which makes the check on A below meaningful.
    controller->deleteSection("Schluss");
    const SectionList expected{{"Gitarrensolo", 10.0, 20.0}};
    EXPECT_EQ(controller->sections.value(), expected);
    EXPECT_EQ(SectionsService(storage).sectionsFor(track->key), expected);
    EXPECT_EQ(controller->loop.value()->a, 50.0) << "deleting a section leaves the loop alone";
    EXPECT_FALSE(controller->errorMessage.has_value());
}

TEST_F(ControllerTest, ASectionThatCannotBeStoredIsToldAndNotShown)
{
    loadOneTrack();
    controller->updateLoop(10.0, 20.0);
    controller->saveSection("Solo");
    // From here on each access to this box throws, while the loop's own box still works.
    store.box("sections").close();

    controller->updateLoop(30.0, 40.0);
    changes = 0;
    controller->saveSection("Schluss");
    EXPECT_EQ(controller->errorMessage,
              QStringLiteral("Abschnitte konnten nicht gespeichert werden: TarnelError: Box has already been closed."));
    EXPECT_GT(changes, 0);
    EXPECT_FALSE(controller->renameSection("Solo", "Gitarrensolo"));
    controller->deleteSection("Solo");
    // Neither the failed save nor the failed rename and delete may show: the list stays at what
    // was last stored.
    EXPECT_EQ(controller->sections.value(), (SectionList{{"Solo", 10.0, 20.0}}));
}

// A sections box that cannot be read costs the sections, never the track.
TEST_F(ControllerTest, ATrackLoadsAlsoWhenItsSectionsCannotBeRead)
{
    fillFolderSlot(1, {"a.mp3", "b.mp3"});
    controller->selectTrack(0, 1);
    controller->updateLoop(10.0, 20.0);
    controller->saveSection("Solo");
    store.box("sections").close();
    // Keeps what the failed reads may print out of the test's output; the text itself is not
    // checked.
    testing::internal::CaptureStderr();
    controller->selectTrack(1, 1);
    // a.mp3 does have a stored section, so the empty list below comes from the failed read and is
    // not a leftover of b.mp3.
    controller->selectTrack(0, 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(controller->currentTrack()->name, "a.mp3");
    EXPECT_FALSE(controller->errorMessage.has_value());
    EXPECT_TRUE(controller->sections.value().empty());
}

}  // namespace
}  // namespace orvanta::test
