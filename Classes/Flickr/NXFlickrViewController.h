/*
 * Declares the Flickr screen controller and the interface through which the screen that opened it
 * hears about sign-in and sign-out. The controller is also the Flickr manager's delegate, the
 * sign-in web view's delegate and the text fields' delegate.
 */
#pragma once

#include "Classes/Flickr/NXFlickrManager.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

#include <memory>

namespace platform {
class Button;
class Label;
class ScrollView;
class Switch;
class TextView;
}

// Who opened the Flickr screen.
class NXFlickrViewControllerDelegate {
public:
    virtual ~NXFlickrViewControllerDelegate() = default;
    // Both notifications default to doing nothing, so an opener overrides only what it needs.
    virtual void flickrDidLogin() { }
    virtual void flickrDidLogout() { }
};

// The Flickr screen: sign-in through the service's web page (whose answer comes back through the
// application's address scheme), sign-out, and the title, description and privacy of uploads.
class NXFlickrViewController : public platform::ViewController,
                               public NXFlickrManagerDelegate,
                               public platform::WebViewDelegate,
                               public platform::TextFieldDelegate {
public:
    // The spinner's tag over the navigation controller's view while the page loads.
    static constexpr int spinnerTag = 1;

    static std::shared_ptr<NXFlickrViewController> create();

    // The opener is held by a strong shared pointer; there is none until this is set, and then
    // notifications are skipped.
    void setDelegate(std::shared_ptr<NXFlickrViewControllerDelegate> delegate) { mDelegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The button's action: it signs out when signed in and opens the sign-in page otherwise.
    void loginLogout();
    void switchAction();
    void goBack();

    void flickrDidLogin() override;
    void flickrLoginFailed() override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::URLError& error) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    void textViewEditingDone();

    // Read-only handles to the views, which exist only after loadView.
    const std::shared_ptr<platform::Button>& mLoginButton() const { return mLoginButton_; }
    const std::shared_ptr<platform::Label>& mLoginState() const { return mLoginState_; }
    const std::shared_ptr<platform::ViewController>& mWebController() const { return mWebController_; }
    const std::shared_ptr<platform::Switch>& privateSwitch() const { return privateSwitch_; }
    const std::shared_ptr<platform::TextView>& mDescription() const { return mDescription_; }
    const std::shared_ptr<platform::ScrollView>& mScrollView() const { return mScrollView_; }

private:
    // Valid only when the controller is owned by a shared_ptr, as create() makes it.
    std::shared_ptr<NXFlickrViewController> self();
    void showSignedIn(bool signedIn);
    void removeSpinner();

    std::shared_ptr<platform::Button> mLoginButton_;
    std::shared_ptr<platform::Label> mLoginState_;
    std::shared_ptr<platform::TextField> mTitle_;
    std::shared_ptr<platform::TextView> mDescription_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    std::shared_ptr<platform::Switch> privateSwitch_;
    // Set only while the sign-in page is in use; cleared on success, on failure and when this
    // screen reappears.
    std::shared_ptr<platform::ViewController> mWebController_;
    std::shared_ptr<NXFlickrViewControllerDelegate> mDelegate_;
};
