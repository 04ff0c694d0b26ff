#include "Platform/Foundation/Paths.h"

#include "Support/TestHome.h"

#include <gtest/gtest.h>

using platform::Paths;

using PathsTest = HomeTest;

TEST_F(PathsTest, AHomeGivenRelativeToTheWorkingFolderIsMadeAndKeptAsItsPlainAbsoluteForm)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(home_.root());
    const bool made = Paths::setHome("a/./b/../home/");
    std::filesystem::current_path(previous);

    ASSERT_TRUE(made);
    EXPECT_EQ(Paths::home(), home_.root() / "a" / "home");
    EXPECT_EQ(Paths::documentsDirectory(), home_.root() / "a" / "home" / "Documents");
    EXPECT_TRUE(std::filesystem::is_directory(Paths::preferencesDirectory()));
    EXPECT_TRUE(std::filesystem::is_directory(Paths::temporaryDirectory()));
}
