#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/AccountScreenFixture.h"
#include "Classes/Share/NXPicasaManager.h"
#include "Classes/Share/NXPicasaViewController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"

#include <gtest/gtest.h>

namespace {

using pelmo::test::runMainUntil;

class PicasaScreenTest : public AccountScreenFixture {
protected:
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        ASSERT_TRUE(servicesStandIn());
        screen = NXPicasaViewController::create();
        navigation = present(screen, false);
    }

    void signIn(const std::string& user, const std::string& password)
    {
        screen->mUsername()->setText(user);
        screen->mPassword()->setText(password);
        // The screen is told of the new field contents by this call, and the tap comes only after
        // it, so Sign in acts on both values.
        screen->textDidChanged();
        tap("Sign in");
        settle();
    }

    static int albumsNamedQuorvel()
    {
        int count = 0;
        for (const auto& album : NXPicasaManager::sharedManager()->albumFeed()->entries)
            count += album.title == "Quorvel";
        return count;
    }

    std::shared_ptr<NXPicasaViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(PicasaScreenTest, ASignInWithoutTheAlbumMakesItOncePrivateAndKeepsTheCompletedName)
{
    auto manager = NXPicasaManager::sharedManager();
    const std::string user = "album-maker-" + std::to_string(::getpid());
    // The spaces around the name are expected to be dropped: the stored username below is user
    // plus "@gmail.com", with no spaces.
    signIn("  " + user + " ", "secret");
    ASSERT_TRUE(runMainUntil([&] { return manager->albumToUpload().has_value(); }, 30));
    EXPECT_EQ(manager->albumToUpload()->title, "Quorvel");
    EXPECT_EQ(manager->albumToUpload()->access, "private");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(VKSettingsKeys::PicasaUsername), user + "@gmail.com");
    EXPECT_EQ(screen->mLoginButton()->currentTitle(), "Sign out");

    // Signed in again, the album is found across the feed's pages, not made twice.
    tap("Sign out");
    signIn(user, "secret");
    ASSERT_TRUE(runMainUntil([&] { return manager->albumToUpload().has_value(); }, 30));
    // Exactly one album of that name among the four entries the feed gathers shows that the second
    // sign-in reused the album.
    EXPECT_EQ(albumsNamedQuorvel(), 1);
    EXPECT_EQ(manager->albumFeed()->entries.size(), 4u);
}

TEST_F(PicasaScreenTest, AWrongPasswordSignsOutAndForgetsTheAccount)
{
    // A username saved beforehand lets the test show that the failed sign-in removes a stored
    // account, not just that none was written.
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("old@gmail.com"), VKSettingsKeys::PicasaUsername);
    signIn("tester", "wrong");
    ASSERT_TRUE(runMainUntil([] { return lastAlert() != nullptr; }, 30));
    EXPECT_EQ(lastAlert()->title(), "Login Error");
    EXPECT_EQ(lastAlert()->message(), "User ID or Password mismatch.");
    EXPECT_FALSE(NXPicasaManager::sharedManager()->canUploadToPicasa());
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey(VKSettingsKeys::PicasaUsername));
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey(VKSettingsKeys::PicasaPassword));
}

TEST_F(PicasaScreenTest, TheDescriptionTakesSeveralLinesAboveTheKeyboardUntilDone)
{
    expectDescriptionEditing(*screen, *screen->mDescription(), *screen->mScrollView(), 140);
    tap("Back");
    // The description is read from the shared manager after Back, and its line break is kept.
    EXPECT_EQ(NXPicasaManager::sharedManager()->description(), "First line\nsecond");
}

}
