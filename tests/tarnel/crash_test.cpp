#include "box_test_fixture.h"
#include "fault_injecting_file_system.h"

#include <gtest/gtest.h>

#include <map>

namespace tarnel::test {
namespace {

// A crash at any write, flush, rename or deletion while a box is being written and
// compacted; the next open must hold every record whose put had returned.
class Crash : public BoxTest {
protected:
    static constexpr int kPuts = 140;

    static Key keyOf(int put) { return "fs:1:track " + std::to_string(put % 3); }
    static Value valueOf(int put) { return ValueMap{{"a", put / 10.0}, {"b", -1.0}, {"enabled", put % 2 == 0}}; }

    // Runs the puts until the simulated crash; returns the committed state and the
    // put that was under way.
    std::pair<std::map<std::string, Value>, int> runUntilCrash(const std::shared_ptr<FaultInjectingFileSystem>& faults)
    {
        std::map<std::string, Value> committed;
        auto tarnel = engine(faults);
        int put = 0;
        try {
            BoxImpl& box = tarnel->openBox("tracks");
            for (; put < kPuts; ++put) {
                box.put(keyOf(put), valueOf(put));
                committed[std::string(keyOf(put).asText())] = valueOf(put);
            }
        } catch (const SimulatedCrash&) {
            return {committed, put};
        }
        return {committed, -1};
    }
};

TEST_F(Crash, AtEveryMutationLosesNoCommittedRecord)
{
    auto counting = std::make_shared<FaultInjectingFileSystem>();
    const auto [all, none] = runUntilCrash(counting);
    ASSERT_EQ(none, -1);
    const int mutations = counting->mutations();
    ASSERT_GT(mutations, kPuts + 8);  // puts plus two compactions

    for (int crashAt = 1; crashAt <= mutations; ++crashAt) {
        SCOPED_TRACE("crash at mutation " + std::to_string(crashAt) + ": " + counting->log()[crashAt - 1]);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        auto faults = std::make_shared<FaultInjectingFileSystem>();
        faults->crashAtMutation(crashAt);
        const auto [committed, inFlight] = runUntilCrash(faults);
        ASSERT_NE(inFlight, -1);

        testing::internal::CaptureStderr();
        auto tarnel = engine();
        BoxImpl& box = tarnel->openBox("tracks");
        testing::internal::GetCapturedStderr();
        for (const auto& [key, value] : committed) {
            const Value* stored = box.get(key);
            ASSERT_NE(stored, nullptr) << key;
            const bool isInFlight = keyOf(inFlight) == Key(key) && *stored == valueOf(inFlight);
            EXPECT_TRUE(*stored == value || isInFlight) << key << " holds " << stored->toString();
        }
        EXPECT_LE(box.length(), committed.size() + 1);
        // A crash cuts at most the last write: nothing behind it was worth keeping.
        EXPECT_FALSE(std::filesystem::exists(path("tracks.tarnel.damaged")));
    }
}

}  // namespace
}  // namespace tarnel::test
