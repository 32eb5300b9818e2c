#include "box_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarnel::test {
namespace {

using ValueRoundTrip = BoxTest;

// Every value kind, written by the box and read back from the file by a new engine.
TEST_F(ValueRoundTrip, EveryKindComesBackExactly)
{
    const std::vector<std::pair<Key, Value>> values{
        {0, nullptr},
        {1, 42},
        {2, -7},
        {3, 0.1},
        {4, -0.0},
        {5, std::numeric_limits<double>::infinity()},
        {6, true},
        {7, false},
        {8, "Grüße 🎸"},
        {9, ""},
        {10, Value::Bytes{0, 255, 7}},
        {11, Value::IntList{1, -2, 3}},
        {12, Value::DoubleList{0.5, -1.0}},
        {13, Value::BoolList{true, false, true}},
        {14, Value::TextList{}},
        {15, Value::TextList{"a", "ü"}},
        {16, ValueList{}},
        {17, ValueList{"a", nullptr, 1, 2.5, ValueList{true}}},
        {18, ValueMap{{"mode", "folder"}, {"folderPath", nullptr}, {"filePaths", Value::TextList{"x.mp3"}}}},
        {19, ValueMap{{1, "int key"}, {2.5, ValueMap{}}, {nullptr, false}}},
        {20, TarnelList{"tracks", {1, "fs:1:a.mp3"}}},
        {21, TarnelList{"caf\xC3\xA9", {}}},
        {22, DateTime{1'700'000'000'123'000, true}},
        {23, DateTime{-86'400'000'000, false}},
        {24, DateTimeWithoutZone{1'700'000'000'123'000}},
        {25, BigInt{"-123456789012345678901234567890"}},
        {26, Value::Bytes{}},  // no buffer behind it: nothing may be copied from its null data()
        {"text key", "value"},
        {std::string(255, 'k'), 1},
        {std::int64_t{4294967295}, "largest integer key"},
    };
    {
        auto tarnel = engine();
        BoxImpl& box = tarnel->openBox("values");
        for (const auto& [key, value] : values)
            box.put(key, value);
        box.putAll({{100, ValueList{}}, {101, ValueMap{{"nested", ValueList{ValueMap{{"x", 1}}}}}}});
    }
    auto tarnel = engine();
    BoxImpl& box = tarnel->openBox("values");
    for (const auto& [key, value] : values) {
        const Value* stored = box.get(key);
        ASSERT_NE(stored, nullptr) << key.toString();
        EXPECT_EQ(*stored, value) << key.toString() << ": " << stored->toString();
        EXPECT_EQ(stored->kind(), value.kind()) << key.toString();
    }
    EXPECT_TRUE(std::signbit(box.get(4)->get<double>()[0]));
    EXPECT_EQ(*box.get(101), Value(ValueMap{{"nested", ValueList{ValueMap{{"x", 1}}}}}));
}

// A walk over values nobody has read decodes them one after the other into the same
// value: each must come out whole and alone, whatever the one before it held.
TEST_F(ValueRoundTrip, AWalkGivesEveryValueAsItWasPut)
{
    const std::vector<std::pair<Key, Value>> values{
        {1, ValueMap{{"a", 1.5}, {"b", -1.0}, {"enabled", true}}},
        {2, ValueMap{{"a", 2}}},  // smaller than the map before it
        {3, ValueMap{}},
        {4, "between maps"},
        {5, ValueMap{{"nested", ValueMap{{"x", 1}}}, {"list", ValueList{ValueMap{{"y", 2}}}}}},
        {6, ValueMap{{1, "integer key"}, {2.5, nullptr}, {"a", ValueMap{}}}},
        {7, nullptr},
        {8, ValueMap{{"a", 3}}},
        {9, ValueMap{{"n", ValueMap{{"x", 1}, {"y", 2}}}}},
        {10, ValueMap{{"n", ValueMap{{"x", 3}}}}},  // a nested map smaller than the one before
    };
    engine()->openBox("values").putAll(values);
    auto tarnel = engine();
    std::vector<std::pair<Key, Value>> visited;
    tarnel->openBox("values").forEach([&visited](const Key& key, const Value& value) {
        visited.emplace_back(key, value);
    });
    EXPECT_EQ(visited, values);
}

TEST_F(ValueRoundTrip, NaNStaysNaN)
{
    engine()->openBox("values").put("nan", std::numeric_limits<double>::quiet_NaN());
    auto tarnel = engine();
    EXPECT_TRUE(std::isnan(*tarnel->openBox("values").get("nan")->get<double>()));
}

}  // namespace
}  // namespace tarnel::test
