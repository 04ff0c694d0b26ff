/*
 * Runs the media lock screen. loadView builds three password rows. viewDidLoad makes them secure,
 * sets their placeholders and delegate, reads once whether a password is set, and replaces the
 * back button with Cancel and Done. Whether a password is set decides how many rows show and which
 * field gets focus. Done checks the entries, then the length, then the save, in that order, and
 * closes only after all three succeed; Cancel closes at once.
 */
#include "Classes/Settings/Screens/VKLockSettingsController.h"

#include "Classes/Settings/VKLockPassword.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Uses an empty reuse identifier: each row is built once and kept in a field, never dequeued.
std::shared_ptr<platform::TableViewCell> blankRow()
{
    return platform::TableViewCell::create(platform::TableViewCellStyle::Default, "");
}

}

void VKLockSettingsController::loadView()
{
    VKSettingsTableController::loadView();
    mOldPasswordCell_ = blankRow();
    mNewPasswordCell_ = blankRow();
    mConfirmPasswordCell_ = blankRow();
    mOldPasswordTextfield_ = passwordField(*mOldPasswordCell_, "Old Password");
    mNewPasswordTextfield_ = passwordField(*mNewPasswordCell_, "New Password");
    mConfirmPasswordTextfield_ = passwordField(*mConfirmPasswordCell_, "Confirm Password");
}

// Only the accessibility label is set here; the placeholder, secure entry and delegate are set in
// viewDidLoad.
std::shared_ptr<platform::TextField> VKLockSettingsController::passwordField(
    platform::TableViewCell& cell, std::string_view placeholder)
{
    auto field = platform::TextField::create({ 10, 10, 280, 26 });
    field->setAccessibilityLabel(platform::localizedString(placeholder));
    cell.contentView()->addSubview(field);
    return field;
}

void VKLockSettingsController::viewDidLoad()
{
    VKSettingsTableController::viewDidLoad();
    setTitle(platform::localizedString("Media Lock"));
    const std::pair<platform::TextField*, std::string_view> fields[] = {
        { mOldPasswordTextfield_.get(), "Old Password" },
        { mNewPasswordTextfield_.get(), "New Password" },
        { mConfirmPasswordTextfield_.get(), "Confirm Password" },
    };
    for (auto [field, placeholder] : fields) {
        field->setSecureTextEntry(true);
        field->setPlaceholder(platform::localizedString(placeholder));
        field->setDelegate(self<VKLockSettingsController>());
    }
    // Read once per screen, so the row count and the first focused field stay fixed while it is
    // shown.
    mIsPasswordSet_ = VKLockPassword::isSet();
    auto screen = self<VKLockSettingsController>();
    // Hiding the back button leaves Cancel and Done as the only ways out, and both go through
    // close.
    navigationItem().hidesBackButton = true;
    navigationItem().leftBarButtonItem = platform::BarButtonItem::withTitle(platform::localizedString("Cancel"),
        platform::BarButtonItemStyle::Bordered, platform::weakCallback(screen, &VKLockSettingsController::cancelLock));
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(platform::localizedString("Done"),
        platform::BarButtonItemStyle::Done, platform::weakCallback(screen, &VKLockSettingsController::okay));
}

void VKLockSettingsController::viewDidAppear(bool)
{
    (mIsPasswordSet_ ? mOldPasswordTextfield_ : mNewPasswordTextfield_)->becomeFirstResponder();
}

int VKLockSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return mIsPasswordSet_ ? 3 : 2;
}

std::shared_ptr<platform::TableViewCell> VKLockSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    // Without a password, the old-password row is skipped by shifting rows up one: row 0 maps to 1
    // (new) and row 1 maps to 2 (confirm).
    const int row = mIsPasswordSet_ ? path.row : path.row + 1;
    switch (row) {
    case 0:
        return mOldPasswordCell_;
    case 1:
        return mNewPasswordCell_;
    default:
        return mConfirmPasswordCell_;
    }
}

bool VKLockSettingsController::entriesAreAcceptable() const
{
    const auto& typed = mNewPasswordTextfield_->text();
    // An empty new password, or one the confirmation does not repeat, fails before the old one is
    // looked at.
    if (typed.empty() || typed != mConfirmPasswordTextfield_->text())
        return false;
    // With no password set, there is nothing to check the old field against.
    if (!mIsPasswordSet_)
        return true;
    // The old password is checked against its hash in constant time; an empty one never passes.
    const auto& old = mOldPasswordTextfield_->text();
    return !old.empty() && VKLockPassword::verify(old);
}

void VKLockSettingsController::okay()
{
    if (!entriesAreAcceptable()) {
        displayAlert();
        return;
    }
    // The length and character check comes after the match check, so a mismatch always shows the
    // match alert first.
    if (!VKLockPassword::fits(mNewPasswordTextfield_->text())) {
        // The limit in the message is the upper end of the range for the Password key.
        const auto longest = static_cast<int>(VKSettingValues::rangeOf(VKSettingsKeys::Password)->most);
        auto alert = platform::AlertView::create(platform::localizedString("The password was not kept"),
            "A password has up to " + std::to_string(longest) + " characters, none of them a control character.", {},
            platform::localizedString("OK"));
        alert->show();
        return;
    }
    // A failed save keeps the screen open with what was typed.
    if (!VKLockPassword::set(mNewPasswordTextfield_->text())) {
        auto alert = platform::AlertView::create(
            "", platform::localizedString("The password could not be saved"), {}, platform::localizedString("OK"));
        alert->show();
        return;
    }
    close();
}

void VKLockSettingsController::cancelLock()
{
    close();
}

void VKLockSettingsController::close()
{
    // Every field gives up the keyboard before the pop.
    for (const auto& field : { mOldPasswordTextfield_, mNewPasswordTextfield_, mConfirmPasswordTextfield_ })
        field->resignFirstResponder();
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

void VKLockSettingsController::displayAlert()
{
    auto alert = platform::AlertView::create(
        "", platform::localizedString("Password do not match"), {}, platform::localizedString("OK"));
    alert->setTag(0);
    alert->show();
}
