#include "Classes/Model/Database/MediaFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class MediaFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of this process's own: the tests run side by side, each in a process of its own.
        base_ = std::filesystem::path(::testing::TempDir()) / ("media-folders-" + std::to_string(::getpid()));
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_);
    }
    void TearDown() override { std::filesystem::remove_all(base_); }

    std::filesystem::path base_;
};

// Only a name of digits that fits an id names a medium; the folder's own name comes back with it.
TEST_F(MediaFoldersTest, OnlyNamesOfDigitsThatFitAnIdAreMedia)
{
    for (const char* name : { "12", "007", "9223372036854775807", "9223372036854775808", "99999999999999999999", "+5",
             "-3", "12a", "a12", " 4", "notes" })
        std::filesystem::create_directory(base_ / name);

    auto folders = mediaFolders(base_);
    std::sort(folders.begin(), folders.end());
    std::vector<std::pair<std::int64_t, std::string>> expected { { 7, "007" }, { 12, "12" },
        { 9223372036854775807, "9223372036854775807" } };
    EXPECT_EQ(folders, expected);
}

TEST_F(MediaFoldersTest, KnownIdsAreLeftOutAndAMissingBaseHasNone)
{
    for (const char* name : { "1", "2", "3" })
        std::filesystem::create_directory(base_ / name);
    auto folders = mediaFolders(base_, [](std::int64_t mediaId) { return mediaId != 2; });
    ASSERT_EQ(folders.size(), 1U);
    EXPECT_EQ(folders.front().first, 2);
    EXPECT_TRUE(mediaFolders(base_ / "absent").empty());
}

}
