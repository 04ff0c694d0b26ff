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
        { Value(0.7f), 1.0 }, // between the list's steps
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

// An older version stored whatever its screens were given; the self-timer then ran for 99 s.
TEST_F(VKSettingValuesTest, AStoredLimitOutsideTheListReadsAsTheDefault)
{
    const std::pair<Value, std::int64_t> limits[] = {
        { Value::fromShort(99), 3 },
        { Value::fromShort(1), 3 },
        { Value::fromShort(10), 10 },
        { Value(7.0), 7 },
    };
    for (const auto& [stored, read] : limits) {
        SCOPED_TRACE(stored.stringValue());
        UserDefaults::standard().setObjectForKey(stored, VKSettingsKeys::TimerLimit);
        EXPECT_EQ(VKSettingValues::boundedInteger(VKSettingsKeys::TimerLimit), read);
    }
}

// Every path that stores a text goes through the same table: the screens and the share
// clients' stores refuse what `setting` refuses.
TEST_F(VKSettingValuesTest, TextIsKeptOnlyWhenItsRangeTakesIt)
{
    namespace Key = VKSettingsKeys;
    struct Case {
        std::string_view key;
        std::string text;
        bool kept;
    };
    const Case cases[] = {
        { Key::CopyrightText, std::string(100, 'x'), true },
        { Key::CopyrightText, "\xC2\xA9 " + std::string(98, 'x'), true },
        { Key::CopyrightText, std::string(101, 'x'), false },
        { Key::CopyrightText,
            "a\xFF"
            "b",
            false },
        { Key::TAT,
            "a\x80"
            "b",
            false },
        { Key::TAT, "a\xE2\x82", false }, { Key::YTUsername, "\xEF\xBF\xBF", false },
        { Key::YTUserPassword, std::string(1025, 'x'), false },
        { Key::TwitterConsumerKey,
            "a\xFF"
            "b",
            false },
        { Key::ProductPageURL, "https://example.com/\xC0\xAF", false },
        { Key::Password, "plain", false }, // kept only as its hash, by VKLockPassword
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + testing::PrintToString(c.text));
        const auto before = UserDefaults::standard().objectForKey(c.key);
        EXPECT_EQ(VKSettingValues::storeText(c.key, c.text), c.kept);
        EXPECT_EQ(UserDefaults::standard().objectForKey(c.key), c.kept ? Value(c.text) : before);
        if (c.key != Key::Password)
            EXPECT_EQ(VKSettingValues::parse(*VKSettingValues::rangeOf(c.key), c.text).has_value(), c.kept);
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
