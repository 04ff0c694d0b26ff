/*
 * Checks that layoutWidth reads a width from viewport content, with device-width mapping to the
 * given 320, values clamped into 200–10000 and fractions truncated.
 */
#include "Platform/UI/WebViewport.h"

#include <gtest/gtest.h>

#include <optional>

TEST(WebViewportTest, TakesTheWidthAPageAsksForWithinBounds)
{
    const struct {
        const char* content;
        std::optional<int> width;
    } cases[] = {
        { "width=640", 640 },
        { " width = 480 , initial-scale=1", 480 },
        { "initial-scale=1.0; WIDTH=device-width", 320 },
        { "width=50", 200 },
        { "width=99999", 10000 },
        { "width=640.7", 640 },
        { "initial-scale=2", std::nullopt },
        { "width=wide", std::nullopt },
        { "width=-5", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        // Labels any failure with its input string.
        SCOPED_TRACE(c.content);
        // An absent, non-numeric or negative width must yield nullopt.
        EXPECT_EQ(platform::WebViewport::layoutWidth(c.content, 320), c.width);
    }
}
