/*
 * Checks the loop record and its way from and to a FieldMap. No map at all gives the one shared
 * default, while a map, even an empty one, gives a new record in which missing or null entries
 * take the default values. For a and b an integer or a double will do and another kind throws,
 * whereas an enabled entry that is not a boolean just reads as false.
 */
#include "models/track_loop.h"
#include "models/type_error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanta {
namespace {

TEST(TrackLoop, NoMapGivesTheSharedDefault)
{
    const TrackLoopPtr loop = TrackLoop::fromMap(std::nullopt);
    // Compares the pointers, not the fields: both calls must hand out the same object.
    EXPECT_EQ(loop, TrackLoop::defaultLoop());
    EXPECT_EQ(loop->a, 0.0);
    EXPECT_EQ(loop->b, -1.0);
    EXPECT_FALSE(loop->enabled);
}

struct FromMapCase {
    // Becomes part of the generated test's name, so it must be unique within the suite and free of
    // spaces and punctuation.
    const char* name;
    FieldMap map;
    double a;
    double b;
    bool enabled;
};

class TrackLoopFromMap : public testing::TestWithParam<FromMapCase> {};

TEST_P(TrackLoopFromMap, ReadsEntriesWithDefaults)
{
    const FromMapCase& c = GetParam();
    const TrackLoopPtr loop = TrackLoop::fromMap(c.map);
    EXPECT_NE(loop, TrackLoop::defaultLoop()) << "a map read always makes a new record";
    EXPECT_EQ(loop->a, c.a);
    EXPECT_EQ(loop->b, c.b);
    EXPECT_EQ(loop->enabled, c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackLoopFromMap,
    testing::Values(
        FromMapCase{"empty", {}, 0.0, -1.0, false},
        FromMapCase{"integers", {{"a", 12}, {"b", 30}}, 12.0, 30.0, false},
        FromMapCase{"doubles", {{"a", 1.5}, {"b", 2.25}, {"enabled", true}}, 1.5, 2.25, true},
        FromMapCase{"nulls", {{"a", nullptr}, {"b", nullptr}, {"enabled", nullptr}}, 0.0, -1.0, false},
        FromMapCase{"enabledText", {{"enabled", "true"}}, 0.0, -1.0, false},
        FromMapCase{"enabledNumber", {{"enabled", 1}}, 0.0, -1.0, false},
        FromMapCase{"otherEntriesIgnored", {{"x", "y"}, {"b", 4}, {"a", 3}}, 3.0, 4.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrackLoop, ANonNumberIsATypeError)
{
    // The text "12" is not parsed into a number and true is not taken as 1.
    const std::vector<FieldMap> bad{{{"a", "12"}}, {{"b", true}}, {{"a", FieldList{}}}};
    for (const FieldMap& map : bad)
        EXPECT_THROW(TrackLoop::fromMap(map), TypeError);
}

TEST(TrackLoop, TypeErrorNamesBothTypes)
{
    try {
        TrackLoop::fromMap(FieldMap{{"a", "x"}});
        // Without this the test would pass when nothing is thrown. FAIL() records the failure and
        // returns; it does not throw, so the handler below does not swallow it.
        FAIL() << "expected a type error";
    } catch (const TypeError& error) {
        EXPECT_EQ(error.message(), "type 'String' is not a subtype of type 'num?' in type cast");
    }
}

TEST(TrackLoop, MapFormKeepsOrderAndRoundTrips)
{
    const TrackLoopPtr loop = TrackLoop::make(83.4, -1.0, true);
    const FieldMap map = loop->toMap();
    // Stops here on a wrong size, since the lines below index the entries by position.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].first, "a");
    EXPECT_EQ(map[1].first, "b");
    EXPECT_EQ(map[2].first, "enabled");
    EXPECT_TRUE(map[0].second.is<double>());
    // -1.0 is a whole number but must stay a double in the map and not become an integer.
    EXPECT_TRUE(map[1].second.is<double>());
    EXPECT_TRUE(map[2].second.is<bool>());

    const TrackLoopPtr back = TrackLoop::fromMap(map);
    EXPECT_EQ(back->a, 83.4);
    EXPECT_EQ(back->b, -1.0);
    EXPECT_TRUE(back->enabled);
}

TEST(TrackLoop, DefaultMapForm)
{
    const FieldMap expected{{"a", 0.0}, {"b", -1.0}, {"enabled", false}};
    EXPECT_EQ(TrackLoop::defaultLoop()->toMap(), expected);
}

TEST(TrackLoop, CopyWithReplacesOnlyGivenFieldsAndMakesANewRecord)
{
    const TrackLoopPtr loop = TrackLoop::make(1.0, 2.0, false);
    const TrackLoopPtr same = loop->copyWith();
    // Even a copy without changes is a separate object, so pointer equality cannot be used to tell
    // whether two loops have the same values.
    EXPECT_NE(same, loop);
    EXPECT_EQ(same->a, 1.0);
    EXPECT_EQ(same->b, 2.0);
    EXPECT_FALSE(same->enabled);

    // nullopt leaves a field as it was, so the first value stays 1.0 while the other two are
    // replaced.
    const TrackLoopPtr changed = loop->copyWith(std::nullopt, 5.0, true);
    EXPECT_EQ(changed->a, 1.0);
    EXPECT_EQ(changed->b, 5.0);
    EXPECT_TRUE(changed->enabled);
}

}  // namespace
}  // namespace orvanta
