#include "Platform/UI/WebPageBody.h"

#include <gtest/gtest.h>

using platform::WebPageBody;

// The first layout of a page takes only its top: the cut must not show half a character.
TEST(WebPageBodyTest, ACutLeavesOutACharacterItWouldSplit)
{
    WebPageBody body;
    body.append("aé");
    body.append("€😀");
    const auto pieces = body.pieces();
    // Where each whole character ends.
    const std::size_t ends[] = { 0, 1, 3, 6, 10 };
    for (std::size_t limit = 0; limit <= 10; ++limit) {
        SCOPED_TRACE(limit);
        const auto whole = *std::find_if(
            std::rbegin(ends), std::rend(ends), [&](std::size_t end) { return end <= limit; });
        EXPECT_EQ(WebPageBody::join(pieces, limit), std::string("aé€😀").substr(0, whole));
    }
}
