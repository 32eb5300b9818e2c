/*
 * Runs the controller's import, export and conversion of loops against a scripted file dialog and
 * real files in a test folder. The dialog's answer is put in place before the call that asks for
 * it. An import is then checked by its statistics, by the loop the controller shows and by the
 * count of announced changes; a cancelled dialog yields an empty optional.
 */
#include "controller_fixture.h"

namespace orvanta::test {
namespace {

// The key goes into the JSON text unescaped, so it must hold no quote or backslash. std::to_string
// writes six decimals, 4.5 as 4.500000, and the tests compare exactly, so use values that survive
// this.
std::string loopFile(const char* key, double a, double b)
{
    return "{\"format\": \"tessilo.loopdb\", \"version\": 1, \"loops\": [{\"trackKey\": \"" + std::string(key) +
           "\", \"a\": " + std::to_string(a) + ", \"b\": " + std::to_string(b) + ", \"enabled\": true}]}";
}

TEST_F(ControllerTest, ImportShowsTheLoadedTracksNewLoopAtOnce)
{
    const TrackItemPtr track = loadOneTrack();
    const TrackLoopPtr before = controller->loop.value();
    dialogs.answer(qstr(dir.write("in.json", loopFile("fs:1:song.mp3", 4.5, 9.0))));

    const std::optional<ImportResult> result = controller->importLoops(false, false);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stats.exactOverwritten, 0);
    EXPECT_EQ(result->stats.created, 1);
    // The import must put a new loop object in place, not alter the old one.
    EXPECT_NE(controller->loop.value(), before);
    EXPECT_EQ(controller->loop.value()->a, 4.5);
    EXPECT_EQ(changes, 1);
    (void)track;
}

TEST_F(ControllerTest, ImportReadsTheLoopThroughTheFileNameFallback)
{
    loadOneTrack();
    dialogs.answer(qstr(dir.write("in.json", loopFile("fs:3:song.mp3", 2.0, 3.0))));
    controller->importLoops(false, false);
    EXPECT_EQ(controller->loop.value()->a, 2.0) << "fs:3 was created; slot 1's track finds it by file name";
}

TEST_F(ControllerTest, CancelledImportChangesNothing)
{
    loadOneTrack();
    const TrackLoopPtr before = controller->loop.value();
    dialogs.cancel();
    EXPECT_FALSE(controller->importLoops(true, true).has_value());
    EXPECT_EQ(controller->loop.value(), before);
    EXPECT_EQ(changes, 0);
}

TEST_F(ControllerTest, ImportWithoutATrackLeavesTheLoopAlone)
{
    dialogs.answer(qstr(dir.write("in.json", loopFile("fs:1:x.mp3", 1.0, 2.0))));
    ASSERT_TRUE(controller->importLoops(false, false).has_value());
    EXPECT_EQ(controller->loop.value(), TrackLoop::defaultLoop());
    EXPECT_EQ(changes, 0);
}

TEST(ImportStatsLines, SixLabelledLines)
{
    // Five different numbers, so that two swapped fields show up in the lines. The 9 is passed
    // separately and is no sum: the first four add up to 10.
    const ImportStats stats{1, 2, 3, 4, 5};
    EXPECT_EQ(PlayerController::buildImportStatsLines(stats, 9),
              (QStringList{"Gueltige Eintraege: 9", "Exakt ueberschrieben: 1", "Dateiname-Fallback: 2",
                           "Neu angelegt: 3", "Uebersprungen: 4", "Ungueltig: 5"}));
}

TEST_F(ControllerTest, ExportAndConversionsPassThrough)
{
    dialogs.cancel();
    EXPECT_FALSE(controller->exportLoops().has_value());
    dialogs.cancel();
    EXPECT_FALSE(controller->convertCsv().has_value());
    dialogs.cancel();
    EXPECT_FALSE(controller->convertDravikDb().has_value());

    // Switched off, yet counted by the export below.
    storage.saveTrackLoop("fs:1:a.mp3", *TrackLoop::make(1.0, -1.0, false));
    dialogs.answer(qstr(dir / "out.json"));
    const std::optional<ExportResult> exported = controller->exportLoops();
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(exported->count, 1);
    EXPECT_EQ(exported->path, qstr(dir / "out.json"));
}

}  // namespace
}  // namespace orvanta::test
