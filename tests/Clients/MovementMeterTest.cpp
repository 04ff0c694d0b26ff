#include "Clients/MovementMeter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using platform::Clock;

struct Case {
    const char* name;
    // Readings of the running total, at whole seconds after the meter began.
    std::vector<std::pair<int, std::uint64_t>> readings;
    // The total as it reads when asked, at `askedAt`.
    int askedAt;
    std::uint64_t total;
    double stalledFrom;
};

}

// Under 1 KiB in any 5 s counts as standing still.
TEST(MovementMeter, TellsFromWhenAConnectionHasMovedTooLittle)
{
    const Case cases[] = {
        { "never moved", {}, 10, 0, 5 },
        { "moved once, then stood still", { { 1, 2000 } }, 10, 2000, 6 },
        { "a hundred bytes a second", { { 1, 100 }, { 2, 200 }, { 3, 300 }, { 4, 400 }, { 5, 500 }, { 6, 600 } }, 7, 700,
            5 },
        { "three hundred bytes a second",
            { { 1, 300 }, { 2, 600 }, { 3, 900 }, { 4, 1200 }, { 5, 1500 }, { 6, 1800 }, { 7, 2100 }, { 8, 2400 } }, 9,
            2700, 13 },
        { "moved since the last reading", { { 1, 10 } }, 10, 5000, 15 },
        { "a data connection gone, then another moving", { { 1, 5000 }, { 2, 100 }, { 3, 1200 } }, 10, 1200, 8 },
    };
    const auto start = Clock::now();
    auto at = [&](double seconds) { return start + Clock::duration(seconds); };
    for (const Case& testCase : cases) {
        clients::MovementMeter meter({ 5, 1024 }, start);
        for (const auto& [second, total] : testCase.readings)
            meter.note(total, at(second));
        EXPECT_EQ(meter.stalledFrom(testCase.total, at(testCase.askedAt)), at(testCase.stalledFrom)) << testCase.name;
    }
}
