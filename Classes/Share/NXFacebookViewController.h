/*
 * Declares the Facebook screen, which takes every delegate role the screen plays. It hears the
 * manager's sign-in results, the upload request's answers, the upload body's progress and cancel
 * questions, the permission dialog's outcome, alert dismissals and text-field events. The opener
 * hears of sign-in and sign-out through NXFacebookViewControllerDelegate, which the screen holds
 * strongly. The getters named after the members give access to the views, the progress alert and
 * the current upload request.
 */
#pragma once

#include "Classes/Share/FBDialog.h"
#include "Classes/Share/FBRequest.h"
#include "Classes/Share/NXFacebookManager.h"
#include "Classes/Share/NXStream.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class Button;
class Label;
class ProgressView;
class ScrollView;
class TextView;
class View;
}

class FBLoginDialog;

// Who opened the Facebook screen and hears of its sign-in and sign-out.
class NXFacebookViewControllerDelegate {
public:
    virtual ~NXFacebookViewControllerDelegate() = default;
    // Both methods have empty bodies, so an opener overrides only the events it needs.
    virtual void facebookDidLogin() { }
    virtual void facebookDidLogout() { }
};

// The Facebook screen: sign-in and sign-out through the service's pages, the "video_upload"
// permission after each sign-in, the photo caption (photo mode) or one video's upload with a
// title, a description, progress and cancel (video mode). Main thread only, except the upload
// body's questions, which come from the connection's thread.
class NXFacebookViewController : public platform::ViewController,
                                 public NXFacebookManagerDelegate,
                                 public FBRequestDelegate,
                                 public NXStreamDelegate,
                                 public FBDialogDelegate,
                                 public platform::AlertViewDelegate,
                                 public platform::TextFieldDelegate {
public:
    // Makes the screen as a shared_ptr, which self() and shared_from_this need, and registers it
    // with the manager.
    static std::shared_ptr<NXFacebookViewController> initWithNibNameBundle();

    // Read only in viewDidLoad to choose which rows show, so it must be set before the view loads.
    void setIsRequestForPhotoUpload(bool photo) { mIsRequestForPhotoUpload_ = photo; }
    bool isRequestForPhotoUpload() const { return mIsRequestForPhotoUpload_; }
    // The media id that upload looks up in the data source to find the video file.
    void setMActivePhotoId(std::int64_t mediaId) { mActivePhotoId_ = mediaId; }
    // Held strongly, unlike the weak delegate the manager keeps.
    void setDelegate(std::shared_ptr<NXFacebookViewControllerDelegate> delegate) { mDelegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;

    void connect();
    void share();
    void goBack();
    // Runs on the main thread once uploadDelay has passed after share, unless the progress alert
    // was dismissed first.
    void upload();

    // NXFacebookManagerDelegate.
    void facebookDidLogin() override;
    void facebookCancel() override;
    // FBRequestDelegate.
    void requestDidLoad(FBRequest& request, const XMLNode& result) override;
    void requestDidFailWithError(FBRequest& request, const FBError& error) override;
    void requestWasCancelled(FBRequest& request) override;
    // NXStreamDelegate, from the connection's thread.
    void readBytesTotalByteCount(std::uint64_t delivered, std::uint64_t total) override;
    // Called on the connection's thread; the acquire load pairs with the release stores in upload
    // and in the alert dismissal.
    bool mIsUploadCancelled() const override { return mIsUploadCancelled_.load(std::memory_order_acquire); }
    // The permission dialog.
    void dialogDidSucceed(FBDialog& dialog) override;
    void dialogDidCancel(FBDialog& dialog) override;
    void dialogDidFailWithError(FBDialog& dialog, const platform::URLError& error) override;
    // The progress alert and the outcome alerts.
    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    void textViewEditingDone();

    // The alert's title and message for an upload that failed with `code`.
    struct UploadErrorText {
        const char* title;
        const char* message;
    };
    // Every code outside the listed ones gets the generic unknown-error text.
    static UploadErrorText uploadErrorText(int code);

    const std::shared_ptr<platform::Button>& mConnectButton() const { return mConnectButton_; }
    const std::shared_ptr<platform::Button>& mShareButton() const { return mShareButton_; }
    const std::shared_ptr<platform::TextField>& mTitle() const { return mTitle_; }
    const std::shared_ptr<platform::TextField>& mPhotoCaption() const { return mPhotoCaption_; }
    const std::shared_ptr<platform::TextView>& mDescription() const { return mDescription_; }
    const std::shared_ptr<platform::ScrollView>& mScrollView() const { return mScrollView_; }
    const std::shared_ptr<platform::Label>& mStatusLabel() const { return mStatusLabel_; }
    const std::shared_ptr<platform::AlertView>& mCancelAlertView() const { return mCancelAlertView_; }
    const std::shared_ptr<platform::ProgressView>& mProgressView() const { return mProgressView_; }
    const std::shared_ptr<FBRequest>& mUpLoadRequest() const { return mUpLoadRequest_; }

private:
    std::shared_ptr<NXFacebookViewController> self();
    void showSignedIn(bool signedIn);
    void setBackEnabled(bool enabled);
    void displayProgress();
    void closeProgressAlert();
    void signOutAfterExpiry();

    std::shared_ptr<platform::Button> mConnectButton_;
    std::shared_ptr<platform::Button> mShareButton_;
    std::shared_ptr<platform::TextField> mTitle_;
    std::shared_ptr<platform::TextField> mPhotoCaption_;
    std::shared_ptr<platform::TextView> mDescription_;
    std::shared_ptr<platform::View> mCaptionViewCell_;
    std::shared_ptr<platform::View> mVideoTitleViewCell_;
    std::shared_ptr<platform::Label> mStatusLabel_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    // Exists only while the login dialog is open; either login result resets it.
    std::shared_ptr<FBLoginDialog> mFaceBookDialog_;
    // Held as the base FBDialog; each of the three dialog outcomes clears it.
    std::shared_ptr<FBDialog> permissionDialog_;
    // The current video upload. Answers from any other request are ignored, and success, failure
    // and a cancel from the alert all clear it.
    std::shared_ptr<FBRequest> mUpLoadRequest_;
    std::int64_t mActivePhotoId_ = 0;
    // Set together with mCancelAlertView_ by displayProgress and cleared together with it; the
    // posted progress updates check it before touching the bar.
    std::shared_ptr<platform::ProgressView> mProgressView_;
    // A null alert means no upload is pending, which upload checks after its delay.
    std::shared_ptr<platform::AlertView> mCancelAlertView_;
    bool mIsRequestForPhotoUpload_ = false;
    // Atomic because the connection's thread reads it while the main thread writes it.
    std::atomic<bool> mIsUploadCancelled_ = false;
    std::shared_ptr<NXFacebookViewControllerDelegate> mDelegate_;
    // Holds the delayed upload call, so dismissing the progress alert can drop it.
    platform::DelayedCalls delayedCalls_;
};
