#include "Platform/UI/WebTableAttributes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::WebTableAttributes;

// HTML reads a length from its leading digits and ignores what follows them, where CSS would
// refuse the whole value; a length past any screen reads as the largest.
TEST(WebTableAttributesTest, LengthsReadAsHTMLReadsThem)
{
    const struct {
        const char* text;
        std::optional<std::string> dimension;
        std::optional<long long> pixels;
    } cases[] = {
        { "60", "60px", 60 },
        { "  50% ", "50%", 50 },
        { "60px", "60px", 60 },
        { "12.5em", "12.5px", 12 },
        { "+3", std::nullopt, 3 },
        { "99999999999", "1000000px", 1'000'000 },
        { "auto", std::nullopt, std::nullopt },
        { "-4", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WebTableAttributes::dimension(c.text), c.dimension);
        EXPECT_EQ(WebTableAttributes::pixels(c.text), c.pixels);
    }
}
