/*
 * Checks NXPicasaManager's handling of account names. completedUserName trims whitespace,
 * completes a bare name with "@gmail.com" and keeps a full address. albumFeedURL escapes the whole
 * name as one path segment. A stored empty name, even with a password, must not resume a session.
 */
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/NXPicasaManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class Listener : public NXPicasaManagerDelegate {
public:
    // Counting picasaDidLogin calls lets the test see whether resuming reported a login.
    void picasaDidLogin() override { ++logins; }
    int logins = 0;
};

TEST(NXPicasaManagerNamesTest, NamesAreTrimmedCompletedAndEscapedAsOnePathSegment)
{
    struct Case {
        const char* typed;
        const char* completed;
    };
    const Case cases[] = {
        { "  alice \n", "alice@gmail.com" },
        { "bob@example.org", "bob@example.org" },
        { "\tcarol@example.org ", "carol@example.org" },
        { "   ", "" },
        { "", "" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(NXPicasaManager::completedUserName(test.typed), test.completed) << test.typed;
    // The slash, "?", "#" and "@" are all percent-escaped, so a name cannot add path segments, a
    // query or a fragment.
    EXPECT_TRUE(NXPicasaManager::albumFeedURL("a/../b?c#d@e.f").ends_with("/user/a%2F..%2Fb%3Fc%23d%40e.f?kind=album"));
}

using NXPicasaManagerTest = HomeTest;

TEST_F(NXPicasaManagerTest, AnEmptyStoredNameDoesNotResume)
{
    platform::UserDefaults::standard().setObjectForKey(platform::Value(""), VKSettingsKeys::PicasaUsername);
    platform::UserDefaults::standard().setObjectForKey(platform::Value("pw"), VKSettingsKeys::PicasaPassword);
    auto listener = std::make_shared<Listener>();
    NXPicasaManager::sharedManager()->resumeSessionWithDelegate(listener);
    EXPECT_EQ(listener->logins, 0);
    // No login is reported and uploading stays off.
    EXPECT_FALSE(NXPicasaManager::sharedManager()->canUploadToPicasa());
}

}
