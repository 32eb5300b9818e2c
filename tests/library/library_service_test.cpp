/*
 * Runs the library service against real files in a temporary folder, with scripted answers in
 * place of the file dialogs. The tests go from listing a folder or a set of files, through the two
 * pickers, to paths that arrive without a dialog. A picker test queues its answers first, then
 * calls the picker, then looks at the resulting source and tracks and at the requests the dialogs
 * recorded. Tracks are mostly compared by name and in order, so those checks cover sorting too.
 */
#include "scripted_dialogs.h"
#include "services/library_service.h"
#include "services/refused_paths.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::ScriptedDialogs;
using test::TempDir;

// fromStdString decodes UTF-8, so umlauts in test paths survive; a name with other bytes would
// not.
QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Keeps the order of the list, so comparing the result also checks the sorting.
QStringList names(const TrackList& tracks)
{
    QStringList result;
    for (const TrackItemPtr& track : tracks)
        result.append(track->name);
    return result;
}

// Sets access and modification time to a count of microseconds since 1970, which may be negative.
// It returns void because ASSERT_EQ needs that; a failure leaves this helper but not the calling
// test.
void setModified(const fs::path& path, long long micros)
{
    long long seconds = micros / 1'000'000;
    long long rest = micros % 1'000'000;
    // The nanoseconds of a timespec must not be negative, so a second is borrowed: -500 us first
    // splits into 0 s and -500 us, then becomes -1 s and 999500 us, that is 999500000 ns.
    if (rest < 0) {
        rest += 1'000'000;
        --seconds;
    }
    const timespec times[2] = {{static_cast<time_t>(seconds), rest * 1000}, {static_cast<time_t>(seconds), rest * 1000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class LibraryServiceTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedDialogs dialogs;
    // Declared after dialogs because it is built from it; members are constructed in the order of
    // their declaration. The tests queue answers on that same object later.
    LibraryService library{AndroidFilePermissionService{}, dialogs};
};

// The extension counts in any case, but the key keeps the spelling on disk. ".mp3" is a name
// without an extension, and a folder called x.mp3 is no track.
TEST_F(LibraryServiceTest, ListsOnlySupportedFilesSortedCaseInsensitively)
{
    dir.write("m/song.MP3", "x");
    dir.write("m/b.wav", "x");
    dir.write("m/notes.txt", "x");
    dir.write("m/.mp3", "x");
    fs::create_directory(dir / "m/x.mp3");

    const TrackList tracks = library.loadTracksForDirectory(2, q(dir / "m"));
    EXPECT_EQ(names(tracks), (QStringList{"b.wav", "song.MP3"}));
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[1]->key, "fs:2:song.MP3");
    EXPECT_EQ(tracks[1]->slot, 2);
    EXPECT_EQ(tracks[1]->path, q(dir / "m/song.MP3"));
}

// Names are compared by the code units of their lower-case form, not by the rules of a language.
// "." (0x2E) comes before "2" (0x32), so a.opus precedes a2.mp3, and ä (0xE4) and ü (0xFC) come
// after z (0x7A), which puts ähnlich.ogg behind Zebra.flac.
TEST_F(LibraryServiceTest, SortsByLowerCasedCodeUnits)
{
    for (const char* name : {"b.mp3", "A.mp3", "a2.mp3", "Über.mp3", "ähnlich.ogg", "Zebra.flac", "a.opus"})
        dir.write(std::string("m/") + name, "x");
    const TrackList tracks = library.loadTracksForDirectory(1, q(dir / "m"));
    EXPECT_EQ(names(tracks), (QStringList{"A.mp3", "a.opus", "a2.mp3", "b.mp3", "Zebra.flac", "ähnlich.ogg", "Über.mp3"}));
}

// A link counts as what it points to, but the track keeps the name and path of the link, not those
// of the target.
TEST_F(LibraryServiceTest, FollowsLinksToFilesButNotToFoldersOrNowhere)
{
    const fs::path target = dir.write("elsewhere/real.mp3", "x");
    fs::create_directory(dir / "m");
    fs::create_symlink(target, dir / "m/linked.mp3");
    fs::create_directory_symlink(dir / "elsewhere", dir / "m/folder.mp3");
    fs::create_symlink(dir / "missing.mp3", dir / "m/broken.mp3");

    const TrackList tracks = library.loadTracksForDirectory(1, q(dir / "m"));
    EXPECT_EQ(names(tracks), QStringList{"linked.mp3"});
    EXPECT_EQ(tracks[0]->path, q(dir / "m/linked.mp3"));
}

// A path that is gone and a path that is a file both give an empty list without an exception,
// unlike a folder that exists but may not be read.
TEST_F(LibraryServiceTest, MissingFolderGivesEmptyList)
{
    EXPECT_TRUE(library.loadTracksForDirectory(1, q(dir / "gone")).isEmpty());
    dir.write("file.mp3", "x");
    EXPECT_TRUE(library.loadTracksForDirectory(1, q(dir / "file.mp3")).isEmpty());
}

TEST_F(LibraryServiceTest, FolderThatCannotBeListedFailsWithTheSystemText)
{
    // Permission bits do not stop root, so the listing would succeed and the test would fail for
    // no reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::none);
    try {
        library.loadTracksForDirectory(1, q(dir / "locked"));
        FAIL() << "expected a listing failure";
    } catch (const fs::filesystem_error& error) {
        // Only part of the text is compared, because what() also holds words of the library's own
        // around the system's message.
        EXPECT_NE(std::string(error.what()).find("Permission denied"), std::string::npos) << error.what();
    }
}

// File names on Linux are plain bytes, and 0xff never occurs in UTF-8. Such a name has no exact
// QString form that would lead back to the file, so it is dropped while its neighbour is still
// listed.
TEST_F(LibraryServiceTest, LeavesOutNamesThatAreNotUtf8)
{
    dir.write("m/good.mp3", "x");
    dir.write("m/bad\xff.mp3", "x");
    EXPECT_EQ(names(library.loadTracksForDirectory(1, q(dir / "m"))), QStringList{"good.mp3"});
}

// The key holds slot, name, size and modification time in milliseconds, rounded down: 1500 us
// gives 1, and -500 us gives -1, where plain integer division would give 0. An empty file is still
// a track, with size 0.
TEST_F(LibraryServiceTest, FileSlotKeysCarrySizeAndFlooredMillis)
{
    const fs::path after = dir.write("a/Etude.mp3", std::string(1000, 'x'));
    const fs::path before = dir.write("b/Vorher.wav", "");
    setModified(after, 1500);   // 1.5 ms after 1970
    setModified(before, -500);  // 0.5 ms before 1970

    const TrackList tracks = library.loadTracksForFiles(3, {q(after), q(before)});
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0]->key, "file:3:Etude.mp3:1000:1");
    EXPECT_EQ(tracks[1]->key, "file:3:Vorher.wav:0:-1");
    EXPECT_EQ(tracks[0]->path, q(after));
}

// A missing file, another format and a folder are passed over one by one; none of them keeps the
// good file from loading.
TEST_F(LibraryServiceTest, LoadTracksForFilesSkipsUnusablePaths)
{
    const fs::path good = dir.write("z.flac", "x");
    dir.write("notes.txt", "x");
    fs::create_directory(dir / "folder.mp3");
    const TrackList tracks =
        library.loadTracksForFiles(1, {q(dir / "missing.mp3"), q(dir / "notes.txt"), q(dir / "folder.mp3"), q(good)});
    EXPECT_EQ(names(tracks), QStringList{"z.flac"});
}

TEST_F(LibraryServiceTest, PickFilesKeepsAllPathsButLabelsTheUsableOnes)
{
    const fs::path a = dir.write("a.mp3", "x");
    const fs::path b = dir.write("b.mp3", "x");
    const fs::path c = dir.write("c.mp3", "x");
    // The callback deletes b.mp3 after it has been scripted as picked, so the service receives
    // three paths of which two can still be loaded.
    dialogs.answer(QStringList{q(c), q(a), q(b)}, [&] { fs::remove(b); });

    const std::optional<PickedLibrary> picked = library.pickFiles(*SlotSource::empty(2));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(names(picked->tracks), (QStringList{"a.mp3", "c.mp3"}));
    EXPECT_EQ(picked->source->mode, SlotMode::files);
    // The label counts the loaded tracks, 2, not the 3 picked paths. The paths stay complete and
    // in the order of the pick, while the tracks are sorted.
    EXPECT_EQ(picked->source->label, "[Dateien] 2 geladen");
    EXPECT_EQ(picked->source->filePaths, (QStringList{q(c), q(a), q(b)}));
    EXPECT_FALSE(picked->source->folderPath.has_value());

    ASSERT_EQ(dialogs.requests().size(), 1u);
    const auto& request = dialogs.requests()[0];
    EXPECT_EQ(request.kind, ScriptedDialogs::Request::openFiles);
    EXPECT_EQ(request.title, "Dateien für Slot 2 wählen");
    EXPECT_EQ(request.extensions, (QStringList{"mp3", "wav", "aac", "m4a", "ogg", "flac", "opus"}));
    EXPECT_TRUE(request.allowMultiple);

    // The next restore lists the usable ones again.
    EXPECT_EQ(names(library.loadTracksForFiles(2, picked->source->filePaths)), (QStringList{"a.mp3", "c.mp3"}));
}

// A folder slot fills folderPath and leaves filePaths empty; a files slot does the reverse.
TEST_F(LibraryServiceTest, PickDirectoryLabelsWithTheFolderName)
{
    dir.write("Musik/x.ogg", "x");
    dialogs.answer(q(dir / "Musik"));
    const std::optional<PickedLibrary> picked = library.pickDirectory(*SlotSource::empty(3));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->source->label, "[Ordner] Musik");
    EXPECT_EQ(picked->source->mode, SlotMode::directory);
    EXPECT_EQ(picked->source->folderPath, q(dir / "Musik"));
    EXPECT_TRUE(picked->source->filePaths.isEmpty());
    EXPECT_EQ(names(picked->tracks), QStringList{"x.ogg"});
    EXPECT_EQ(dialogs.requests()[0].title, "Verzeichnis für Slot 3 wählen");
}

// The root has no last name part, so the label shows "/" itself. The tracks are not compared,
// since what lies in the root depends on the machine.
TEST_F(LibraryServiceTest, PickingTheRootLabelsWithTheRoot)
{
    dialogs.answer(QString("/"));
    const std::optional<PickedLibrary> picked = library.pickDirectory(*SlotSource::empty(1));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->source->label, "[Ordner] /");
}

// One queued cancel per dialog. Cancelling gives no library at all, which a caller can tell apart
// from a picked folder without tracks.
TEST_F(LibraryServiceTest, CancelledDialogsYieldNothing)
{
    dialogs.cancel();
    dialogs.cancel();
    EXPECT_FALSE(library.pickFiles(*SlotSource::empty(1)).has_value());
    EXPECT_FALSE(library.pickDirectory(*SlotSource::empty(1)).has_value());
}

// The start folder is the first that exists of the slot's own folder and the music folder, else
// home. For a files slot, the folder of the first file counts even if that file is gone:
// "Konzert/weg.mp3" still opens in Konzert, while "weg/b.mp3" falls through.
TEST_F(LibraryServiceTest, PickersOpenInTheSlotsFolderElseTheMusicFolderElseHome)
{
    dir.write("Musik/x.mp3", "x");
    dir.write("Übungen/a.mp3", "x");
    dir.write("Konzert/b.mp3", "x");
    fs::create_directory(dir / "home");
    const QString music = q(dir / "Musik");
    const QString home = q(dir / "home");
    const auto folderSlot = [](const QString& folder) {
        return SlotSource::make(1, SlotMode::directory, "[Ordner] x", folder, {});
    };
    const auto filesSlot = [](const QStringList& files) {
        return SlotSource::make(1, SlotMode::files, "[Dateien] 2 geladen", std::nullopt, files);
    };
    struct Case {
        const char* name;
        SlotSourcePtr current;
        bool musicFolderExists;
        QString opensIn;
    };
    const Case cases[] = {
        {"an empty slot", SlotSource::empty(1), true, music},
        {"an empty slot without a music folder", SlotSource::empty(1), false, home},
        {"a folder slot", folderSlot(q(dir / "Übungen")), true, q(dir / "Übungen")},
        {"a folder slot whose folder is gone", folderSlot(q(dir / "weg")), true, music},
        {"a files slot: its first file's folder", filesSlot({q(dir / "Konzert/b.mp3"), q(dir / "Übungen/a.mp3")}), true,
         q(dir / "Konzert")},
        {"a files slot whose first file is gone", filesSlot({q(dir / "Konzert/weg.mp3")}), true, q(dir / "Konzert")},
        {"a files slot whose folder is gone", filesSlot({q(dir / "weg/b.mp3")}), false, home},
    };
    for (const Case& c : cases) {
        // A new set of dialogs for each case, so that the two requests counted below belong to
        // this case alone.
        ScriptedDialogs answers;
        // The last argument names the music folder and then home. "keine Musik" is never created,
        // which stands for a system without a music folder.
        LibraryService service(AndroidFilePermissionService{}, answers,
                               {c.musicFolderExists ? music : q(dir / "keine Musik"), home});
        answers.cancel();
        answers.cancel();
        service.pickFiles(*c.current);
        service.pickDirectory(*c.current);
        ASSERT_EQ(answers.requests().size(), 2u) << c.name;
        for (const ScriptedDialogs::Request& request : answers.requests())
            EXPECT_EQ(request.startFolder, c.opensIn) << c.name << ", dialog " << request.kind;
    }
}

// Paths from a drop or the command line fill a slot as the pickers would, or are
// refused as a whole with a German reason.
TEST_F(LibraryServiceTest, PathsFromOutsideMakeTheLibraryAPickWouldMake)
{
    dir.write("m/b.wav", "x");
    dir.write("m/a.mp3", "x");
    dir.write("m/notes.txt", "x");
    dir.write("n/c.flac", "x");
    struct Case {
        const char* name;
        QStringList paths;
        std::optional<SlotMode> mode;  // none: refused
        QStringList tracks;
        // Holds the whole label when the paths are accepted, but just a part of the message when
        // they are refused.
        QString labelOrReason;
    };
    // The folder m is accepted although it holds notes.txt, which its listing leaves out; named
    // directly, the same file refuses the whole set, a.mp3 included. A missing path is refused
    // here too, whereas loadTracksForFiles skips it.
    const Case cases[] = {
        {"one folder", {q(dir / "m")}, SlotMode::directory, {"a.mp3", "b.wav"}, "[Ordner] m"},
        {"audio files", {q(dir / "m/b.wav"), q(dir / "n/c.flac")}, SlotMode::files, {"b.wav", "c.flac"}, "[Dateien] 2 geladen"},
        {"a file of another format", {q(dir / "m/a.mp3"), q(dir / "m/notes.txt")}, std::nullopt, {}, "notes.txt"},
        {"a folder with a file", {q(dir / "m"), q(dir / "n/c.flac")}, std::nullopt, {}, "nicht beides"},
        {"two folders", {q(dir / "m"), q(dir / "n")}, std::nullopt, {}, "mehrere Ordner"},
        {"a path that is gone", {q(dir / "m/gone.mp3")}, std::nullopt, {}, "Nicht gefunden"},
        {"nothing", {}, std::nullopt, {}, "nichts"},
    };
    for (const Case& c : cases) {
        try {
            const PickedLibrary picked = library.libraryForPaths(2, c.paths);
            ASSERT_TRUE(c.mode.has_value()) << c.name << ": should be refused";
            EXPECT_EQ(picked.source->mode, *c.mode) << c.name;
            EXPECT_EQ(picked.source->slot, 2);
            EXPECT_EQ(picked.source->label, c.labelOrReason) << c.name;
            EXPECT_EQ(names(picked.tracks), c.tracks) << c.name;
            if (*c.mode == SlotMode::files) {
                EXPECT_EQ(picked.source->filePaths, c.paths) << c.name << ": stored like a pick";
            }
        } catch (const RefusedPaths& refused) {
            // Reached when libraryForPaths throws, which is right only for a case without a mode.
            EXPECT_FALSE(c.mode.has_value()) << c.name << ": " << refused.what();
            EXPECT_TRUE(refused.message().contains(c.labelOrReason)) << c.name << ": " << refused.what();
        }
        // A drag is judged alike while it hovers.
        const std::optional<QString> refusal = library.refusalOfPaths(c.paths);
        // Both calls must agree: a refusal while hovering exactly where the drop would throw, and
        // with the same reason.
        EXPECT_EQ(refusal.has_value(), !c.mode.has_value()) << c.name;
        if (refusal) {
            EXPECT_TRUE(refusal->contains(c.labelOrReason)) << c.name << ": " << refusal->toStdString();
        }
    }
    EXPECT_TRUE(dialogs.requests().empty()) << "no dialog opens";
}

}  // namespace
}  // namespace orvanta
