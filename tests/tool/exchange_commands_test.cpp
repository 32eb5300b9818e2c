/*
 * Runs the tool's commands against a real box folder and checks status, printed text and what is
 * left on disk. Each test starts from two stored loops and reads the store again afterwards
 * through a fresh engine, so it sees what reached the files rather than state in memory. Status 1
 * marks a command that was refused or failed, 2 wrong arguments.
 */
#include "services/storage_service.h"
#include "temp_dir.h"
#include "tool_run.h"

#include <tarnel/tarnel.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta::tool {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A box folder as the player leaves it, holding a few loops.
class ToolTest : public testing::Test {
protected:
    // The engine and service are locals so that the folder is closed again when this returns; a
    // folder still held open would be refused by the tool.
    void SetUp() override
    {
        tarnel::TarnelImpl store;
        StorageService storage(store);
        storage.initialize(q(boxes()));
        storage.saveTrackLoop("fs:1:Etude.mp3", *TrackLoop::make(12.0, -1.0, true));
        storage.saveTrackLoop("fs:2:Walzer.flac", *TrackLoop::make(1.5, 20.25, false));
    }

    fs::path boxes() const { return dir / "boxes"; }

    // Opens the folder anew for each call and closes it on return, so call it only while nothing
    // else holds the boxes.
    TrackLoopList storedLoops()
    {
        tarnel::TarnelImpl store;
        StorageService storage(store);
        storage.initialize(q(boxes()));
        return storage.getAllTrackLoops();
    }

    TempDir dir;
};

TEST_F(ToolTest, ExportPrintsThePathAndCountAndWritesTheFile)
{
    const ToolRun result = run({"export", q(boxes()), q(dir / "out.json")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Datei: " + (dir / "out.json").string() + "\nEinträge: 2\n");
    EXPECT_NE(test::readFile(dir / "out.json").find("\"trackKey\": \"fs:2:Walzer.flac\""), std::string::npos);
}

TEST_F(ToolTest, ExportThenImportChangesNothing)
{
    ASSERT_EQ(run({"export", q(boxes()), q(dir / "out.json")}).status, 0);
    // The exported keys are the stored ones, so both entries count as exact overwrites, with none
    // matched by file name or newly created.
    const ToolRun result = run({"import", q(boxes()), q(dir / "out.json")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Gueltige Eintraege: 2\nExakt ueberschrieben: 2\nDateiname-Fallback: 0\nNeu angelegt: 0\n"
              "Uebersprungen: 0\nUngueltig: 0\n");
    const TrackLoopList loops = storedLoops();
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[1].second->b, 20.25);
}

TEST_F(ToolTest, ImportHonoursItsOptions)
{
    // Neither key is stored, but Etude.mp3 shares its file name with the stored "fs:1:Etude.mp3".
    // Since --replace empties the store first, even that name finds no partner, and
    // --filename-only adds no new entries: both are skipped and the store ends up empty.
    dir.write("in.json", R"({"format": "tessilo.loopdb", "version": 1, "loops": [
        {"trackKey": "fs:3:Etude.mp3", "a": 2, "b": 3, "enabled": true},
        {"trackKey": "fs:3:Neu.mp3", "a": 2, "b": 3, "enabled": true}]})");
    const ToolRun result = run({"import", q(boxes()), q(dir / "in.json"), "--filename-only", "--replace"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Uebersprungen: 2\n"), std::string::npos) << result.out;
    EXPECT_TRUE(storedLoops().empty()) << "replace emptied the store; nothing matched by file name";
}

TEST_F(ToolTest, RejectedFilePrintsItsMessageAndChangesNothing)
{
    // The unknown format has to be noticed before --replace clears anything, or the two stored
    // loops would be lost to a file that is then rejected.
    dir.write("in.json", R"({"format": "other", "version": 1})");
    const ToolRun result = run({"import", q(boxes()), q(dir / "in.json"), "--replace"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "orvanta-tool import: Unbekanntes Loop-DB Format.\n");
    EXPECT_EQ(storedLoops().size(), 2u);
}

TEST_F(ToolTest, AFolderWithoutBoxFilesIsRefusedAndStaysEmpty)
{
    fs::create_directory(dir / "typo");
    // x.json is never created, so import must complain about the folder before it complains about
    // its input file.
    for (const char* command : {"export", "import"}) {
        const ToolRun result = run({command, q(dir / "typo"), q(dir / "x.json")});
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_NE(result.err.find("holds no box file"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(fs::is_empty(dir / "typo"));
    // Confirms the folder is absent beforehand, so the later check proves that export did not
    // create it.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(run({"export", q(dir / "missing"), q(dir / "x.json")}).status, 1);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(ToolTest, AFolderThePlayerHoldsOpenIsRefused)
{
    // These stay alive until the test ends, so the boxes are held open throughout the run.
    tarnel::TarnelImpl player;
    StorageService open(player);
    open.initialize(q(boxes()));
    const ToolRun result = run({"export", q(boxes()), q(dir / "out.json")});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(dir / "out.json"));
}

TEST_F(ToolTest, ConversionsPrintTheirThreeLines)
{
    // The first row has seven fields, with a decimal comma in "12,5", and is converted. The second
    // has only two and is counted as skipped without failing the command.
    dir.write("in.csv", "C:\\Uebung\\Etude.mp3;x;x;x;x;12,5;20\nzu;kurz\n");
    const ToolRun csv = run({"convert-csv", q(dir / "in.csv"), q(dir / "csv.json")});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "Datei: " + (dir / "csv.json").string() + "\nKonvertiert: 1\nÜbersprungen: 1\n");

    // The text is long enough that the refusal rests on its content and not on a short file; no
    // output file may be left behind.
    dir.write("not.db", "no database at all, just text that is long enough to look like a header");
    const ToolRun dravik = run({"convert-dravik", q(dir / "not.db"), q(dir / "d.json")});
    EXPECT_EQ(dravik.status, 1);
    EXPECT_EQ(dravik.err, "orvanta-tool convert-dravik: file is not a database\n");
    EXPECT_FALSE(fs::exists(dir / "d.json"));
}

TEST_F(ToolTest, WrongArgumentsShowTheUsage)
{
    // In turn: a missing input file, an unknown option, and a command with no paths at all.
    EXPECT_EQ(run({"import", q(boxes())}).status, 2);
    EXPECT_EQ(run({"import", q(boxes()), "in.json", "--force"}).status, 2);
    EXPECT_EQ(run({"convert-csv"}).status, 2);
}

}  // namespace
}  // namespace orvanta::tool
