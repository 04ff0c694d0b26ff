#pragma once

#include "Classes/Share/TwitterUploader/NXTwitterManagerDelegate.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class Label;
class ProgressView;
class ScrollView;
class TextView;
}

// Told when the Twitter screen signs in or out.
class NXTwitterViewControllerDelegate {
public:
    virtual ~NXTwitterViewControllerDelegate() = default;
    virtual void twitterDidLogin() { }
    virtual void twitterDidLogout() { }
};

// The Twitter screen: signing in and out, and from the video layout typing a message and posting
// the video with a progress alert that cancels the post. It only drives the Twitter manager.
// Main thread only.
class NXTwitterViewController : public platform::ViewController,
                                public NXTwitterManagerDelegate,
                                public platform::AlertViewDelegate,
                                public platform::TextFieldDelegate {
public:
    // The two layouts: sign in or out before a photo upload, or sign in, type and post a video.
    static constexpr const char* PhotoLayout = "TwitterPhotoLoginViewController";
    static constexpr const char* VideoLayout = "TwitterViewController";
    // Tags of what the screen puts up.
    static constexpr int spinnerTag = 111;
    static constexpr int plainAlertTag = 3;
    static constexpr int progressAlertTag = 555;
    static constexpr int closedProgressAlertTag = -555;

    static std::shared_ptr<NXTwitterViewController> initWithNibName(const std::string& layout);

    void setMActivePhotoId(std::int64_t mediaId) { mActivePhotoId_ = mediaId; }
    void setDelegate(std::weak_ptr<NXTwitterViewControllerDelegate> delegate) { mDelegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;

    // Actions.
    void loginLogout(platform::Control& sender);
    void share();
    void goBack();
    void textViewEditingDone();
    // The progress alert of a post: a bar inside an alert whose Cancel cancels the post.
    void displayProgress();

    // The manager's reports.
    void twitterDidLogin() override;
    void twitterLoginFailedWithError(const std::optional<ZWTwitterError>& error);
    void authenticatedWithInfo(const platform::Value& info) override;
    void authenticationFailed(const std::optional<ZWTwitterError>& error) override;
    void authenticationCancelled() override;
    void networkError() override;
    void requestDidSendBytesTotalExpected(std::uint64_t sent, std::uint64_t total) override;
    void videoUploadSucceededWithInfo(const platform::Value& info) override;
    void videoUploadFailedWithError(const ZWTwitterError& error) override;
    void presentModalViewControllerAnimated(
        const std::shared_ptr<platform::ViewController>& controller, bool animated) override;

    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex) override;
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;

    // The upload error alert's message for a refusal's code: the service's own codes 1001 to 1003
    // have texts, any other is named.
    static std::string uploadErrorMessage(int code);

    const std::shared_ptr<platform::Button>& mShareButton() const { return mShareButton_; }
    const std::shared_ptr<platform::Button>& mLoginButton() const { return mLoginButton_; }
    const std::shared_ptr<platform::Button>& mVideoLoginButton() const { return mVideoLoginButton_; }
    const std::shared_ptr<platform::TextView>& mDescription() const { return mDescription_; }
    const std::shared_ptr<platform::ProgressView>& mProgressView() const { return mProgressView_; }
    const std::shared_ptr<platform::AlertView>& mCancelAlertView() const { return mCancelAlertView_; }

private:
    void buildPhotoLayout(platform::View& content);
    void buildVideoLayout(platform::View& content);
    void showSignedIn(bool signedIn);
    void removeSpinner();
    void refreshBar();
    void enableLoginButtons();
    void showAlert(const std::string& title, const std::string& message);
    void showNetworkAlert();
    void closeProgressAlert(int buttonIndex);
    std::shared_ptr<NXTwitterViewController> self();

    std::string layout_;
    std::shared_ptr<platform::Button> mShareButton_;
    std::shared_ptr<platform::Button> mLoginButton_;
    std::shared_ptr<platform::Button> mVideoLoginButton_;
    std::shared_ptr<platform::TextView> mDescription_;
    std::shared_ptr<platform::View> mDescriptionArea_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    std::int64_t mActivePhotoId_ = 0;
    std::shared_ptr<platform::AlertView> mAlert_;
    std::shared_ptr<platform::ProgressView> mProgressView_;
    std::shared_ptr<platform::AlertView> mCancelAlertView_;
    std::shared_ptr<platform::Label> mTitleLabel_;
    std::shared_ptr<platform::Label> mPhotoLoginStatusLabel_;
    std::shared_ptr<platform::Label> mVideoLoginStatusLabel_;
    std::weak_ptr<NXTwitterViewControllerDelegate> mDelegate_;
};
