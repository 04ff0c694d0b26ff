#include "Classes/Settings/VKSettingValues.h"

#include "Classes/Settings/VKDefaultSettings.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::UserDefaults;
using platform::Value;

namespace {

class VKSettingValuesTest : public HomeTest { };

// What a settings file written elsewhere may hold is read, where it is used, as its default when no
// screen could have written it.
TEST_F(VKSettingValuesTest, ANumberOutOfItsRangeReadsAsTheDefault)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const std::pair<Value, double> intervals[] = {
        { Value(1e12f), 1.0 },
        { Value(infinity), 1.0 },
        { Value(std::nanf("")), 1.0 },
        { Value(-1.0f), 1.0 },
        { Value(0.0f), 1.0 },
        { Value("1.5"), 1.0 },
        { Value(0.5f), 0.5 },
        { Value(2.0), 2.0 },
        { Value::fromInt(2), 2.0 },
    };
    for (const auto& [stored, read] : intervals) {
        SCOPED_TRACE(stored.stringValue());
        UserDefaults::standard().setObjectForKey(stored, VKSettingsKeys::TimeLapseDurationKey);
        EXPECT_EQ(VKSettingValues::boundedDecimal(VKSettingsKeys::TimeLapseDurationKey), read);
    }
    const std::pair<Value, std::int64_t> lastIds[] = {
        { Value::fromLong(std::numeric_limits<std::int64_t>::max()), 0 },
        { Value::fromLong(-3), 0 },
        { Value::fromLong(41), 41 },
    };
    for (const auto& [stored, read] : lastIds) {
        SCOPED_TRACE(stored.stringValue());
        UserDefaults::standard().setObjectForKey(stored, VKSettingsKeys::DocumentKey);
        EXPECT_EQ(VKSettingValues::boundedInteger(VKSettingsKeys::DocumentKey), read);
    }
}

// A range that left out its own default would turn the default away as well.
TEST_F(VKSettingValuesTest, EveryDefaultIsAValueItsSettingTakes)
{
    const auto defaults = VKDefaultSettings::defaults();
    for (const auto& key : defaults.keys()) {
        SCOPED_TRACE(key);
        const auto range = VKSettingValues::rangeOf(key);
        ASSERT_TRUE(range);
        const auto& value = defaults.get(key);
        if (range->kind == VKSettingValues::Kind::Integer || range->kind == VKSettingValues::Kind::Decimal) {
            EXPECT_EQ(VKSettingValues::boundedDecimal(key), value.doubleValue());
        } else if (value.string()) {
            EXPECT_TRUE(VKSettingValues::parse(*range, *value.string()));
        }
    }
}

}
