#include "Classes/Settings/VKLockPassword.h"

#include "Classes/Settings/VKDefaultSettings.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

class VKLockPasswordTest : public HomeTest {
protected:
    void SetUp() override { VKDefaultSettings::registerDefaults(); }
    std::string stored() { return *platform::UserDefaults::standard().stringForKey(VKSettingsKeys::Password); }
};

TEST_F(VKLockPasswordTest, EmptySettingMeansNoPassword)
{
    EXPECT_FALSE(VKLockPassword::isSet());
    EXPECT_TRUE(VKLockPassword::verify(""));
    EXPECT_FALSE(VKLockPassword::verify("1234"));
}

TEST_F(VKLockPasswordTest, StoresASaltedHashThatVerifiesOnlyThePassword)
{
    ASSERT_TRUE(VKLockPassword::set("s3cret"));
    std::string first = stored();
    EXPECT_TRUE(VKLockPassword::isSet());
    EXPECT_EQ(first.find("s3cret"), std::string::npos);
    EXPECT_TRUE(first.starts_with("pbkdf2-sha256$"));

    TestHome::simulateRestart();
    EXPECT_TRUE(VKLockPassword::verify("s3cret"));
    for (const char* wrong : { "", "s3cre", "s3cret ", "S3CRET" })
        EXPECT_FALSE(VKLockPassword::verify(wrong)) << wrong;

    ASSERT_TRUE(VKLockPassword::set("s3cret"));
    EXPECT_NE(stored(), first) << "each hash has its own salt";
}

TEST_F(VKLockPasswordTest, ClearingAndEmptyPasswordBothRemoveTheLock)
{
    ASSERT_TRUE(VKLockPassword::set("1234"));
    ASSERT_TRUE(VKLockPassword::set(""));
    EXPECT_FALSE(VKLockPassword::isSet());
    EXPECT_EQ(stored(), "");
    ASSERT_TRUE(VKLockPassword::set("1234"));
    ASSERT_TRUE(VKLockPassword::clear());
    EXPECT_FALSE(VKLockPassword::isSet());
}

TEST_F(VKLockPasswordTest, AMangledSettingNeverVerifies)
{
    for (const char* setting : { "1234", "pbkdf2-sha256$0$AAAA$AAAA", "pbkdf2-sha256$100$AAAA$", "md5$1$AAAA$AAAA",
             "pbkdf2-sha256$99999999999$AAAA$AAAA" }) {
        platform::UserDefaults::standard().setObjectForKey(platform::Value(setting), VKSettingsKeys::Password);
        EXPECT_FALSE(VKLockPassword::verify("1234")) << setting;
        EXPECT_FALSE(VKLockPassword::verify("")) << setting;
    }
}
