/*
 * Drives the media-lock password screen through the settings fixture and checks what ends up
 * stored. The helpers open the screen from the root, fill its two or three fields and press Done.
 * They tell a refused entry from an accepted one by counting alerts before and after. Each table
 * of entries runs in order, so every step starts from the state the previous one left. The tests
 * then search the preference files on disk to confirm the typed passwords never appear there, and
 * check that Cancel leaves the stored password as it was.
 */
#include "Classes/Settings/Screens/VKLockSettingsController.h"
#include "Classes/Settings/Screens/VKGeneralSettingsController.h"
#include "Classes/Settings/VKLockPassword.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Paths.h"

#include "SettingsFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Index pairs passed to the fixture's open, one per level; openLock passes both, in this order.
constexpr std::pair<int, int> General { 0, 0 };
constexpr std::pair<int, int> MediaLock { 0, 0 };

class VKLockSettingsControllerTest : public SettingsFixture {
protected:
    std::shared_ptr<VKLockSettingsController> openLock()
    {
        // Popping to the root without animation first means the path is walked from the same
        // screen whichever screen a previous step left on top.
        stack->popToRootViewController(false);
        open({ General, MediaLock });
        return topAs<VKLockSettingsController>();
    }

    // Types into the fields (old only when it shows) and presses Done; true when the screen closed.
    bool submit(const std::string& old, const std::string& typed, const std::string& confirm)
    {
        auto lock = topAs<VKLockSettingsController>();
        // The old-password field is filled only when a password already exists; with no lock set
        // the screen has just the new and confirm rows.
        if (lock->mIsPasswordSet())
            lock->mOldPasswordTextfield()->setText(old);
        lock->mNewPasswordTextfield()->setText(typed);
        lock->mConfirmPasswordTextfield()->setText(confirm);
        // A refusal is detected by the alert count growing across Done; an accepted entry adds no
        // alert.
        const auto alertsBefore = platform::AlertView::shownAlerts().size();
        pressDone();
        const bool refused = platform::AlertView::shownAlerts().size() > alertsBefore;
        if (refused) {
            // Every refused step in these tables, including empty entries and a wrong old
            // password, is expected to give this same message.
            EXPECT_EQ(platform::AlertView::shownAlerts().back()->message(), "Password do not match");
            // Dismissing the alert keeps the next step from starting with an alert still showing.
            platform::AlertView::shownAlerts().back()->pressButtonWithTitle("OK");
        }
        // A refused entry must leave the lock screen on top and an accepted one must have closed
        // it, so the alert count and the top screen have to agree.
        EXPECT_EQ(refused, top() == lock);
        return !refused;
    }

    // Every settings file under Library/Preferences, as bytes.
    static std::string preferencesFiles()
    {
        std::string all;
        // Concatenating every file's bytes lets a single find check all of them at once for a
        // plain-text password.
        for (const auto& entry :
            std::filesystem::recursive_directory_iterator(platform::Paths::libraryDirectory() / "Preferences")) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            all += bytes.str();
        }
        return all;
    }

    // Reads the general screen's status label, so it only works while that screen is on top.
    std::string lockStatus() const { return topAs<VKGeneralSettingsController>()->mMediaLockStatusLabel()->text(); }
};

TEST_F(VKLockSettingsControllerTest, APasswordIsSetAndChangedOnlyWithMatchingEntriesAndTheOldOne)
{
    open({ General });
    EXPECT_EQ(lockStatus(), "Off");
    auto lock = openLock();
    ASSERT_TRUE(lock);
    // With no lock set the section has two rows, new and confirm; after a password exists it has
    // three.
    EXPECT_EQ(table().numberOfRowsInSection(0), 2);
    // The new-password field is focused as soon as the screen opens and hides what is typed.
    EXPECT_TRUE(lock->mNewPasswordTextfield()->isEditing());
    EXPECT_TRUE(lock->mNewPasswordTextfield()->isSecureTextEntry());
    EXPECT_TRUE(lock->navigationItem().hidesBackButton);

    struct Step {
        const char* old;
        const char* typed;
        const char* confirm;
        bool accepted;
    };
    // One screen takes all four steps in order: empty entries, a mismatch and a missing
    // confirmation are refused and keep it open, then the matching pair closes it.
    const Step first[] = {
        { "", "", "", false },
        { "", "tulip-41", "tulip-42", false },
        { "", "tulip-41", "", false },
        { "", "tulip-41", "tulip-41", true },
    };
    for (const auto& step : first) {
        SCOPED_TRACE(std::string(step.typed) + "/" + step.confirm);
        EXPECT_EQ(submit(step.old, step.typed, step.confirm), step.accepted);
        // isSet stays false through each refused step and turns true only with the accepted last
        // one.
        EXPECT_EQ(VKLockPassword::isSet(), step.accepted) << "nothing is stored before Done succeeds";
    }
    // Done closed the lock screen, so the general screen is on top again and lockStatus can read
    // it.
    EXPECT_EQ(lockStatus(), "On") << "the general screen reads the lock again when it comes back";

    lock = openLock();
    // Reopening with a password set adds the old-password row, and that field is focused first.
    EXPECT_EQ(table().numberOfRowsInSection(0), 3);
    EXPECT_TRUE(lock->mOldPasswordTextfield()->isEditing());
    // Each refused step differs from the accepted last one in one way: no old password, an old
    // password one character short, a mismatched confirmation, or empty new entries.
    const Step change[] = {
        { "", "rose-7", "rose-7", false },
        { "tulip-4", "rose-7", "rose-7", false },
        { "tulip-41", "rose-7", "rose-8", false },
        { "tulip-41", "", "", false },
        { "tulip-41", "rose-7", "rose-7", true },
    };
    for (const auto& step : change) {
        SCOPED_TRACE(std::string(step.old) + " " + step.typed + "/" + step.confirm);
        EXPECT_EQ(submit(step.old, step.typed, step.confirm), step.accepted);
    }
    // After the change only the new password verifies; the empty string fails because a lock is
    // set.
    EXPECT_TRUE(VKLockPassword::verify("rose-7"));
    EXPECT_FALSE(VKLockPassword::verify("tulip-41"));
    EXPECT_FALSE(VKLockPassword::verify(""));

    // Synchronizing first puts what was set into the files searched below.
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    const auto files = preferencesFiles();
    // Neither password appears as plain bytes in any preference file, yet the Password key name
    // does, so the files read are the ones that hold the setting.
    EXPECT_EQ(files.find("rose-7"), std::string::npos);
    EXPECT_EQ(files.find("tulip-41"), std::string::npos);
    EXPECT_NE(files.find(VKSettingsKeys::Password), std::string::npos);
}

// The screen used to keep a password that `setting Password` refuses, and it then unlocked.
TEST_F(VKLockSettingsControllerTest, APasswordTheSettingCommandRefusesIsRefusedHereToo)
{
    // Cases: 65 characters, one past the limit the message gives; two strings with a refused byte
    // between two letters; and exactly 64 characters, the accepted boundary.
    const std::pair<std::string, bool> typed[] = {
        { std::string(65, 'p'), false },
        { "a\xFF"
          "b",
            false },
        { "a\x01"
          "b",
            false },
        { std::string(64, 'p'), true },
    };
    for (const auto& [password, kept] : typed) {
        SCOPED_TRACE(testing::PrintToString(password));
        // Clearing before each case makes the screen open with two fields, so only new and confirm
        // need text.
        ASSERT_TRUE(VKLockPassword::clear());
        auto lock = openLock();
        lock->mNewPasswordTextfield()->setText(password);
        lock->mConfirmPasswordTextfield()->setText(password);
        const auto alerts = platform::AlertView::shownAlerts().size();
        pressDone();
        EXPECT_EQ(VKLockPassword::isSet(), kept);
        EXPECT_EQ(top() == lock, !kept);
        // Each refused case adds exactly one alert and the kept case adds none.
        ASSERT_EQ(platform::AlertView::shownAlerts().size(), alerts + (kept ? 0 : 1));
        if (!kept) {
            EXPECT_EQ(platform::AlertView::shownAlerts().back()->message(),
                "A password has up to 64 characters, none of them a control character.");
            platform::AlertView::shownAlerts().back()->pressButtonWithTitle("OK");
        }
    }
    // The final, accepted case leaves the 64-character password stored.
    EXPECT_TRUE(VKLockPassword::verify(std::string(64, 'p')));
}

TEST_F(VKLockSettingsControllerTest, CancelLeavesThePasswordAsItWas)
{
    // Setting a password before opening gives the screen its three fields.
    ASSERT_TRUE(VKLockPassword::set("tulip-41"));
    auto lock = openLock();
    lock->mOldPasswordTextfield()->setText("tulip-41");
    lock->mNewPasswordTextfield()->setText("rose-7");
    lock->mConfirmPasswordTextfield()->setText("rose-7");
    // Cancel stores nothing and shows no alert, even though the entries match and the old password
    // is correct.
    pressCancel();
    EXPECT_TRUE(topAs<VKGeneralSettingsController>());
    EXPECT_TRUE(VKLockPassword::verify("tulip-41"));
    EXPECT_TRUE(platform::AlertView::shownAlerts().empty());
}

}
