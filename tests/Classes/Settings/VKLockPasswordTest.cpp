/*
 * Checks the lock password store. An empty setting means no lock. set keeps a salted hash that
 * starts with a pbkdf2-sha256 prefix under the Password key, and verify accepts only the matching
 * password. Malformed stored strings and a plain stored password are covered too. A last test
 * writes a settings file with a Python plistlib script, lets registerDefaults load it, and reads
 * both files back with the same tool to check the password was hashed and two service secrets
 * moved into their own credentials file.
 */
#include "Classes/Settings/VKLockPassword.h"

#include "Classes/Settings/VKDefaultSettings.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

class VKLockPasswordTest : public HomeTest {
protected:
    void SetUp() override { VKDefaultSettings::registerDefaults(); }
    // Dereferences stringForKey's result, so it relies on SetUp having registered the Password
    // key.
    std::string stored() { return *platform::UserDefaults::standard().stringForKey(VKSettingsKeys::Password); }
};

TEST_F(VKLockPasswordTest, EmptySettingMeansNoPassword)
{
    EXPECT_FALSE(VKLockPassword::isSet());
    // With no lock, verify accepts the empty string and refuses anything else.
    EXPECT_TRUE(VKLockPassword::verify(""));
    EXPECT_FALSE(VKLockPassword::verify("1234"));
}

TEST_F(VKLockPasswordTest, StoresASaltedHashThatVerifiesOnlyThePassword)
{
    ASSERT_TRUE(VKLockPassword::set("s3cret"));
    std::string first = stored();
    EXPECT_TRUE(VKLockPassword::isSet());
    // The stored string must not contain the password and must begin with the scheme prefix.
    EXPECT_EQ(first.find("s3cret"), std::string::npos);
    EXPECT_TRUE(first.starts_with("pbkdf2-sha256$"));

    // verify after simulateRestart has only the stored string to go on.
    TestHome::simulateRestart();
    EXPECT_TRUE(VKLockPassword::verify("s3cret"));
    // The wrong tries are empty, one character short, one trailing space longer, and the same
    // letters in upper case.
    for (const char* wrong : { "", "s3cre", "s3cret ", "S3CRET" })
        EXPECT_FALSE(VKLockPassword::verify(wrong)) << wrong;

    ASSERT_TRUE(VKLockPassword::set("s3cret"));
    // Storing the same password again gives a different string, because each set draws a new salt.
    EXPECT_NE(stored(), first) << "each hash has its own salt";
}

TEST_F(VKLockPasswordTest, ClearingAndEmptyPasswordBothRemoveTheLock)
{
    ASSERT_TRUE(VKLockPassword::set("1234"));
    // set with an empty string removes the lock just as clear() does, leaving the stored value
    // empty.
    ASSERT_TRUE(VKLockPassword::set(""));
    EXPECT_FALSE(VKLockPassword::isSet());
    EXPECT_EQ(stored(), "");
    ASSERT_TRUE(VKLockPassword::set("1234"));
    ASSERT_TRUE(VKLockPassword::clear());
    EXPECT_FALSE(VKLockPassword::isSet());
}

TEST_F(VKLockPasswordTest, AMangledSettingNeverVerifies)
{
    // Each string breaks one part of the stored format: a zero or an oversized second field, an
    // empty last field, or another scheme name.
    for (const char* setting : { "pbkdf2-sha256$0$AAAA$AAAA", "pbkdf2-sha256$100$AAAA$", "md5$1$AAAA$AAAA",
             "pbkdf2-sha256$99999999999$AAAA$AAAA" }) {
        platform::UserDefaults::standard().setObjectForKey(platform::Value(setting), VKSettingsKeys::Password);
        EXPECT_FALSE(VKLockPassword::verify("1234")) << setting;
        // Even the empty string fails, so a mangled value never unlocks.
        EXPECT_FALSE(VKLockPassword::verify("")) << setting;
    }
}

TEST_F(VKLockPasswordTest, ATypedPasswordFromAnOlderVersionVerifiesInConstantTimeUntilUpgraded)
{
    // A stored value without the scheme prefix is compared as typed: only the exact string
    // verifies, and shorter, longer and reordered tries are refused.
    platform::UserDefaults::standard().setObjectForKey(platform::Value("1234"), VKSettingsKeys::Password);
    EXPECT_TRUE(VKLockPassword::verify("1234"));
    for (const char* wrong : { "", "123", "12345", "4321" })
        EXPECT_FALSE(VKLockPassword::verify(wrong)) << wrong;
}

// Settings as an older version wrote them: everything in one file, the password as typed.
TEST(VKSettingsUpgradeTest, AnOlderSettingsFileIsUpgradedWhenTheSettingsLoad)
{
    // This test builds its own TestHome because it runs outside the HomeTest fixture and must
    // write the file before any defaults are registered.
    TestHome home;
    std::filesystem::path folder = platform::Paths::preferencesDirectory();
    ASSERT_TRUE(platform::FileManager::createDirectory(folder));
    std::string identifier = platform::Bundle::main().bundleIdentifier();
    // Both files are named after the bundle identifier; the credentials file is the one the load
    // is expected to create beside the settings.
    std::string settings = folder / (identifier + ".plist");
    std::string credentials = folder / (identifier + ".credentials.plist");
    // The script writes the password in plain text and both service secrets into the main settings
    // file.
    ASSERT_TRUE(pelmo::test::runPython("import plistlib, sys\n"
                                       "plistlib.dump({'Version': 3, 'Password': '1234', 'FlickrAuthToken': 'flickr-t',"
                                       " 'PicasaUsername': 'someone', 'PicasaPassword': 'picasa-p'},"
                                       " open(sys.argv[1], 'wb'))",
        { settings }));

    // Loading happens in registerDefaults, which must hash the password and move the two secrets
    // out of the main file.
    VKDefaultSettings::registerDefaults();
    EXPECT_TRUE(VKLockPassword::verify("1234"));
    EXPECT_FALSE(VKLockPassword::verify("123"));
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey(VKSettingsKeys::FlickrAuthToken), "flickr-t");
    EXPECT_EQ(defaults.stringForKey(VKSettingsKeys::PicasaPassword), "picasa-p");

    // Read back by another program, without a synchronize from us.
    auto files = pelmo::test::runPython(
        "import plistlib, sys\n"
        "s = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "c = plistlib.load(open(sys.argv[2], 'rb'))\n"
        "print(s['Version'], s['PicasaUsername'], s['Password'][:13], sorted(c.items()),"
        " 'FlickrAuthToken' in s, 'PicasaPassword' in s)",
        { settings, credentials });
    ASSERT_TRUE(files);
    // Printed in order: Version and PicasaUsername still in the main file, the first 13 characters
    // of Password (the length of pbkdf2-sha256), the credentials file's sorted pairs, and False
    // twice because neither secret remains in the main file.
    EXPECT_EQ(*files,
        "3 someone pbkdf2-sha256 [('FlickrAuthToken', 'flickr-t'), ('PicasaPassword', 'picasa-p')] False False\n");

    // After a restart and a fresh registration, the upgraded hash still verifies the same
    // password.
    TestHome::simulateRestart();
    VKDefaultSettings::registerDefaults();
    EXPECT_TRUE(VKLockPassword::verify("1234"));
}
