/*
 * Declares the Picasa account screen and the interface its opener implements to hear about sign-in
 * and sign-out. The screen is its own manager delegate and text-field delegate.
 */
#pragma once

#include "Classes/Share/NXPicasaManager.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"

#include <memory>

namespace platform {
class Button;
class ScrollView;
class TextView;
}

// Who opened the Picasa screen.
class NXPicasaViewControllerDelegate {
public:
    virtual ~NXPicasaViewControllerDelegate() = default;
    // Both notifications default to doing nothing, so an opener overrides only the ones it needs.
    virtual void picasaDidLogin() { }
    virtual void picasaDidLogout() { }
};

// The Picasa screen: account name and password, sign-in and sign-out, and the title and
// description of uploads.
class NXPicasaViewController : public platform::ViewController,
                               public NXPicasaManagerDelegate,
                               public platform::TextFieldDelegate {
public:
    // Used both to add the spinner to the navigation view and to find it again for removal, so
    // both uses must keep the same value.
    static constexpr int spinnerTag = 111;

    // Creating the screen through create keeps it in a shared_ptr, which self() and the weak
    // callbacks depend on.
    static std::shared_ptr<NXPicasaViewController> create();

    // The opener is held strongly and is told of sign-in and sign-out only when set.
    void setDelegate(std::shared_ptr<NXPicasaViewControllerDelegate> delegate) { mDelegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void loginLogout();
    void goBack();
    void textDidChanged();

    void picasaDidLogin() override;
    void picasaLoginFailed() override;
    void networkError() override;
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textViewEditingDone();

    // These return the owned pointers, which stay null until loadView has run.
    const std::shared_ptr<platform::TextField>& mUsername() const { return mUsername_; }
    const std::shared_ptr<platform::TextField>& mPassword() const { return mPassword_; }
    const std::shared_ptr<platform::Button>& mLoginButton() const { return mLoginButton_; }
    const std::shared_ptr<platform::TextView>& mDescription() const { return mDescription_; }
    const std::shared_ptr<platform::ScrollView>& mScrollView() const { return mScrollView_; }

private:
    std::shared_ptr<NXPicasaViewController> self();
    void setButtonTitle(bool signedIn);
    void removeSpinner();

    std::shared_ptr<platform::TextField> mUsername_;
    std::shared_ptr<platform::TextField> mPassword_;
    std::shared_ptr<platform::TextField> mTitle_;
    std::shared_ptr<platform::TextView> mDescription_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    std::shared_ptr<platform::Button> mLoginButton_;
    std::shared_ptr<NXPicasaViewControllerDelegate> mDelegate_;
    // Holds the deferred sign-in call that loginLogout schedules.
    platform::DelayedCalls delayedCalls_;
};
