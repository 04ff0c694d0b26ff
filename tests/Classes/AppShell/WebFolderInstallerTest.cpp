/*
 * Tests that the installer copies the bundle's WiFi folder into the documents folder once per
 * bundle version and records that version as a float in user defaults. An older recorded version
 * makes the installer replace the whole folder. A failed copy leaves the previous pages and the
 * old version alone so the next launch tries again, and a bundle without the folder records
 * nothing. Each test starts from a bundle whose Info.plist says 1.2 and which holds one
 * stylesheet.
 */
#include "Classes/AppShell/WebFolderInstaller.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <sys/stat.h>

#include <fstream>

using platform::FileManager;
using Result = WebFolderInstaller::Result;

namespace {

class WebFolderInstallerTest : public HomeTest {
protected:
    WebFolderInstallerTest()
    {
        // CFBundleVersion 1.2 is the value the tests later read back from user defaults as 1.2f.
        std::ofstream(bundleRoot / "Info.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleVersion</key><string>1.2</string>"
               "</dict></plist>";
        EXPECT_TRUE(FileManager::createDirectory(bundleRoot / "WiFi" / "Css"));
        write(bundleRoot / "WiFi" / "Css" / "style.css", "body {}");
    }

    static void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string read(const std::filesystem::path& path)
    {
        auto bytes = FileManager::readFile(path);
        // A missing file reads as "<missing>", so a failed comparison shows that the file is
        // absent rather than empty.
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }

    Result install() { return WebFolderInstaller::installIfNeeded(platform::Bundle(bundleRoot), home_.documents()); }
    float installedVersion() const
    {
        return platform::UserDefaults::standard().floatForKey(VKSettingsKeys::CurrentApplicationVersionNumber);
    }

    pelmo::test::ScratchFolder bundle;
    // bundle is declared before bundleRoot, so the scratch folder exists when its path is taken.
    std::filesystem::path bundleRoot = bundle.path();
    std::filesystem::path installed = home_.documents() / "WiFi" / "Css" / "style.css";
};

TEST_F(WebFolderInstallerTest, CopiesOncePerBundleVersion)
{
    EXPECT_EQ(install(), Result::Installed);
    EXPECT_EQ(read(installed), "body {}");
    EXPECT_FLOAT_EQ(installedVersion(), 1.2f);

    // Same version, next launch: what is there stays as it is.
    write(installed, "changed");
    // The defaults are flushed before the simulated restart so the stored 1.2 survives it.
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    TestHome::simulateRestart();
    EXPECT_EQ(install(), Result::UpToDate);
    EXPECT_EQ(read(installed), "changed");

    // An older install is replaced as a whole, and nothing of the staging is left.
    platform::UserDefaults::standard().setFloatForKey(1.1f, VKSettingsKeys::CurrentApplicationVersionNumber);
    write(home_.documents() / "WiFi" / "stale.html", "old");
    EXPECT_EQ(install(), Result::Installed);
    EXPECT_EQ(read(installed), "body {}");
    EXPECT_FALSE(FileManager::fileExists(home_.documents() / "WiFi" / "stale.html"));
    // Only WiFi remains in documents, so no staging folder is left behind after the swap.
    EXPECT_EQ(FileManager::contentsOfDirectory(home_.documents()), std::vector<std::string> { "WiFi" });
    EXPECT_FLOAT_EQ(installedVersion(), 1.2f);
}

TEST_F(WebFolderInstallerTest, AFailedCopyKeepsThePreviousPagesAndTriesAgainNextLaunch)
{
    platform::UserDefaults::standard().setFloatForKey(1.1f, VKSettingsKeys::CurrentApplicationVersionNumber);
    ASSERT_TRUE(FileManager::createDirectory(home_.documents() / "WiFi"));
    write(home_.documents() / "WiFi" / "index.html", "previous");
    // Something a copy refuses, half-way through the folder.
    ASSERT_EQ(mkfifo((bundleRoot / "WiFi" / "pipe").c_str(), 0600), 0);

    // The failed copy leaves the old index page in place, the documents folder holding only WiFi,
    // and the version at 1.1.
    EXPECT_EQ(install(), Result::Failed);
    EXPECT_EQ(read(home_.documents() / "WiFi" / "index.html"), "previous");
    EXPECT_EQ(FileManager::contentsOfDirectory(home_.documents()), std::vector<std::string> { "WiFi" });
    EXPECT_FLOAT_EQ(installedVersion(), 1.1f);

    std::filesystem::remove(bundleRoot / "WiFi" / "pipe");
    // With the pipe gone and 1.1 still recorded, the next attempt finds the install out of date
    // and succeeds.
    EXPECT_EQ(install(), Result::Installed);
    EXPECT_EQ(read(installed), "body {}");
}

TEST_F(WebFolderInstallerTest, ABundleWithoutPagesStoresNoVersion)
{
    FileManager::removeItem(bundleRoot / "WiFi");
    // Without a source folder the result is Failed, no WiFi folder is created, and the version
    // stays unset, read back as 0.
    EXPECT_EQ(install(), Result::Failed);
    EXPECT_FALSE(FileManager::fileExists(home_.documents() / "WiFi"));
    EXPECT_FLOAT_EQ(installedVersion(), 0.0f);
}

}
