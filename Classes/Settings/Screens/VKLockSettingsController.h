#pragma once

#include "Classes/Settings/Screens/VKSettingsTableController.h"
#include "Platform/UI/TextField.h"

// Sets or changes the media lock password. Nothing is stored until Done finds the fields
// consistent: a new password typed twice, and the old one first when one is set. The password
// goes to the lock's hash, never into the settings as typed.
class VKLockSettingsController : public VKSettingsTableController, public platform::TextFieldDelegate {
public:
    const std::shared_ptr<platform::TableViewCell>& mOldPasswordCell() const { return mOldPasswordCell_; }
    const std::shared_ptr<platform::TableViewCell>& mNewPasswordCell() const { return mNewPasswordCell_; }
    const std::shared_ptr<platform::TableViewCell>& mConfirmPasswordCell() const { return mConfirmPasswordCell_; }
    const std::shared_ptr<platform::TextField>& mOldPasswordTextfield() const { return mOldPasswordTextfield_; }
    const std::shared_ptr<platform::TextField>& mNewPasswordTextfield() const { return mNewPasswordTextfield_; }
    const std::shared_ptr<platform::TextField>& mConfirmPasswordTextfield() const { return mConfirmPasswordTextfield_; }
    bool mIsPasswordSet() const { return mIsPasswordSet_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Done: stores the new password and closes, or shows why not.
    void okay();
    // Cancel: closes with nothing stored.
    void cancelLock();
    void displayAlert();

    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;

private:
    std::shared_ptr<platform::TextField> passwordField(platform::TableViewCell& cell, std::string_view placeholder);
    bool entriesAreAcceptable() const;
    void close();

    std::shared_ptr<platform::TableViewCell> mOldPasswordCell_;
    std::shared_ptr<platform::TableViewCell> mNewPasswordCell_;
    std::shared_ptr<platform::TableViewCell> mConfirmPasswordCell_;
    std::shared_ptr<platform::TextField> mOldPasswordTextfield_;
    std::shared_ptr<platform::TextField> mNewPasswordTextfield_;
    std::shared_ptr<platform::TextField> mConfirmPasswordTextfield_;
    bool mIsPasswordSet_ = false;
};
