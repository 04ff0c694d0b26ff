/*
 * Tests where the application keeps its files under a chosen home folder, and the permission bits
 * of the folders and files that hold settings, credentials and cookies. The HomeTest fixture gives
 * each test its own scratch root through home_.
 */
#include "Platform/Foundation/Paths.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::Paths;

using PathsTest = HomeTest;

TEST_F(PathsTest, AHomeGivenRelativeToTheWorkingFolderIsMadeAndKeptAsItsPlainAbsoluteForm)
{
    const auto previous = std::filesystem::current_path();
    // setHome gets a relative path, so the working folder is switched to the scratch root for the
    // call and restored before any assertion can return early.
    std::filesystem::current_path(home_.root());
    const bool made = Paths::setHome("a/./b/../home/");
    std::filesystem::current_path(previous);

    ASSERT_TRUE(made);
    // "a/./b/../home/" is made absolute against the scratch root and normalized, dropping ".", the
    // "b/.." pair and the trailing slash, which gives root/a/home.
    EXPECT_EQ(Paths::home(), home_.root() / "a" / "home");
    EXPECT_EQ(Paths::documentsDirectory(), home_.root() / "a" / "home" / "Documents");
    EXPECT_TRUE(std::filesystem::is_directory(Paths::preferencesDirectory()));
    EXPECT_TRUE(std::filesystem::is_directory(Paths::temporaryDirectory()));
}

// Library holds the settings, the account secrets and the cookies (often logins): every folder on
// the way to them and every one of their files is the owner's alone, whatever the umask, and one
// found open to others (a copied home, an older version) is closed again as the application starts.
TEST_F(PathsTest, TheFoldersAndFilesThatHoldSecretsArePrivateUnderAnOpenUmask)
{
    // Sets the umask to 0 and restores the old one at scope end, so files are created with exactly
    // the modes the code asks for and none are masked away by the process.
    struct OpenUmask {
        mode_t previous = ::umask(0);
        ~OpenUmask() { ::umask(previous); }
    } openUmask;
    const auto home = home_.root() / "fresh";
    ASSERT_TRUE(Paths::setHome(home));
    TestHome::simulateRestart();
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value("token"), "TAT");
    ASSERT_TRUE(defaults.synchronize());
    auto& jar = platform::HTTPCookieStorage::shared();
    jar.setCookiesFromResponse({ { "Set-Cookie", "login=secret; Max-Age=3600" } }, *platform::URL::parse("http://h/"));
    jar.flush();

    const auto library = home / "Library";
    const std::pair<std::filesystem::path, mode_t> expected[] = {
        { library, 0700 },
        { library / "Preferences", 0700 },
        { library / "Preferences" / (platform::Bundle::main().bundleIdentifier() + ".credentials.plist"), 0600 },
        { library / "Preferences" / (platform::Bundle::main().bundleIdentifier() + ".plist"), 0600 },
        { library / "Cookies", 0700 },
        { library / "Cookies" / "Cookies.plist", 0600 },
    };
    // Keeps the permission, setuid, setgid and sticky bits; a path that cannot be stat'ed gives 0,
    // which never equals an expected mode.
    auto modeOf = [](const std::filesystem::path& path) {
        struct stat info { };
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    for (const auto& [path, mode] : expected)
        EXPECT_EQ(modeOf(path), mode) << path;

    for (const auto& [path, mode] : expected)
        ::chmod(path.c_str(), mode | 0044);
    // After restarting, setting the home and preparing the cookie store must tighten every mode
    // again while the stored value still reads back.
    TestHome::simulateRestart();
    ASSERT_TRUE(Paths::setHome(home));
    jar.prepare();
    EXPECT_EQ(defaults.stringForKey("TAT"), "token");
    for (const auto& [path, mode] : expected)
        EXPECT_EQ(modeOf(path), mode) << path << " once started again";
}
