/*
 * Drives the box engine against real files in the fixture's folder. A test prepares a box with
 * puts or with raw bytes, opens it, and compares up to three views: what the box answers, what the
 * file holds, and what a new engine reads back. An open box holds a lock, so the old engine has to
 * be reset or leave its scope before another opens the same box. The later tests hand the engine a
 * file system that fails on request, to check that a failed put or compaction leaves memory and
 * file in agreement.
 */
#include "backend/vm/storage_backend_vm.h"
#include "box/keystore.h"
#include "box_test_fixture.h"
#include "fault_injecting_file_system.h"
#include "tarnel/tarnel_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>

namespace tarnel::test {
namespace {

using BoxEngine = BoxTest;

// Runs the call and gives the text of the Error it threw. Another exception type passes through
// and fails the test; a call that returns gives a text that matches no expected message.
template <typename Error, typename Call> std::string messageOf(Call&& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// The name is lower-cased for the file names as well as for the lookup, so different spellings
// lead to one box. Addresses are compared because equal contents would not show that it is the
// same object.
TEST_F(BoxEngine, OpensBoxesUnderTheirLowerCasedName)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("lastSelected");
    EXPECT_TRUE(std::filesystem::exists(path("lastselected.tarnel")));
    EXPECT_TRUE(std::filesystem::exists(path("lastselected.lock")));
    EXPECT_EQ(&tarnel->openBox("LASTSELECTED"), &box);
    EXPECT_EQ(&tarnel->box("LastSelected"), &box);
    EXPECT_TRUE(tarnel->isBoxOpen("lastselected"));
    EXPECT_FALSE(tarnel->isBoxOpen("settings"));
}

TEST_F(BoxEngine, TrailingSeparatorOfTheHomeFolderIsDropped)
{
    TarnelImpl tarnel;
    tarnel.init(folder() + "/");
    tarnel.openBox("settings").put("volume", 0.5);
    EXPECT_EQ(framesIn("settings.tarnel").size(), 1u);
}

TEST_F(BoxEngine, CreatesAMissingHomeFolder)
{
    TarnelImpl tarnel;
    tarnel.init(folder() + "/a/b");
    tarnel.openBox("settings");
    EXPECT_TRUE(std::filesystem::exists(path("a/b/settings.tarnel")));
}

TEST_F(BoxEngine, ReportsMisuseWithItsOwnMessages)
{
    TarnelImpl uninitialized;
    EXPECT_EQ(messageOf<TarnelError>([&] { uninitialized.openBox("settings"); }),
              "TarnelError: You need to initialize Tarnel or provide a path to store the box.");
    auto tarnel = engine();
    EXPECT_EQ(messageOf<TarnelError>([&] { tarnel->box("settings"); }),
              "TarnelError: Box not found. Did you forget to call Tarnel.openBox()?");

    BoxImpl& box = tarnel->openBox("settings");
    // Closing twice is allowed. The calls below still use the reference and must fail with a
    // message, so the engine has to keep the closed box object alive.
    box.close();
    box.close();
    EXPECT_FALSE(tarnel->isBoxOpen("settings"));
    EXPECT_FALSE(std::filesystem::exists(path("settings.lock")));
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { box.get("volume"); }, [&] { box.put("volume", 1.0); }, [&] { box.keys(); },
             [&] { box.clear(); }, [&] { box.compact(); }, [&] { box.containsKey(1); }})
        EXPECT_EQ(messageOf<TarnelError>(call), "TarnelError: Box has already been closed.");

    // A closed box can be opened again, as a new box.
    BoxImpl& again = tarnel->openBox("settings");
    EXPECT_NE(&again, &box);
    EXPECT_TRUE(again.isOpen());
}

// put() returns whether the key was new. Keys come out with integers first, in ascending order,
// then texts, whatever order they went in, and the reopen has to rebuild the same order from the
// file.
TEST_F(BoxEngine, PutIsVisibleAtOnceAndSurvivesAReopen)
{
    {
        auto tarnel = engine();
        BoxImpl& box = tarnel->openBox("tracks");
        EXPECT_TRUE(box.put("fs:1:song.mp3", "first")) << "a new key";
        EXPECT_FALSE(box.put("fs:1:song.mp3", ValueMap{{"a", 1.5}, {"b", -1.0}, {"enabled", true}}));
        EXPECT_EQ(*box.get("fs:1:song.mp3"), Value(ValueMap{{"a", 1.5}, {"b", -1.0}, {"enabled", true}}));
        box.putAll({{3, "x"}, {1, "y"}, {"b", nullptr}});
        EXPECT_EQ(box.keys(), (std::vector<Key>{1, 3, "b", "fs:1:song.mp3"}));
    }
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("tracks");
    EXPECT_EQ(box.keys(), (std::vector<Key>{1, 3, "b", "fs:1:song.mp3"}));
    EXPECT_TRUE(box.containsKey("b"));
    // A stored null is an entry: get() returns a pointer to a null Value for it, and a null
    // pointer for a key that is absent.
    EXPECT_TRUE(box.get("b")->isNull());
    EXPECT_EQ(box.get("absent"), nullptr);
}

TEST_F(BoxEngine, OpensAFileBuiltByteByByteFromTheFormat)
{
    Bytes file = encode({Frame::put("volume", 0.25), Frame::put(2, "fs:2:a.mp3"), Frame::put("volume", 0.5),
                         Frame::put(9, true)});
    // Written out as bytes instead of through encode(), so that the reader is checked against
    // fixed input and not just against the project's own writer. It deletes key 2, which is why
    // keys() below lacks it.
    const Bytes deletion{0x0d, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x72, 0x3b, 0x4f, 0xbd};
    file.insert(file.end(), deletion.begin(), deletion.end());
    writeFile("settings.tarnel", file);

    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("settings");
    EXPECT_EQ(box.keys(), (std::vector<Key>{9, "volume"}));
    EXPECT_EQ(*box.get("volume"), Value(0.5));
    // The two are the first "volume" frame, replaced by 0.5, and the put of key 2, removed by the
    // deletion. Their bytes stay in the file, as two superseded frames are too few for a
    // compaction.
    EXPECT_EQ(box.keystore().deletedEntries(), 2u);
    EXPECT_EQ(contents("settings.tarnel"), asString(file));
}

// Cuts a three-frame file at every length from 0 to its full size. The open must keep the complete
// frames and cut the file back to their end, and stay silent when the cut left nothing incomplete.
// The first frame has 25 bytes, so a cut at 30 gives one entry, a file of 25 bytes and the
// message; a cut at 24 gives an empty box and an empty file.
TEST_F(BoxEngine, RepairsATailCutAtAnyByte)
{
    const std::vector<Frame> frames{Frame::put("volume", 0.5), Frame::put(1, ValueMap{{"mode", "folder"}}),
                                    Frame::put("playFromAAfterTrackChange", true)};
    const Bytes whole = encode(frames);
    std::vector<std::size_t> ends;
    for (std::size_t end = 0; const Frame& frame : frames)
        ends.push_back(end += encode({frame}).size());

    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        writeFile("settings.tarnel", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        std::size_t complete = 0;
        while (complete < ends.size() && ends[complete] <= cut)
            ++complete;
        const std::size_t validEnd = complete == 0 ? 0 : ends[complete - 1];
        {
            testing::internal::CaptureStderr();
            auto tarnel = engine();
            BoxImpl& box = tarnel->openBox("settings");
            const std::string diagnostics = testing::internal::GetCapturedStderr();
            EXPECT_EQ(diagnostics, cut == validEnd ? "" : "Recovering corrupted box.\n");
            EXPECT_EQ(box.length(), complete);
            EXPECT_EQ(contents("settings.tarnel").size(), validEnd);
            // What was cut off holds no complete frame, so nothing is kept beside the box;
            // DamagedFrameEndsTheUsablePart has the other case.
            EXPECT_FALSE(std::filesystem::exists(path("settings.tarnel.damaged")));
            box.put("after", 1);
        }
        auto tarnel = engine();
        BoxImpl& box = tarnel->openBox("settings");
        EXPECT_EQ(box.length(), complete + 1);
        EXPECT_EQ(*box.get("after"), Value(1));
    }
}

// Flips one bit in the second of three frames, in the key's single character, so its checksum no
// longer matches. Reading stops there: "a" stays, and "c" is missing from the box although its own
// bytes are intact, since the usable part ends at the first bad frame.
TEST_F(BoxEngine, DamagedFrameEndsTheUsablePart)
{
    Bytes file = encode({Frame::put("a", 1), Frame::put("b", 2), Frame::put("c", 3)});
    const std::size_t second = encode({Frame::put("a", 1)}).size();
    file[second + 6] ^= 0x40;
    writeFile("box.tarnel", file);

    testing::internal::CaptureStderr();
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("box");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Recovering corrupted box.\n");
    EXPECT_EQ(box.keys(), (std::vector<Key>{"a"}));
    EXPECT_EQ(contents("box.tarnel").size(), second);
    // The cut-off part still held frame "c": it is kept beside the box.
    EXPECT_EQ(contents("box.tarnel.damaged"), asString(Bytes(file.begin() + static_cast<std::ptrdiff_t>(second), file.end())));
}

// With a matching checksum the frame is not damage that cutting could repair; an adapter may be
// all that is lacking. The open therefore has to fail before it cuts the tail, drops the old
// compaction file or removes the lock file.
TEST_F(BoxEngine, UndecodableFrameFailsTheOpenAndChangesNoFile)
{
    // A valid frame, a checksum-valid frame of unknown type id 13, and a cut-off tail.
    Bytes file = encode({Frame::put("a", 1)});
    Bytes bad = encode({Frame::put("b", 2)});
    bad[7] = 13;
    // The checksum has to be renewed after the change, or the frame would count as damaged and be
    // cut off instead of failing the open.
    resealFrame(bad);
    file.insert(file.end(), bad.begin(), bad.end());
    file.push_back(0x42);
    writeFile("box.tarnel", file);
    writeFile("box.tarnelc", {1, 2, 3});
    writeFile("box.lock", {});

    auto tarnel = engine();
    EXPECT_EQ(messageOf<TarnelError>([&] { tarnel->openBox("box"); }),
              "TarnelError: Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
    EXPECT_FALSE(tarnel->isBoxOpen("box"));
    EXPECT_EQ(contents("box.tarnel"), asString(file));
    EXPECT_EQ(contents("box.tarnelc"), asString(Bytes{1, 2, 3}));
    EXPECT_TRUE(std::filesystem::exists(path("box.lock")));
    // The failed open released the lock.
    engine()->openBox("other");
    // The first engine is still alive, so a lock it had kept would show as std::system_error, as
    // in ASecondEngineInThisProcessCannotOpenAnOpenBox. TarnelError means that this open got as
    // far as the bad frame again.
    EXPECT_THROW(engine()->openBox("box"), TarnelError);
}

// The bad value is replaced by a later frame and then deleted, so no reader would ever ask for it.
// The open fails all the same: superseded frames must be decodable too.
TEST_F(BoxEngine, UndecodableFrameFailsTheOpenEvenWhenSuperseded)
{
    Bytes file = encode({Frame::put("a", 1)});
    file[7] = 13;  // the value's type id
    resealFrame(file);
    const Bytes later = encode({Frame::put("a", 2), Frame::deletion("a")});
    file.insert(file.end(), later.begin(), later.end());
    writeFile("box.tarnel", file);
    EXPECT_THROW(engine()->openBox("box"), TarnelError);
    EXPECT_EQ(contents("box.tarnel"), asString(file));
}

// Several undecodable frames: the first in file order decides the error, whether its
// key or its value cannot be decoded, and also when a later frame supersedes it.
TEST_F(BoxEngine, FirstUndecodableFrameInFileOrderDecidesTheError)
{
    const Bytes good = encode({Frame::put("a", 1)});
    // Four frames that pass the checksum but cannot be decoded, two because of the key and two
    // because of the value. The short text announces nine bytes and holds one.
    const Bytes unknownValueType = frameAround({1, 1, 'b', 13});
    const Bytes unknownKeyType = frameAround({2, 0, 0, 0, 0});
    const Bytes textPastItsFrame = frameAround({1, 1, 'c', 4, 9, 0, 0, 0, 'x'});
    const Bytes keyNotUtf8 = frameAround({1, 2, 0xED, 0xA0, 0});
    const Bytes supersedingB = encode({Frame::put("b", 2)});
    const std::string unknownType = "TarnelError: Cannot read, unknown typeId: 13. Did you forget to register an adapter?";
    const std::string unsupportedKey = "TarnelError: Unsupported key type. Frame might be corrupted.";
    const std::string notEnough = "Not enough bytes available.";
    const struct {
        const char* name;
        Bytes file;
        std::string error;
    } cases[] = {
        {"bad value, then bad key", concat({good, unknownValueType, unknownKeyType}), unknownType},
        {"bad key, then bad value", concat({good, unknownKeyType, unknownValueType}), unsupportedKey},
        {"short value, then key not UTF-8", concat({textPastItsFrame, keyNotUtf8}), notEnough},
        {"key not UTF-8, then short value", concat({keyNotUtf8, textPastItsFrame}), "Invalid UTF-8 text."},
        {"superseded bad value, then bad key", concat({unknownValueType, supersedingB, unknownKeyType}), unknownType},
        {"two bad values", concat({textPastItsFrame, unknownValueType}), notEnough},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("box.tarnel", c.file);
        EXPECT_EQ(messageOf<std::exception>([&] { engine()->openBox("box"); }), c.error);
        EXPECT_EQ(contents("box.tarnel"), asString(c.file));
    }
}

// A map is read as putting its entries into a map one by one would: a key stored twice
// keeps its first place and takes its later value, also in large maps and nested ones,
// and also where a walk reads it over the map before it (key 6, whose entries are
// room of the same kinds).
TEST_F(BoxEngine, AStoredMapWithARepeatedKeyTakesTheLaterEntry)
{
    // The two helpers build the stored bytes directly, so that a key can appear twice. Length and
    // count are filled in as one byte here, so they must stay below 256; count is the number of
    // pairs, while entries lists keys and values in turn.
    const auto text = [](const std::string& t) {
        Bytes bytes{4, static_cast<std::uint8_t>(t.size()), 0, 0, 0};
        bytes.insert(bytes.end(), t.begin(), t.end());
        return bytes;
    };
    const auto map = [](std::uint8_t count, std::initializer_list<Bytes> entries) {
        Bytes bytes{11, count, 0, 0, 0};
        for (const Bytes& entry : entries)
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        return bytes;
    };
    const Bytes one{1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    const Bytes two{1, 0, 0, 0, 0, 0, 0, 0, 0x40};
    const Bytes zero{2, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes minusZero{2, 0, 0, 0, 0, 0, 0, 0, 0x80};
    const Bytes null{0};

    Bytes large{11, 40, 0, 0, 0};  // "k0".."k19" = 0, then "k19".."k0" = 1: past the small-map search
    // Keys run up from k0 to k19 and back down: i = 19 and i = 20 both give k19, and i = 39 gives
    // k0. The expected order is that of the first pass, the expected values are those of the
    // second.
    for (int i = 0; i < 40; ++i) {
        const Bytes key = text("k" + std::to_string(i < 20 ? i : 39 - i));
        large.insert(large.end(), key.begin(), key.end());
        large.insert(large.end(), i < 20 ? zero.begin() : one.begin(), i < 20 ? zero.end() : one.end());
    }
    ValueMap largeRead;
    for (int i = 0; i < 20; ++i)
        largeRead.emplace_back("k" + std::to_string(i), 1);

    const struct {
        const char* name;
        Bytes value;
        Value expected;
    } cases[] = {
        {"a loop with a twice", map(4, {text("a"), one, text("b"), zero, text("enabled"), Bytes{3, 1}, text("a"), two}),
         ValueMap{{"a", 2}, {"b", 0.0}, {"enabled", true}}},
        {"thrice", map(3, {text("a"), one, text("a"), null, text("a"), two}), ValueMap{{"a", 2}}},
        {"0.0 and -0.0 are one key, the integer 1 another", map(3, {zero, one, minusZero, two, one, null}),
         ValueMap{{0.0, 2}, {1, nullptr}}},
        {"inside a list", concat({Bytes{10, 1, 0, 0, 0}, map(2, {null, one, null, two})}),
         ValueList{ValueMap{{nullptr, 2}}}},
        {"large", large, largeRead},
    };
    const Bytes room = concat({Bytes{0, 6, 0, 0, 0}, map(5, {text("x"), one, text("y"), one, text("z"), Bytes{3, 1},
                                                              text("w"), two, text("v"), two})});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes keyAndValue{0, 7, 0, 0, 0};
        keyAndValue.insert(keyAndValue.end(), c.value.begin(), c.value.end());
        // Key 6 sorts directly before key 7, so forEach() reads the map under test right after the
        // other one.
        writeFile("box.tarnel", concat({frameAround(room), frameAround(keyAndValue)}));
        auto tarnel = engine();
        EXPECT_EQ(*tarnel->openBox("box").get(7), c.expected);
        std::optional<Value> walked;
        // Checked apart from get(), as a walk may reuse the memory of the value before. For the
        // same reason the value is copied out instead of keeping the reference.
        tarnel->openBox("box").forEach([&walked](const Key& key, const Value& value) {
            if (key == Key(7))
                walked = value;
        });
        EXPECT_EQ(walked, c.expected);
    }
}

// The open sorts the keys in the memory its list of frames leaves behind when that is
// large enough, else in memory of its own. Frames of exactly 64 bytes leave room for
// the sort when every key comes twice, and too little when each comes once.
TEST_F(BoxEngine, OpenSortsKeysWhereverItFindsRoom)
{
    for (const int copies : {1, 2}) {
        SCOPED_TRACE(std::to_string(copies) + " frames per key");
        std::vector<std::string> keys;
        // 7919 and 1000 have no common factor, so the 1,000 products leave 1,000 different
        // remainders: the keys come shuffled, but none is missing or repeated.
        for (int i = 0; i < 1000; ++i)
            keys.push_back("k" + std::to_string(1000 + (i * 7919) % 1000));  // "k1000".."k1999", shuffled
        std::vector<Frame> frames;
        for (int copy = 0; copy < copies; ++copy) {
            for (const std::string& key : keys)
                frames.push_back(Frame::put(key, std::string(44, static_cast<char>('a' + copy))));
        }
        const Bytes file = encode(frames);
        // Guards the premise of the test: with keys of five bytes, a text value of 44 bytes brings
        // a frame to 64.
        ASSERT_EQ(file.size(), frames.size() * 64);
        writeFile("box.tarnel", file);
        auto tarnel = engine();
        BoxImpl& box = tarnel->openBox("box");
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(box.keys(), std::vector<Key>(keys.begin(), keys.end()));
        EXPECT_EQ(*box.get("k1999"), Value(std::string(44, static_cast<char>('a' + copies - 1))));
    }
}

// Opening sorts the file's keys in one go; they must come out in the order that
// inserting them one by one gives, also where texts share long beginnings, hold NUL
// bytes or characters beyond U+FFFF.
TEST_F(BoxEngine, OpenOrdersKeysAsInsertingDoesAndVisitsThemInThatOrder)
{
    const std::vector<std::string> pieces{"fs:1:", "fs:2:", "file:1:", "Song ", "song ", "\xEF\xBF\xBD",
                                          "\xF0\x9F\x8E\xB8", std::string(1, '\0'), "0", "00000000"};
    // A fixed seed and a linear generator give the same frames in each run. The higher bits choose
    // the piece, as the low bits of such a generator repeat in short cycles.
    std::uint64_t state = 99;
    std::vector<Frame> frames;
    // The reference: it takes the frames one at a time, while the box gets them all from the file
    // at once.
    Keystore expected;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // One to seven pieces of at most eight bytes, so a text stays within 56 bytes, below the
        // 255 a key may take. A text of one piece has just ten possible values, so keys repeat and
        // supersede each other.
        for (int piece = 0; piece < 1 + i % 7; ++piece) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            text += pieces[(state >> 33) % pieces.size()];
        }
        const Key key = i % 10 == 0 ? Key(static_cast<std::int64_t>(state >> 40)) : Key(text.substr(0, 255));
        frames.push_back(i % 13 == 0 ? Frame::deletion(key) : Frame::put(key, i));
        expected.insert(Frame(frames.back()));
    }
    writeFile("box.tarnel", encode(frames));
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("box");
    EXPECT_EQ(box.keys(), expected.getKeys());
    EXPECT_EQ(box.keystore().deletedEntries(), expected.deletedEntries());
    for (Frame* frame : expected.frames())
        EXPECT_EQ(*box.get(frame->key), frame->value);

    std::vector<std::pair<Key, Value>> visited;
    box.forEach([&visited](const Key& key, const Value& value) { visited.emplace_back(key, value); });
    std::vector<std::pair<Key, Value>> inKeyOrder;
    for (Frame* frame : expected.frames())
        inKeyOrder.emplace_back(frame->key, frame->value);
    EXPECT_EQ(visited, inKeyOrder);
}

// A compaction renames its file over the box as its last change, so both files together mean that
// the rename did not happen and the box file still holds the data. The leftover is dropped, not
// merged: key "b" does not appear.
TEST_F(BoxEngine, DropsTheCompactionFileBesideABoxFile)
{
    const Bytes box = encode({Frame::put("a", 1)});
    writeFile("box.tarnel", box);
    writeFile("box.tarnelc", encode({Frame::put("b", 2)}));
    auto tarnel = engine();
    EXPECT_EQ(tarnel->openBox("box").keys(), (std::vector<Key>{"a"}));
    EXPECT_FALSE(std::filesystem::exists(path("box.tarnelc")));
    EXPECT_EQ(contents("box.tarnel"), asString(box));
}

// With no box file, the compaction file is the only copy of the data. It becomes the box file with
// its bytes unchanged, and the next put has to append behind them.
TEST_F(BoxEngine, RestoresALoneCompactionFile)
{
    const Bytes compacted = encode({Frame::put("b", 2)});
    writeFile("box.tarnelc", compacted);
    testing::internal::CaptureStderr();
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("box");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Restoring compacted file.\n");
    EXPECT_EQ(box.keys(), (std::vector<Key>{"b"}));
    EXPECT_FALSE(std::filesystem::exists(path("box.tarnelc")));
    EXPECT_EQ(contents("box.tarnel"), asString(compacted));
    box.put("c", 3);
    EXPECT_EQ(framesIn("box.tarnel").size(), 2u);
}

// A compaction needs more than 60 superseded frames. The first 61 puts leave 60, and the file
// grows; the 62nd makes 61, and the file shrinks to the one live frame of 25 bytes.
TEST_F(BoxEngine, SixtySecondPutOfOneKeyCompactsToOneFrame)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("settings");
    for (int i = 1; i <= 61; ++i)
        box.put("volume", i / 100.0);
    EXPECT_EQ(framesIn("settings.tarnel").size(), 61u);
    box.put("volume", 0.62);
    const auto frames = framesIn("settings.tarnel");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].value, Value(0.62));
    EXPECT_EQ(contents("settings.tarnel").size(), 25u);
    EXPECT_EQ(box.keystore().deletedEntries(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path("settings.tarnelc")));

    // Later puts append behind the compacted frame.
    box.put("volume", 0.7);
    EXPECT_EQ(framesIn("settings.tarnel").size(), 2u);
    EXPECT_EQ(engine()->openBox("other").length(), 0u);
}

// The second condition for a compaction: superseded frames must exceed 15 percent of the live
// keys. With 1,000 keys, 150 superseded frames are exactly 15 percent and the file keeps 1,150
// frames; the 151st triggers the rewrite down to 1,000.
TEST_F(BoxEngine, CompactsWhenSupersededFramesPassFifteenPercent)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("tracks");
    std::vector<std::pair<Key, Value>> entries;
    for (int i = 0; i < 1000; ++i)
        entries.emplace_back("fs:1:track " + std::to_string(i), i);
    box.putAll(entries);
    for (int i = 0; i < 150; ++i)
        box.put("fs:1:track " + std::to_string(i), -i);
    EXPECT_EQ(framesIn("tracks.tarnel").size(), 1150u);
    box.put("fs:1:track 150", -150);
    EXPECT_EQ(framesIn("tracks.tarnel").size(), 1000u);

    auto reopened = engine(makeNativeFileSystem());
    // The first engine has to go before the second opens the box, as it holds the lock.
    tarnel.reset();
    BoxImpl& again = reopened->openBox("tracks");
    EXPECT_EQ(again.length(), 1000u);
    EXPECT_EQ(*again.get("fs:1:track 150"), Value(-150));
    EXPECT_EQ(*again.get("fs:1:track 151"), Value(151));
    EXPECT_EQ(again.keystore().deletedEntries(), 0u);
}

// The old file is read through a buffer smaller than some frames, and the new one is
// written in writes of a megabyte, which a frame can cross or exceed.
TEST_F(BoxEngine, CompactionKeepsFramesAcrossBufferBoundaries)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("big");
    const std::string large(70000, 'x');
    const std::string huge(1500000, 'z');
    box.put("large", large);
    for (int i = 0; i < 3000; ++i)
        box.put("k" + std::to_string(i % 300), std::string(100 + i % 50, 'y'));
    box.put("huge", huge);
    for (int i = 0; i < 9000; ++i)
        box.put("m" + std::to_string(i % 900), std::string(100 + i % 50, 'w'));
    box.compact();
    tarnel.reset();
    auto reopened = engine();
    BoxImpl& again = reopened->openBox("big");
    EXPECT_EQ(*again.get("large"), Value(large));
    EXPECT_EQ(*again.get("huge"), Value(huge));
    // The last put of "m899" was i = 8999, so its text has 100 + 49 characters. The 1,202 keys
    // below are 300 "k", 900 "m" and the two big ones.
    EXPECT_EQ(*again.get("m899"), Value(std::string(100 + 8999 % 50, 'w')));
    EXPECT_EQ(again.length(), 1202u);
    EXPECT_EQ(framesIn("big.tarnel").size(), 1202u);
}

#ifdef __linux__
// Whether a descriptor of this process still refers to the file once named `path`.
bool holdsReplacedFile(const std::filesystem::path& path)
{
    // Linux shows the target of a descriptor as its path, followed by this suffix once the name is
    // gone from the folder or belongs to another file.
    const std::string replaced = path.string() + " (deleted)";
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can close between listing and reading; the error then gives an empty path,
        // which matches nothing, instead of an exception.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() == replaced)
            return true;
    }
    return false;
}

// A compaction hands the replaced file's handle on to be closed, a large one on a
// thread of its own: the handle must still go, and the box works on with the new file.
TEST_F(BoxEngine, CompactionClosesTheReplacedFile)
{
    struct Case {
        const char* box;
        std::size_t valueSize;  // 1,000 keys: some 100 KB or some 2 MB of file
    };
    for (const Case& c : {Case{"small", 100}, Case{"large", 2000}}) {
        SCOPED_TRACE(c.box);
        auto tarnel = engine();
        BoxImpl& box = tarnel->openBox(c.box);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 1000; ++i)
                box.put("key " + std::to_string(i), std::string(c.valueSize, static_cast<char>('a' + round)));
        }
        box.compact();
        box.put("after", 1);
        const std::filesystem::path boxFile = path(std::string(c.box) + ".tarnel");
        // The close may happen on another thread after compact() has returned, so the test polls
        // for up to ten seconds instead of checking once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (holdsReplacedFile(boxFile) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(holdsReplacedFile(boxFile));
        tarnel.reset();
        auto reopened = engine();
        BoxImpl& again = reopened->openBox(c.box);
        EXPECT_EQ(again.length(), 1001u);
        EXPECT_EQ(*again.get("key 999"), Value(std::string(c.valueSize, 'b')));
    }
}
#endif

// The count is that of the live keys, 3, and not of the four frames written. After the clear the
// next put starts again from an empty file, and the reopen reads back "d" alone.
TEST_F(BoxEngine, ClearEmptiesTheFileAndReturnsTheKeyCount)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("tracks");
    box.putAll({{"a", 1}, {"b", 2}, {"c", 3}});
    box.put("a", 4);
    EXPECT_EQ(box.clear(), 3u);
    EXPECT_EQ(contents("tracks.tarnel").size(), 0u);
    EXPECT_TRUE(box.keys().empty());
    EXPECT_EQ(box.keystore().deletedEntries(), 0u);
    EXPECT_EQ(box.clear(), 0u);
    box.put("d", 5);
    tarnel.reset();
    EXPECT_EQ(engine()->openBox("tracks").keys(), (std::vector<Key>{"d"}));
}

// Keys are checked before memory or file change, and a batch is refused as a whole, so "fine" is
// not stored either. Both limits are tried from either side: 255 and 256 bytes, 4294967295 and
// 4294967296.
TEST_F(BoxEngine, RefusesUnencodableKeysBeforeAnyChange)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("tracks");
    box.put("kept", 1);
    const std::string before = contents("tracks.tarnel");
    const std::string longKey(256, 'x');
    EXPECT_EQ(messageOf<TarnelError>([&] { box.put(longKey, 1); }),
              "TarnelError: Text keys may take at most 255 bytes in UTF-8, this one takes 256.");
    EXPECT_EQ(messageOf<TarnelError>([&] { box.put(-1, 1); }),
              "TarnelError: Integer keys must be between 0 and 4294967295, got -1.");
    EXPECT_THROW(box.put(std::int64_t{4294967296}, 1), TarnelError);
    // The first byte of a two-byte character without its second one, hence not UTF-8.
    EXPECT_THROW(box.put(std::string("\xC3"), 1), TarnelError);
    EXPECT_THROW(box.putAll({{"fine", 1}, {longKey, 2}}), TarnelError);
    EXPECT_EQ(box.keys(), (std::vector<Key>{"kept"}));
    EXPECT_EQ(contents("tracks.tarnel"), before);
    EXPECT_FALSE(Key(longKey).isEncodable());
    EXPECT_TRUE(Key::isEncodable(std::string(255, 'x')));

    box.put(std::string(255, 'x'), 1);
    box.put(std::int64_t{4294967295}, 2);
    EXPECT_EQ(box.length(), 3u);
}

// The second value is not valid UTF-8 and cannot be encoded. Encoding has to be finished before
// the box changes, or "a" would already be 2 when the failure shows.
TEST_F(BoxEngine, UnwritableValueChangesNothing)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("tracks");
    box.put("a", 1);
    EXPECT_THROW(box.putAll({{"a", 2}, {"b", std::string("\xFF")}}), TarnelError);
    EXPECT_EQ(*box.get("a"), Value(1));
    EXPECT_FALSE(box.containsKey("b"));
    EXPECT_EQ(framesIn("tracks.tarnel").size(), 1u);
}

// Repeats are merged before writing: "b" keeps its first place and gets the value 2, so the file
// receives two frames and no superseded one that would count towards a compaction.
TEST_F(BoxEngine, PutAllTakesTheLastValueOfARepeatedKey)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("tracks");
    box.putAll({{"b", 1}, {"a", 1}, {"b", 2}});
    const auto frames = framesIn("tracks.tarnel");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].key, Key("b"));
    EXPECT_EQ(frames[0].value, Value(2));
    EXPECT_EQ(box.keystore().deletedEntries(), 0u);
}

// Engines given this file system still work on the fixture's folder, but chosen operations can be
// made to fail. The tests open the box first and arm the fault afterwards, so that it hits the
// operation under test and not the open.
class BoxWithFaults : public BoxTest {
protected:
    std::shared_ptr<FaultInjectingFileSystem> faults = std::make_shared<FaultInjectingFileSystem>();
};

TEST_F(BoxWithFaults, FailedWriteRestoresTheOldValueAndCutsItsBytes)
{
    auto tarnel = engine(faults);
    BoxImpl& box = tarnel->openBox("tracks");
    box.putAll({{"a", 1}, {"b", 1}});
    const std::string before = contents("tracks.tarnel");

    // The write breaks off in the middle of the batch's first frame, and the partial bytes must be
    // cut off again. The put of "b" below shows that the next frame goes where the cut left the
    // end of the file.
    faults->failWrite(1, 10);
    EXPECT_THROW(box.putAll({{"a", 2}, {"c", 2}}), std::system_error);
    EXPECT_EQ(*box.get("a"), Value(1));
    EXPECT_FALSE(box.containsKey("c"));
    EXPECT_EQ(contents("tracks.tarnel"), before);

    box.put("b", 3);
    tarnel.reset();
    auto reopened = engine();
    BoxImpl& again = reopened->openBox("tracks");
    EXPECT_EQ(*again.get("a"), Value(1));
    EXPECT_EQ(*again.get("b"), Value(3));
    EXPECT_FALSE(again.containsKey("c"));
}

// An open leaves the values it loads as their bytes until they are read: a failed put
// over one restores it, a compaction that finds its frame damaged since the open writes
// it from memory, and each reads back as stored, also a kind that an adapter reads.
TEST_F(BoxWithFaults, ValuesNotReadSinceTheOpenSurviveAFailedPutAndACompaction)
{
    const Value loop = ValueMap{{"a", 1.5}, {"b", -1.0}, {"enabled", true}};
    const Value when = DateTime{86'400'000'000, false};
    // The engine is a temporary, so the box is closed and its lock released at the end of this
    // statement.
    engine()->openBox("tracks").putAll({{"loop", loop}, {"when", when}});
    auto tarnel = engine(faults);
    BoxImpl& box = tarnel->openBox("tracks");
    faults->failWrite(1, 10);
    EXPECT_THROW(box.put("loop", 2), std::system_error);
    {
        // The block closes the stream, which puts the changed byte into the file before the
        // compaction reads it.
        std::fstream file(path("tracks.tarnel"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(14);  // inside the loop's value
        file.put('\x55');
    }
    for (int i = 1; i <= 61; ++i)  // the failed put counts a superseded frame too
        box.put("volume", i / 100.0);
    // "loop", "when" and one "volume" frame: the compaction has run. It was due at 61 superseded
    // frames, 60 from the 61 puts and one from the failed put.
    EXPECT_EQ(framesIn("tracks.tarnel").size(), 3u);
    tarnel.reset();
    auto reopened = engine();
    BoxImpl& again = reopened->openBox("tracks");
    EXPECT_EQ(*again.get("loop"), loop);
    EXPECT_EQ(*again.get("when"), when);
}

// A put of one key whose write fails leaves the box as it was, whether the key was new,
// put since the open, or loaded by the open and never read: the same keys in the same
// order with the same values, the file unchanged, and the next put of the key works.
TEST_F(BoxWithFaults, FailedPutOfOneKeyLeavesTheBoxAsItWas)
{
    struct Case {
        const char* name;
        Key key;
        bool loaded;  // the entries come from the file instead of puts of this engine
    };
    const Value loop = ValueMap{{"a", 1.5}, {"b", -1.0}, {"enabled", true}};
    const std::vector<std::pair<Key, Value>> entries{{"fs:1:b.mp3", loop}, {"fs:1:d.mp3", 2}, {7, "seven"}};
    for (const Case& c : std::vector<Case>{{"new key between two", "fs:1:c.mp3", false},
                                           {"new key first", 1, false},
                                           {"key put since the open", "fs:1:b.mp3", false},
                                           {"key loaded and not read", "fs:1:b.mp3", true},
                                           {"new key beside loaded ones", "fs:1:c.mp3", true}}) {
        SCOPED_TRACE(c.name);
        // A box file left by the case before would load entries into cases that are meant to start
        // empty.
        std::filesystem::remove(path("tracks.tarnel"));
        if (c.loaded)
            engine()->openBox("tracks").putAll(entries);
        auto faulty = std::make_shared<FaultInjectingFileSystem>();
        auto tarnel = engine(faulty);
        BoxImpl& box = tarnel->openBox("tracks");
        if (!c.loaded)
            box.putAll(entries);
        const std::string before = contents("tracks.tarnel");

        faulty->failWrite(1, 5);
        EXPECT_THROW(box.put(c.key, "failed"), std::system_error);
        EXPECT_EQ(contents("tracks.tarnel"), before);
        EXPECT_EQ(box.keys(), (std::vector<Key>{7, "fs:1:b.mp3", "fs:1:d.mp3"}));
        for (const auto& [key, value] : entries)
            EXPECT_EQ(*box.get(key), value) << key.toString();

        const bool isNew = !box.containsKey(c.key);
        EXPECT_EQ(box.put(c.key, "written"), isNew);
        EXPECT_EQ(*box.get(c.key), Value("written"));
        tarnel.reset();
        EXPECT_EQ(*engine()->openBox("tracks").get(c.key), Value("written"));
    }
}

// With a listener, every put of one key is announced, and a failed one is taken back by
// announcing the value (or the absence) it replaced.
TEST_F(BoxWithFaults, AListenerHearsEveryPutAndTheUndoOfAFailedOne)
{
    auto tarnel = engine(faults);
    BoxImpl& box = tarnel->openBox("tracks");
    std::vector<std::pair<Key, std::optional<Value>>> heard;
    box.keystore().setListener([&heard](const BoxEvent& event) { heard.emplace_back(event.key, event.value); });
    box.put("a", 1);
    box.put("a", 2);
    faults->failWrite(1);
    EXPECT_THROW(box.put("a", 3), std::system_error);
    faults->failWrite(1);
    EXPECT_THROW(box.put("b", 1), std::system_error);
    // A successful put gives one event, a failed one two: the new value and then the old one. For
    // "b", which did not exist, the second event carries no value.
    const std::vector<std::pair<Key, std::optional<Value>>> expected{
        {"a", Value(1)}, {"a", Value(2)}, {"a", Value(3)}, {"a", Value(2)}, {"b", Value(1)}, {"b", std::nullopt}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(box.keys(), (std::vector<Key>{"a"}));
}

TEST_F(BoxWithFaults, FailedPutAllWithARepeatedKeyRestoresTheCommittedValue)
{
    auto tarnel = engine(faults);
    BoxImpl& box = tarnel->openBox("tracks");
    box.put("k", "committed");
    faults->failWrite(1);
    // The value to return to is "committed" and not "first", which was never in the file.
    EXPECT_THROW(box.putAll({{"k", "first"}, {"k", "second"}}), std::system_error);
    EXPECT_EQ(*box.get("k"), Value("committed"));
    box.put("other", 1);
    for (int i = 0; i < 60; ++i)
        box.put("other", i);
    tarnel.reset();
    auto reopened = engine();
    EXPECT_EQ(*reopened->openBox("tracks").get("k"), Value("committed"));
}

// Left behind, a failed batch whose first frame has the length of the next put would
// be read as committed at the next open.
TEST_F(BoxWithFaults, BytesOfAFailedBatchNeverComeBack)
{
    auto tarnel = engine(faults);
    BoxImpl& box = tarnel->openBox("tracks");
    box.put("k", "committed");
    const std::size_t firstFrame = encode({Frame::put("x", "same size!")}).size();
    // The two frames have 26 and 22 bytes, and the limit is 52, so the whole batch can reach the
    // file before the write reports its error. The failing truncate then keeps it from being cut
    // off at once.
    faults->failWrite(1, 2 * firstFrame);
    faults->failNext("truncate");
    EXPECT_THROW(box.putAll({{"x", "same size!"}, {"k", "failed"}}), std::system_error);
    // This frame has 26 bytes as well. Written over the first leftover frame alone, it would end
    // exactly where the leftover frame of "k" begins, and the next open would read "failed" as
    // valid data.
    box.put("y", "same size!");
    tarnel.reset();
    auto reopened = engine();
    EXPECT_EQ(*reopened->openBox("tracks").get("k"), Value("committed"));
    EXPECT_FALSE(reopened->openBox("tracks").containsKey("x"));
}

// The system's error code has to reach the caller, and the file must be back at the 25 bytes of
// the first put, with nothing left of the second.
TEST_F(BoxWithFaults, FullDiskFailsThePutAndKeepsTheBox)
{
    auto tarnel = engine(faults);
    BoxImpl& box = tarnel->openBox("settings");
    box.put("volume", 0.5);
    faults->diskFull(5);
    try {
        box.put("volume", 0.75);
        FAIL();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOSPC);
    }
    EXPECT_EQ(*box.get("volume"), Value(0.5));
    EXPECT_EQ(framesIn("settings.tarnel").size(), 1u);
    EXPECT_EQ(contents("settings.tarnel").size(), 25u);
}

// A compaction that fails at any step leaves the old box file in use; the put that
// triggered it fails although its own frame is in the file, and later puts work.
TEST_F(BoxWithFaults, FailedCompactionKeepsServingFromTheOldFile)
{
    for (const std::string operation : {"create", "write", "sync", "rename"}) {
        SCOPED_TRACE(operation);
        std::filesystem::remove(path("settings.tarnel"));
        auto fileSystem = std::make_shared<FaultInjectingFileSystem>();
        auto tarnel = engine(fileSystem);
        BoxImpl& box = tarnel->openBox("settings");
        for (int i = 1; i <= 61; ++i)
            box.put("volume", i / 100.0);
        // The put writes its own frame first, so the compaction's write is the second one.
        if (operation == "write")
            fileSystem->failWrite(2);
        else
            fileSystem->failNext(operation);
        EXPECT_THROW(box.put("volume", 0.62), std::system_error);
        EXPECT_EQ(*box.get("volume"), Value(0.62));
        EXPECT_FALSE(std::filesystem::exists(path("settings.tarnelc")));
        // 61 frames from before and the one of the failing put. It was appended before the
        // compaction began, so the new value counts although put() threw.
        EXPECT_EQ(framesIn("settings.tarnel").size(), 62u);
        EXPECT_TRUE(box.backend().isCompactionScheduled());

        for (int i = 0; i < 100; ++i)
            box.put("volume", 0.9);
        box.put("balance", 0.1);
        tarnel.reset();
        auto reopened = engine();
        BoxImpl& again = reopened->openBox("settings");
        EXPECT_EQ(*again.get("volume"), Value(0.9));
        EXPECT_EQ(*again.get("balance"), Value(0.1));
    }
}

// The compaction is complete when only the folder's flush fails: the put that
// triggered it has its record in the new file and succeeds, the failure goes to the
// diagnostic output, and later compactions run as before.
TEST_F(BoxWithFaults, FolderSyncFailureAfterACompactionFailsNoPut)
{
    std::vector<Frame> frames;
    for (int i = 1; i <= 61; ++i)
        frames.push_back(Frame::put("volume", i / 100.0));
    writeFile("settings.tarnel", encode(frames));  // 60 superseded frames
    auto tarnel = engine(faults);
    BoxImpl& box = tarnel->openBox("settings");
    faults->failNext("syncdir");
    testing::internal::CaptureStderr();
    // This put makes the 61st superseded frame and so compacts. The rename has already happened
    // when the folder's flush fails, so the new file is in use and the failure is reported instead
    // of thrown.
    box.put("volume", 0.62);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(diagnostics.rfind("Could not flush the folder after compacting ", 0), 0u) << diagnostics;
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
    EXPECT_EQ(framesIn("settings.tarnel").size(), 1u);
    EXPECT_FALSE(box.backend().isCompactionScheduled());
    EXPECT_EQ(box.keystore().deletedEntries(), 0u);

    box.put("balance", 0.1);
    // The count started again at zero: 60 puts supersede 60 frames, which is not yet enough, and
    // the file has 1 + 1 + 60 = 62 frames. The next put is the 61st and compacts.
    for (int i = 1; i <= 60; ++i)
        box.put("volume", i / 100.0);
    EXPECT_EQ(framesIn("settings.tarnel").size(), 62u);
    box.put("volume", 0.7);
    EXPECT_EQ(framesIn("settings.tarnel").size(), 2u) << "the next compaction ran";
    tarnel.reset();
    auto reopened = engine();
    BoxImpl& again = reopened->openBox("settings");
    EXPECT_EQ(*again.get("volume"), Value(0.7));
    EXPECT_EQ(*again.get("balance"), Value(0.1));
}

// The order matters in a crash: the new file is synced before the rename, so that the box name
// does not come to stand for unwritten content, and the folder is synced after it to make the
// rename last. The list is compared whole, so an extra or missing step fails too.
TEST_F(BoxWithFaults, CompactionFlushesTheNewFileBeforeItReplacesTheOldOne)
{
    auto tarnel = engine(faults);
    BoxImpl& box = tarnel->openBox("settings");
    for (int i = 1; i <= 61; ++i)
        box.put("volume", i / 100.0);
    const std::size_t start = faults->log().size();
    box.put("volume", 0.62);
    const std::vector<std::string> steps(faults->log().begin() + static_cast<std::ptrdiff_t>(start),
                                         faults->log().end());
    const std::string folderName = std::filesystem::path(folder()).filename().string();
    EXPECT_EQ(steps, (std::vector<std::string>{"write settings.tarnel", "create settings.tarnelc",
                                               "write settings.tarnelc", "sync settings.tarnelc",
                                               "rename settings.tarnelc", "syncdir " + folderName}));
}

TEST_F(BoxEngine, CompactionOfAShortFileFailsWithUnexpectedEof)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("settings");
    box.put("balance", 0.5);
    for (int i = 1; i <= 61; ++i)
        box.put("volume", i / 100.0);
    // Ten bytes are less than the first frame, so the copy runs out of input. The compaction must
    // then remove its own file and leave the box usable, with its values still in memory. The 60
    // superseded frames so far had not triggered an earlier one.
    std::filesystem::resize_file(path("settings.tarnel"), 10);
    EXPECT_EQ(messageOf<TarnelError>([&] { box.compact(); }), "TarnelError: Could not compact box: Unexpected EOF.");
    EXPECT_FALSE(std::filesystem::exists(path("settings.tarnelc")));
    EXPECT_EQ(*box.get("volume"), Value(0.61));
    box.put("after", 1);
    EXPECT_TRUE(box.containsKey("after"));
}

// The changed byte lies in the first frame, in the value of "balance". The 62nd put of "volume"
// makes 61 superseded frames and starts the compaction, which has to notice that the frame on disk
// is no longer right and write it from memory. After a plain copy, the reopen would stop at that
// frame and lose what follows.
TEST_F(BoxEngine, CompactionRewritesAFrameDamagedSinceItWasWritten)
{
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("settings");
    box.put("balance", 0.5);
    box.put("mode", "loop");
    {
        std::fstream file(path("settings.tarnel"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(14);
        file.put('\x55');
    }
    for (int i = 1; i <= 62; ++i)
        box.put("volume", i / 100.0);
    EXPECT_EQ(framesIn("settings.tarnel").size(), 3u);
    tarnel.reset();
    auto reopened = engine();
    BoxImpl& again = reopened->openBox("settings");
    EXPECT_EQ(*again.get("balance"), Value(0.5));
    EXPECT_EQ(*again.get("mode"), Value("loop"));
    EXPECT_EQ(*again.get("volume"), Value(0.62));
}

// The lock must work between two engines of one process, which POSIX record locks would not do, as
// they belong to the process. The failed attempt must not delete the lock file either, since the
// first engine still holds it.
TEST_F(BoxEngine, ASecondEngineInThisProcessCannotOpenAnOpenBox)
{
    auto first = engine();
    first->openBox("settings");
    auto second = engine();
    EXPECT_THROW(second->openBox("settings"), std::system_error);
    EXPECT_TRUE(std::filesystem::exists(path("settings.lock")));
}

// Whatever an earlier holder left in the lock file is gone once an open succeeds; a
// failed open changes no file, the lock file included.
TEST_F(BoxEngine, ASuccessfulOpenEmptiesTheLockFile)
{
    const Bytes leftover = asBytes("pid 4711\n");
    const Bytes undecodable = frameAround({2, 0, 0, 0, 0});
    const struct {
        const char* name;
        Bytes box;
        bool opens;
    } cases[] = {
        {"empty box", {}, true},
        {"a frame", encode({Frame::put("volume", 0.5)}), true},
        {"a cut tail", concat({encode({Frame::put("volume", 0.5)}), Bytes{7, 0}}), true},
        {"an undecodable frame", undecodable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("settings.tarnel", c.box);
        writeFile("settings.lock", leftover);
        // Captured just to keep the repair message of the cut tail out of the test's output.
        testing::internal::CaptureStderr();
        auto tarnel = engine();
        try {
            tarnel->openBox("settings");
        } catch (const TarnelError&) {
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(tarnel->isBoxOpen("settings"), c.opens);
        EXPECT_EQ(contents("settings.lock"), c.opens ? "" : asString(leftover));
    }
}

// The first engine stays alive, so it is close() alone that releases the lock and deletes its
// file. The second open creates the file again.
TEST_F(BoxEngine, CloseDeletesTheLockFileAndLetsOthersIn)
{
    auto first = engine();
    first->openBox("settings").put("volume", 0.5);
    first->box("settings").close();
    EXPECT_FALSE(std::filesystem::exists(path("settings.lock")));
    auto second = engine();
    EXPECT_EQ(*second->openBox("settings").get("volume"), Value(0.5));
    EXPECT_TRUE(std::filesystem::exists(path("settings.lock")));
}

}  // namespace
}  // namespace tarnel::test
