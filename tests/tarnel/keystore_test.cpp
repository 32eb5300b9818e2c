/*
 * Tests what a box keeps in memory: the key order, the skip list behind the keystore, pending
 * batches and their undoing, the compaction rule, the task guard and the text form of frames. The
 * large random runs repeat each change on a std::map and compare the two. In the transaction
 * tests, beginTransaction applies a batch at once and queues it, and each commit or cancel then
 * settles the oldest batch still queued. Deletion frames go through insert like puts and take the
 * key out.
 */
#include "backend/vm/read_write_sync.h"
#include "box/default_compaction_strategy.h"
#include "box/keystore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace tarnel::test {
namespace {

std::vector<Key> keysOf(const Keystore& keystore) { return keystore.getKeys(); }

// Gives a braced list of frames a definite type, so that it reaches beginTransaction as one
// vector.
std::vector<Frame> batch(std::vector<Frame> frames) { return frames; }

TEST(KeyOrder, IntegersFirstThenTextsByCodeUnits)
{
    Keystore keystore;
    for (const Key& key : {Key(3), Key("b"), Key(1), Key("a")})
        keystore.insert(Frame::put(key, 0));
    EXPECT_EQ(keysOf(keystore), (std::vector<Key>{1, 3, "a", "b"}));
}

TEST(KeyOrder, TextsCompareAsUtf16CodeUnits)
{
    struct Case {
        const char* lower;
        const char* higher;
    };
    // U+1F600 is the surrogate pair D83D DE00 in UTF-16, so it sorts before U+E000 although its
    // code point is higher. Comparing the UTF-8 bytes would give the opposite, since F0 is above
    // EE.
    const std::vector<Case> cases{
        {"Z", "a"},
        {"file:2:song.mp3:10:20", "fs:1:song.mp3"},
        {"song", "song.mp3"},
        {"", "a"},
        {"a", "a\xC3\xA9"},                          // U+00E9 after a prefix
        {"\xED\x9F\xBF", "\xF0\x9F\x98\x80"},        // U+D7FF before U+1F600 (a surrogate pair)
        {"\xF0\x9F\x98\x80", "\xEE\x80\x80"},        // U+1F600 before U+E000, unlike code-point order
        {"\xF0\x9F\x98\x80", "\xEF\xBF\xBD"},        // ... and before U+FFFD
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"},    // pairs among themselves by code point
        {"prefix-1234567\xF0\x9F\x98\x80", "prefix-1234567\xEF\xBF\xBD"},  // beyond the node prefix
    };
    for (const auto& c : cases) {
        EXPECT_LT(compareKeys(Key(c.lower), Key(c.higher)), 0) << c.lower << " < " << c.higher;
        EXPECT_GT(compareKeys(Key(c.higher), Key(c.lower)), 0) << c.higher << " > " << c.lower;

        Keystore keystore;
        // The higher key goes in first, so the expected order cannot come from the order of
        // insertion.
        keystore.insert(Frame::put(c.higher, 0));
        keystore.insert(Frame::put(c.lower, 0));
        EXPECT_EQ(keysOf(keystore), (std::vector<Key>{c.lower, c.higher}));
    }
}

TEST(SkipList, StaysOrderedThroughRandomInsertsAndRemovals)
{
    Keystore keystore;
    std::map<std::int64_t, std::int64_t> model;
    std::uint64_t state = 12345;
    for (int step = 0; step < 20000; ++step) {
        // A fixed start and defined unsigned wrap-around give the same steps in every run.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Taken from the high bits, as the low bits of such a generator repeat after short cycles.
        // 20,000 steps over 2,000 keys hit a key about ten times, so keys are replaced, removed
        // and added again. Removing an absent key must change nothing, just as in the map.
        const auto key = static_cast<std::int64_t>((state >> 33) % 2000);
        if ((state >> 20) % 3 == 0) {
            keystore.insert(Frame::deletion(key));
            model.erase(key);
        } else {
            keystore.insert(Frame::put(key, step));
            model[key] = step;
        }
    }
    // Must stop the test on a mismatch: the loop below advances the map's iterator once per frame
    // and would run past its end.
    ASSERT_EQ(keystore.length(), model.size());
    auto expected = model.begin();
    for (Frame* frame : keystore.frames()) {
        EXPECT_EQ(frame->key, Key(expected->first));
        EXPECT_EQ(frame->value, Value(expected->second));
        ++expected;
    }
    // Compaction gathers the frames in no order: every present frame, once.
    std::vector<Frame*> inKeyOrder = keystore.frames();
    // Starts with a leftover entry, which framesInAnyOrder must drop; if it only appended, the
    // comparison below would fail.
    std::vector<Frame*> inAnyOrder{nullptr};
    keystore.framesInAnyOrder(inAnyOrder);
    // Sorts by address, not by key: with both lists in the same arbitrary order, a missing or
    // doubled frame shows up as a difference.
    std::sort(inKeyOrder.begin(), inKeyOrder.end());
    std::sort(inAnyOrder.begin(), inAnyOrder.end());
    EXPECT_EQ(inAnyOrder, inKeyOrder);
}

TEST(SkipList, HeightFollowsInsertsAndEmptiesOnClear)
{
    IndexableSkipList<Frame, FrameOrder> index;
    EXPECT_EQ(index.height(), 1);
    for (int i = 0; i < 4096; ++i) {
        // A single insert may raise the list by one level at most, however tall the new node is.
        const int before = index.height();
        index.insert(Frame::put(i, i));
        EXPECT_LE(index.height(), before + 1);
    }
    // 4,096 entries must lift the list above 4 levels, but not above 12, the height the large list
    // below reaches exactly.
    EXPECT_GT(index.height(), 4);
    EXPECT_LE(index.height(), 12);
    for (int i = 0; i < 4096; ++i)
        EXPECT_TRUE(index.remove(Key(i)));
    EXPECT_EQ(index.length(), 0u);
    EXPECT_FALSE(index.remove(Key(0)));

    // The list is empty again after the removals, so one entry is added to give clear something to
    // drop.
    index.insert(Frame::put(1, 1));
    index.clear();
    EXPECT_EQ(index.length(), 0u);
    EXPECT_EQ(index.height(), 1);
    EXPECT_EQ(index.get(Key(1)), nullptr);
}

// Searches start among the nodes of the top level, which the list keeps aside: a large
// list (all 12 levels, a long top level), refilled in one pass, then changed at random
// and emptied again, must find exactly the keys a plain map holds at every step.
TEST(SkipList, FindsEveryKeyOfALargeListThroughRefillInsertsAndRemovals)
{
    IndexableSkipList<Frame, FrameOrder> index;
    std::map<std::string, std::int64_t> model;  // ASCII keys: byte order is the list's order
    // The seed is fixed and the keys are drawn with a plain remainder, so every run uses the same
    // keys. Only the shuffle further down may order them differently from one standard library to
    // another.
    std::mt19937_64 random(20261216);
    // Short keys live inside their strings, long ones on the heap, and a value's key
    // moves; both kinds share their first bytes, so their texts are compared.
    const auto trackKey = [&random] {
        const std::string n = std::to_string(random() % 60000);
        // The last digit picks the form, so a number always gives the same key and can come up
        // again to be replaced or removed.
        return n.back() % 2 == 0 ? "track-" + n : "fs:1:Track " + n + ".mp3";
    };
    const auto agrees = [&](const std::string& key) {
        // Absence is checked as strictly as presence: a key the map does not hold must not be
        // found either.
        const Frame* found = index.get(Key(key));
        const auto expected = model.find(key);
        return expected == model.end() ? found == nullptr
                                       : found != nullptr && found->value == Value(expected->second);
    };
    const auto ordered = [&] {
        std::vector<std::string> keys;
        index.forEach([&keys](const Frame& frame) { keys.emplace_back(frame.key.asText()); });
        return index.length() == model.size() &&
               std::equal(keys.begin(), keys.end(), model.begin(), model.end(),
                          [](const std::string& key, const auto& entry) { return key == entry.first; });
    };

    // emplace keeps the first value of a repeated key, so the map can end up smaller than 30,000.
    // The appender is therefore given model.size().
    for (int i = 0; i < 30000; ++i)
        model.emplace(trackKey(), i);
    {
        // The map hands over its keys in ascending order without duplicates, and the appender adds
        // them in that order. The inner block ends the appender before the index is read.
        IndexableSkipList<Frame, FrameOrder>::Appender appender(index, model.size());
        for (const auto& [text, value] : model) {
            const Key key(text);
            const std::uint64_t prefix = FrameOrder::prefix(key);
            // The callback gets the text as the index has stored it and builds the frame's key on
            // that, so the key does not depend on the local one, which ends with this pass of the
            // loop.
            appender.append(prefix, text, index.hashOf(prefix, text), [&](std::string_view stored) {
                return Frame::put(FrameOrder::storedKey(key, stored), value);
            });
        }
    }
    ASSERT_TRUE(ordered());

    int tallest = index.height();
    for (std::int64_t step = 0; step < 60000; ++step) {
        const std::string key = trackKey();
        if (random() % 3 == 0) {
            // remove must report whether the key was there, and the map's erase count says the
            // same.
            EXPECT_EQ(index.remove(Key(key)).has_value(), model.erase(key) == 1) << key;
        } else {
            index.insert(Frame::put(key, step));
            model[key] = step;
        }
        // Checked right after each change, so a failure names the step that broke the list and not
        // a later one.
        ASSERT_TRUE(agrees(key)) << "step " << step << ", " << key;
        tallest = std::max(tallest, index.height());
    }
    // Shows that the run really reached the full height; with a lower list the top-level search
    // would be tested less than intended.
    EXPECT_EQ(tallest, 12);
    ASSERT_TRUE(ordered());
    for (const auto& [key, value] : model)
        ASSERT_TRUE(agrees(key)) << key;

    std::vector<std::string> keys;
    for (const auto& entry : model)
        keys.push_back(entry.first);
    // Removal in key order would take nodes only from the front. Shuffling takes them from all
    // over the list.
    std::shuffle(keys.begin(), keys.end(), random);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(index.remove(Key(keys[i]))) << keys[i];
        model.erase(keys[i]);
        ASSERT_EQ(index.get(Key(keys[i])), nullptr) << keys[i];
        // Removed or not yet, any other key must still agree, while the height falls.
        ASSERT_TRUE(agrees(keys[i * 7919 % keys.size()])) << "after removal " << i;
    }
    EXPECT_EQ(index.length(), 0u);
}

// Keys in the index read their text from their node; a frame that leaves the index
// (replaced by a put, removed, or loaded and then replaced) must keep its key readable
// after the index and its nodes are gone.
TEST(SkipList, FramesThatLeaveTheIndexKeepTheirKeys)
{
    // At 41 characters the text is too long for the usual inline buffer of a string, so a key
    // still pointing at its node would be left with freed memory.
    const std::string text = "fs:1:A title long enough for the heap.mp3";
    enum class Leaves { replaced, removed };
    struct Case {
        const char* name;
        bool loaded;
        Leaves leaves;
    };
    const Case cases[] = {
        {"loaded, replaced", true, Leaves::replaced},
        {"loaded, removed", true, Leaves::removed},
        {"added, replaced", false, Leaves::replaced},
        {"added, removed", false, Leaves::removed},
    };
    for (const Case& c : cases) {
        IndexableSkipList<Frame, FrameOrder> index;
        const Key key(text);
        if (c.loaded) {
            IndexableSkipList<Frame, FrameOrder>::Appender appender(index, 1);
            const std::uint64_t prefix = FrameOrder::prefix(key);
            appender.append(prefix, text, index.hashOf(prefix, text), [&](std::string_view stored) {
                return Frame::put(FrameOrder::storedKey(key, stored), 1);
            });
        } else {
            // findOrAdd passes the stored text to its callback as the appender does, so here too
            // the frame's key reads from the node.
            index.findOrAdd(key, [&](std::string_view stored) { return Frame::put(FrameOrder::storedKey(key, stored), 1); });
        }
        // Both calls hand back the frame that left: insert the one it displaced, remove the one it
        // took out.
        std::optional<Frame> left =
            c.leaves == Leaves::replaced ? index.insert(Frame::put(text, 2)) : index.remove(key);
        ASSERT_TRUE(left.has_value()) << c.name;
        // Frees the nodes before the key is read, which is the point of the test: the frame must
        // have taken its text along by now.
        index.clear();
        EXPECT_EQ(left->key.asText(), text) << c.name;
        // A copy must hold the text as well, not just the key that was moved out.
        const Key copy = left->key;
        EXPECT_EQ(copy, key) << c.name;
    }
}

TEST(Keystore, CountsEveryDisplacedFrame)
{
    Keystore keystore;
    // A frame counts once it is pushed out. The first put displaces nothing, the second displaces
    // value 1, the deletion displaces value 2, and the second deletion finds nothing, so the count
    // goes 0, 1, 2, 2.
    keystore.insert(Frame::put("a", 1));
    EXPECT_EQ(keystore.deletedEntries(), 0u);
    keystore.insert(Frame::put("a", 2));
    EXPECT_EQ(keystore.deletedEntries(), 1u);
    keystore.insert(Frame::deletion("a"));
    EXPECT_EQ(keystore.deletedEntries(), 2u);
    keystore.insert(Frame::deletion("a"));
    EXPECT_EQ(keystore.deletedEntries(), 2u);
}

TEST(Keystore, ClearReportsTheRemovedKeys)
{
    Keystore keystore;
    std::vector<BoxEvent> events;
    keystore.setListener([&events](const BoxEvent& event) { events.push_back(event); });
    EXPECT_EQ(keystore.clear(), 0u);
    EXPECT_TRUE(events.empty());

    keystore.insert(Frame::put("b", 1));
    keystore.insert(Frame::put("a", 1));
    keystore.insert(Frame::put("a", 2));
    // Forgets whatever the puts reported, so that only events from clear are counted.
    events.clear();
    // Three puts but two keys: clear returns the number of keys. It also resets the deleted count,
    // which the replaced value of a had raised to 1.
    EXPECT_EQ(keystore.clear(), 2u);
    EXPECT_EQ(keystore.deletedEntries(), 0u);
    ASSERT_EQ(events.size(), 2u);
    // Events come in key order, a before b although b was put first, and without a value, as for a
    // deletion.
    EXPECT_EQ(events[0].key, Key("a"));
    EXPECT_FALSE(events[0].value);
    EXPECT_EQ(events[1].key, Key("b"));
}

TEST(KeyTransactions, ABatchThatChangesNothingQueuesNothing)
{
    Keystore keystore;
    // False tells the caller that nothing was queued, so there is no batch to commit or cancel
    // later.
    EXPECT_FALSE(keystore.beginTransaction(batch({Frame::deletion("absent"), Frame::deletion(4)})));
    EXPECT_EQ(keystore.pendingTransactions(), 0u);
}

// The cancel rules, as a table: the state before, the pending batches (oldest first),
// which of them fail (in order), and the value each key must have in the end.
struct CancelCase {
    const char* name;
    std::vector<std::pair<Key, Value>> before;
    std::vector<std::vector<Frame>> batches;
    // Needs one entry per batch, or the check for leftover batches fails.
    std::vector<bool> fails;
    std::vector<std::pair<Key, std::optional<Value>>> expected;
};

class CancelTable : public testing::TestWithParam<CancelCase> {};

TEST_P(CancelTable, UndoesFailedWritesOnly)
{
    const CancelCase& c = GetParam();
    Keystore keystore;
    for (const auto& [key, value] : c.before)
        keystore.insert(Frame::put(key, value));
    // All batches are begun before the first is settled, as when writes pile up. The copy is
    // needed because the test parameter is const.
    for (const auto& frames : c.batches)
        ASSERT_TRUE(keystore.beginTransaction(std::vector<Frame>(frames)));
    for (bool fails : c.fails) {
        if (fails)
            keystore.cancelTransaction();
        else
            keystore.commitTransaction();
    }
    EXPECT_EQ(keystore.pendingTransactions(), 0u);
    for (const auto& [key, value] : c.expected) {
        const Frame* frame = keystore.get(key);
        // No expected value means the key must be absent, which differs from holding null.
        if (!value) {
            EXPECT_EQ(frame, nullptr) << key.toString();
        } else {
            ASSERT_NE(frame, nullptr) << key.toString();
            EXPECT_EQ(frame->value, *value) << key.toString();
        }
    }
}

// In FirstOfTwoPutsFails, O is covered by P and then Q; cancelling P leaves Q in place, since Q is
// newer and still pending. In BothPutsFail, cancelling Q then brings back O and not P, because P
// was undone before. In SecondPutFails P is committed first, so cancelling Q returns to P. The
// last argument turns each case's name into a test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keystore, CancelTable,
    testing::Values(
        CancelCase{"PutOverOldFails", {{"k", "O"}}, {{Frame::put("k", "P")}}, {true}, {{"k", Value("O")}}},
        CancelCase{"NewKeyFails", {}, {{Frame::put("k", "P")}}, {true}, {{"k", std::nullopt}}},
        CancelCase{"FirstOfTwoPutsFails",
                   {{"k", "O"}},
                   {{Frame::put("k", "P")}, {Frame::put("k", "Q")}},
                   {true, false},
                   {{"k", Value("Q")}}},
        CancelCase{"BothPutsFail",
                   {{"k", "O"}},
                   {{Frame::put("k", "P")}, {Frame::put("k", "Q")}},
                   {true, true},
                   {{"k", Value("O")}}},
        CancelCase{"SecondPutFails",
                   {{"k", "O"}},
                   {{Frame::put("k", "P")}, {Frame::put("k", "Q")}},
                   {false, true},
                   {{"k", Value("P")}}},
        CancelCase{"NewKeyFailsWhileANewerPutIsPending",
                   {},
                   {{Frame::put("k", "P")}, {Frame::put("k", "Q")}},
                   {true, false},
                   {{"k", Value("Q")}}},
        CancelCase{"NewKeyFailsThenTheNewerPutFailsToo",
                   {},
                   {{Frame::put("k", "P")}, {Frame::put("k", "Q")}},
                   {true, true},
                   {{"k", std::nullopt}}},
        CancelCase{"DeletionFails",
                   {{"k", "O"}},
                   {{Frame::deletion("k")}},
                   {true},
                   {{"k", Value("O")}}},
        CancelCase{"DeletionFailsWhileANewerPutIsPending",
                   {{"k", "O"}},
                   {{Frame::deletion("k")}, {Frame::put("k", "Q")}},
                   {true, true},
                   {{"k", Value("O")}}},
        CancelCase{"OnlyTheFailedBatchsKeysChange",
                   {{"a", 1}},
                   {{Frame::put("a", 2), Frame::put("b", 2)}, {Frame::put("c", 3)}},
                   {true, false},
                   {{"a", Value(1)}, {"b", std::nullopt}, {"c", Value(3)}}}),
    [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

TEST(KeyTransactions, ASecondPendingPutTakesOverTheOldFrame)
{
    Keystore keystore;
    keystore.insert(Frame::put("k", "O"));
    keystore.beginTransaction(batch({Frame::put("k", "P")}));
    keystore.beginTransaction(batch({Frame::put("k", "Q")}));
    // Attached only now, so that the events of the puts above are left out.
    std::vector<BoxEvent> events;
    keystore.setListener([&events](const BoxEvent& event) { events.push_back(event); });
    // Cancels P, the older batch. Q is what readers see before and after, so no event is sent.
    keystore.cancelTransaction();
    EXPECT_EQ(keystore.get("k")->value, Value("Q"));
    EXPECT_TRUE(events.empty());
    // Cancels Q. O comes back, and since that changes what readers see, one event reports it.
    keystore.cancelTransaction();
    EXPECT_EQ(keystore.get("k")->value, Value("O"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, Value("O"));
}

TEST(KeyTransactions, CancelDoesNotRollTheDeletedCountBack)
{
    Keystore keystore;
    keystore.insert(Frame::put("k", 1));
    keystore.beginTransaction(batch({Frame::put("k", 2)}));
    keystore.cancelTransaction();
    // The put displaced value 1 and raised the count. Cancelling restores the value but leaves the
    // count, so a compaction may come due slightly earlier.
    EXPECT_EQ(keystore.deletedEntries(), 1u);
}

TEST(CompactionStrategy, NeedsMoreThanSixtyAndMoreThanFifteenPercent)
{
    struct Case {
        std::size_t entries;
        std::size_t deleted;
        bool compact;
    };
    // Both limits are strict. 60 deleted entries are never enough, and of 1,000 entries 150 are
    // exactly 15 percent while 151 are more. The share is taken of the present entries, and with
    // none of them 61 deleted ones still call for compaction.
    for (const Case& c : std::vector<Case>{{1, 60, false},
                                           {1, 61, true},
                                           {0, 61, true},
                                           {0, 60, false},
                                           {1000, 150, false},
                                           {1000, 151, true},
                                           {100, 61, true}})
        EXPECT_EQ(defaultCompactionStrategy(c.entries, c.deleted), c.compact) << c.entries << "/" << c.deleted;
}

}  // namespace
}  // namespace tarnel::test

namespace tarnel::test {
namespace {

TEST(ReadWriteSync, RunsTasksInCallOrderAndGoesOnAfterAFailure)
{
    ReadWriteSync sync;
    std::vector<std::string> order;
    sync.syncWrite([&] { order.push_back("write 1"); });
    // The exception must reach the caller and also free the guard; if it stayed taken, the next
    // task would be refused as nested.
    EXPECT_THROW(sync.syncWrite([&]() -> void {
        order.push_back("write 2");
        throw std::runtime_error("disk full");
    }),
                 std::runtime_error);
    // The result of the task is handed back to the caller.
    EXPECT_EQ(sync.syncReadWrite([&] {
        order.push_back("compact");
        return 7;
    }),
              7);
    sync.syncWrite([&] { order.push_back("write 3"); });
    EXPECT_EQ(order, (std::vector<std::string>{"write 1", "write 2", "compact", "write 3"}));
}

TEST(ReadWriteSync, RefusesATaskStartedInsideAnother)
{
    ReadWriteSync sync;
    bool innerRan = false;
    // The inner call is refused with a logic_error before its task runs, instead of waiting for
    // the outer one, which could never finish. The error leaves through the outer task.
    EXPECT_THROW(sync.syncReadWrite([&] { sync.syncWrite([&] { innerRan = true; }); }), std::logic_error);
    EXPECT_FALSE(innerRan);
    // The refusal must not leave the guard taken: a task started on its own runs again.
    sync.syncWrite([&] { innerRan = true; });
    EXPECT_TRUE(innerRan);
}

TEST(Frame, TextFormNamesKeyValueLengthAndOffset)
{
    Frame frame = Frame::put("volume", 0.5);
    frame.length = 25;
    frame.offset = 0;
    EXPECT_EQ(frame.toString(), "Frame(key: volume, value: 0.5, length: 25, offset: 0)");
    // The text of a deletion leaves out the value and the offset.
    Frame deletion = Frame::deletion(2);
    deletion.length = 13;
    EXPECT_EQ(deletion.toString(), "Frame.deleted(key: 2, length: 13)");
    // A frame that has not been written shows its defaults, length 0 and offset -1. Whole doubles
    // keep their decimal, so 1.0 is not mistaken for an integer.
    EXPECT_EQ(Frame::put(1, ValueMap{{"a", 1.0}, {"enabled", true}}).toString(),
              "Frame(key: 1, value: {a: 1.0, enabled: true}, length: 0, offset: -1)");
}

}  // namespace
}  // namespace tarnel::test
