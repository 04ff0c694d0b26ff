#include "Classes/Share/WiFiSharing/VKUploadReceiver.h"

#include "Support/RepeatedText.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

using VKUploadReceiverTest = HomeTest;

// The name the file system can hold is at most 255 bytes: a name already that long still gets a
// numbered twin, shortened by whole characters in front of its extension.
TEST_F(VKUploadReceiverTest, ANameAsLongAsTheFileSystemAllowsGetsAShortenedNumberedTwin)
{
    const std::string accented = repeated("\xc3\xa9", 125); // "é" 125 times: 250 bytes
    struct Case {
        std::string name;
        std::string twin;
        std::string third;
    };
    const Case cases[] = {
        { repeated("a", 251) + ".jpg", repeated("a", 249) + "-2.jpg", repeated("a", 249) + "-3.jpg" },
        // Cut at 249 bytes, the stem would end inside a character.
        { accented + "a.jpg", repeated("\xc3\xa9", 124) + "-2.jpg", repeated("\xc3\xa9", 124) + "-3.jpg" },
        { repeated("b", 255), repeated("b", 253) + "-2", repeated("b", 253) + "-3" },
        // An extension that leaves no room for a stem is shortened with the rest.
        { "c." + repeated("d", 253), "c." + repeated("d", 251) + "-2", "c." + repeated("d", 251) + "-3" },
    };
    const fs::path folder = home_.documents();
    for (const Case& testCase : cases) {
        ASSERT_EQ(testCase.name.size(), 255u);
        std::vector<std::string> stored;
        for (const char* content : { "first", "second", "third" }) {
            VKUploadReceiver upload(folder);
            ASSERT_TRUE(upload.begin(testCase.name));
            ASSERT_TRUE(upload.append(content));
            stored.push_back(upload.finish().value_or("(not stored)"));
        }
        EXPECT_EQ(stored, (std::vector<std::string> { testCase.name, testCase.twin, testCase.third }));
        std::ifstream twin(folder / testCase.twin, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(twin), {}), "second");
    }
}
