/*
 * Tests that GLLayer::setDrawableProperties stores every property as given and returns the keys it
 * cannot honour. It writes one console error for each such key, and writes no error when every key
 * is honoured.
 */
#include "Platform/GL/GLLayer.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

using platform::GLLayer;
using platform::Value;

namespace {

TEST(GLLayer, KeepsEveryDrawablePropertyAndReportsThoseItCannotHonour)
{
    struct Case {
        Value::Dictionary properties;
        std::vector<std::string> unhonoured;
    };
    // A wrongly typed value, an unsupported colour format and an unknown key each count as
    // unhonoured, and each still stays in the stored dictionary.
    const Case cases[] = {
        { { { GLLayer::retainedBackingKey, false }, { GLLayer::colorFormatKey, GLLayer::colorFormatRGBA8 } }, {} },
        { { { GLLayer::retainedBackingKey, true } }, {} },
        { { { GLLayer::colorFormatKey, "RGB565" } }, { GLLayer::colorFormatKey } },
        { { { GLLayer::retainedBackingKey, "no" }, { "Dithering", true } },
            { GLLayer::retainedBackingKey, "Dithering" } },
    };
    for (const auto& c : cases) {
        // The capture is made anew for each case, so each check sees only that case's errors.
        pelmo::test::ConsoleCapture console;
        auto layer = GLLayer::create();
        EXPECT_EQ(layer->setDrawableProperties(c.properties), c.unhonoured);
        EXPECT_EQ(layer->drawableProperties(), c.properties);
        for (const auto& key : c.unhonoured) {
            EXPECT_NE(console.error().find("drawable property " + key + " cannot be honoured"), std::string::npos)
                << console.error();
        }
        if (c.unhonoured.empty()) {
            EXPECT_EQ(console.error(), "");
        }
    }
}

}
