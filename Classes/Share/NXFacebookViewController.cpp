/*
 * Runs the Facebook screen. In photo mode it shows a caption that goBack stores as the manager's
 * title; in video mode it shows a title, a description and Share. Sign-in goes through a login
 * dialog, and the result comes back through the shared manager as facebookDidLogin or
 * facebookCancel; after a login a permission dialog asks for video_upload. Share shows a progress
 * alert, and after a short wait upload sends the file. Progress comes from the connection's thread
 * and is posted to the main run loop. The person dismissing the progress alert cancels both the
 * pending call and the request.
 */
#include "Classes/Share/NXFacebookViewController.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Share/AccountScreenParts.h"
#include "Classes/Share/FBLoginDialog.h"
#include "Classes/Share/FBPermissionDialog.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextView.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A progress alert closed by the screen rather than by the person is re-tagged first, so that its
// dismissal is never taken for a tap on Cancel.
constexpr int closedByScreenTag = -AccountScreenParts::progressAlertTag;
// The service's code for a session that has expired or been revoked.
constexpr int sessionExpiredCode = 102;
// Seconds between showing the progress alert and starting the upload; upload checks whether the
// alert was dismissed during this gap.
constexpr double uploadDelay = 0.5;
// How far the form scrolls while the description is being edited.
constexpr double descriptionScroll = 140;

}

std::shared_ptr<NXFacebookViewController> NXFacebookViewController::initWithNibNameBundle()
{
    auto screen = std::make_shared<NXFacebookViewController>();
    // This makes the manager send its sign-in results to the new screen, and makes a session if
    // none exists. The manager keeps the screen only weakly, so the caller must hold it.
    NXFacebookManager::sharedManager()->adoptDelegate(screen);
    return screen;
}

std::shared_ptr<NXFacebookViewController> NXFacebookViewController::self()
{
    // The screen must be owned by a shared_ptr, as initWithNibNameBundle makes it; otherwise
    // shared_from_this throws bad_weak_ptr.
    return std::static_pointer_cast<NXFacebookViewController>(shared_from_this());
}

NXFacebookViewController::UploadErrorText NXFacebookViewController::uploadErrorText(int code)
{
    // The sign is dropped, so 350 and -350 give the same text; 102 matches through
    // sessionExpiredCode.
    switch (std::abs(code)) {
    case 261:
        return { "Upload disabled",
            "Video Upload not enabled on your Facebook account. Go to 'Edit Applications' page to enable." };
    case 350:
        return { "Upload Error", "Video file is too large." };
    case 351:
        return { "Upload Error", "Video file was corrupt or invalid." };
    case 352:
        return { "Upload Error", "Video file format is not supported." };
    case 1009:
        return { "Upload Error", "Upload failed due to network error." };
    case sessionExpiredCode:
        return { "Upload Error", "Your Facebook session has expired. Please sign in again." };
    default:
        return { "Upload Error", "An unknown error occurred. Please resubmit the request." };
    }
}

// Screen life.

void NXFacebookViewController::loadView()
{
    mScrollView_ = AccountScreenParts::formView(570);
    auto& form = *mScrollView_;
    double top = 14;
    mStatusLabel_ = AccountScreenParts::addLabelRow(form, top, "Not Logged in.");
    mStatusLabel_->setAccessibilityLabel("Facebook Status");
    mConnectButton_ = platform::Button::create(platform::ButtonType::Custom, { 10, top, 300, 44 });
    mConnectButton_->setAccessibilityLabel(platform::localizedString("Sign in"));
    mConnectButton_->addAction(
        platform::weakCallback(self(), &NXFacebookViewController::connect), platform::ControlEvents::TouchUpInside);
    form.addSubview(mConnectButton_);
    top += 56;
    const double rowsTop = top;
    mPhotoCaption_ = AccountScreenParts::addFieldRow(form, top, "Caption", self());
    mCaptionViewCell_ = mPhotoCaption_->superview();
    // top goes back to rowsTop, so the Title row takes the Caption row's place; viewDidLoad shows
    // only one of the two, by mode.
    top = rowsTop;
    mTitle_ = AccountScreenParts::addFieldRow(form, top, "Title", self());
    mVideoTitleViewCell_ = mTitle_->superview();
    mDescription_ = AccountScreenParts::addTextViewRow(form, top, "Description", self(), 88);
    mShareButton_ = AccountScreenParts::addButtonRow(
        form, top, "Share", platform::weakCallback(self(), &NXFacebookViewController::share));
    setView(mScrollView_);
}

void NXFacebookViewController::viewDidLoad()
{
    navigationItem().titleView = AccountScreenParts::navigationTitleLabel("Facebook");
    navigationItem().leftBarButtonItem = AccountScreenParts::backButtonItem(
        platform::weakCallback(self(), &NXFacebookViewController::goBack));
    // Photo mode hides Share, Title and Description and shows the caption; video mode shows the
    // reverse.
    mShareButton_->setHidden(mIsRequestForPhotoUpload_);
    mCaptionViewCell_->setHidden(!mIsRequestForPhotoUpload_);
    mVideoTitleViewCell_->setHidden(mIsRequestForPhotoUpload_);
    mDescription_->superview()->setHidden(mIsRequestForPhotoUpload_);
    showSignedIn(NXFacebookManager::sharedManager()->canUploadToFacebook());
}

void NXFacebookViewController::showSignedIn(bool signedIn)
{
    // Share can be pressed only while signed in.
    mShareButton_->setEnabled(signedIn);
    mStatusLabel_->setText(platform::localizedString(signedIn ? "Logged in." : "Not Logged in."));
    const char* image = signedIn ? "FacebookLogout.png" : "FacebookLogin.png";
    if (auto picture = platform::BundleImages::named(image))
        mConnectButton_->setImage(*picture, platform::ControlState::Normal);
    mConnectButton_->setAccessibilityLabel(platform::localizedString(signedIn ? "Sign out" : "Sign in"));
}

void NXFacebookViewController::setBackEnabled(bool enabled)
{
    // The back item is made in viewDidLoad; before that there is none and this does nothing.
    if (const auto& back = navigationItem().leftBarButtonItem)
        back->setEnabled(enabled);
}

void NXFacebookViewController::goBack()
{
    auto manager = NXFacebookManager::sharedManager();
    // The caption field's text becomes the manager's title on every exit, in either mode.
    manager->setTitle(mPhotoCaption_->text());
    AccountScreenParts::leave(*this);
}

bool NXFacebookViewController::textFieldShouldReturn(platform::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

// While the description is edited it scrolls up above the keyboard, with Done in the bar.
void NXFacebookViewController::textFieldDidBeginEditing(platform::TextField& field)
{
    // Only the description gets the scroll and the Done handling; it is found by comparing
    // addresses.
    if (&field == mDescription_.get())
        AccountScreenParts::descriptionDidBeginEditing(*this, *mScrollView_, descriptionScroll,
            platform::weakCallback(self(), &NXFacebookViewController::textViewEditingDone));
}

void NXFacebookViewController::textFieldDidEndEditing(platform::TextField& field)
{
    if (&field == mDescription_.get())
        AccountScreenParts::descriptionDidEndEditing(*this, *mScrollView_);
}

void NXFacebookViewController::textViewEditingDone()
{
    mDescription_->resignFirstResponder();
}

// Signing in and out.

void NXFacebookViewController::connect()
{
    auto manager = NXFacebookManager::sharedManager();
    // When already connected, this tap signs out: log out, clear canUpload, refresh the row and
    // tell the opener.
    if (manager->canUploadToFacebook()) {
        manager->session()->logout();
        manager->setCanUpload(false);
        showSignedIn(false);
        if (mDelegate_)
            mDelegate_->facebookDidLogout();
        return;
    }
    // The login dialog opens only when the network can be reached; otherwise only an alert is
    // shown.
    if (!AccountScreenParts::networkIsReachable()) {
        AccountScreenParts::showNetworkAlert();
        return;
    }
    // The manager's delegate is pointed back at this screen, since another screen may have adopted
    // it since. Back stays disabled until facebookCancel or one of the permission dialog's
    // outcomes runs.
    manager->setDelegate(self());
    setBackEnabled(false);
    // Kept in a member so the dialog lives until a result arrives; both results reset it.
    mFaceBookDialog_ = std::make_shared<FBLoginDialog>(manager->session());
    mFaceBookDialog_->show(shared_from_this());
}

void NXFacebookViewController::facebookDidLogin()
{
    showSignedIn(true);
    NXFacebookManager::sharedManager()->setCanUpload(true);
    mFaceBookDialog_.reset();
    // After a sign-in, Back comes back only when this permission dialog succeeds, is cancelled or
    // fails.
    permissionDialog_ = std::make_shared<FBPermissionDialog>(
        NXFacebookManager::sharedManager()->session(), "video_upload");
    permissionDialog_->setDelegate(self());
    permissionDialog_->show(shared_from_this());
    if (mDelegate_)
        mDelegate_->facebookDidLogin();
}

void NXFacebookViewController::facebookCancel()
{
    mFaceBookDialog_.reset();
    setBackEnabled(true);
}

void NXFacebookViewController::dialogDidSucceed(FBDialog&)
{
    permissionDialog_.reset();
    setBackEnabled(true);
}

void NXFacebookViewController::dialogDidCancel(FBDialog&)
{
    permissionDialog_.reset();
    setBackEnabled(true);
}

void NXFacebookViewController::dialogDidFailWithError(FBDialog&, const platform::URLError&)
{
    permissionDialog_.reset();
    setBackEnabled(true);
}

// The video upload.

void NXFacebookViewController::share()
{
    displayProgress();
    // The call is weakly bound and held in delayedCalls_, so dismissing the progress alert within
    // the delay drops it.
    delayedCalls_.after(uploadDelay, platform::weakCallback(self(), &NXFacebookViewController::upload));
}

void NXFacebookViewController::displayProgress()
{
    auto progress = AccountScreenParts::showProgressAlert(self(), 0.05f);
    mCancelAlertView_ = progress.alert;
    mProgressView_ = progress.progressView;
}

void NXFacebookViewController::upload()
{
    // The person may have cancelled during the short wait before the upload.
    if (!mCancelAlertView_)
        return;
    // Cleared before the request starts. The connection's thread reads it through
    // mIsUploadCancelled with acquire order, pairing with this release.
    mIsUploadCancelled_.store(false, std::memory_order_release);
    auto media = VKDataSource::sharedDataSource()->getMediaforID(mActivePhotoId_);
    // Any earlier request is dropped before the new one is made, so its late answers fail the
    // identity checks in the answer handlers.
    mUpLoadRequest_.reset();
    auto manager = NXFacebookManager::sharedManager();
    mUpLoadRequest_ = FBRequest::requestWithSession(manager->session(), self());
    mUpLoadRequest_->setMFilePath(media ? media->getAbsouluteMediaPath() : std::filesystem::path("/nonexistent"));
    mUpLoadRequest_->callParams(
        "facebook.video.upload", { { "title", mTitle_->text() }, { "description", mDescription_->text() } });
}

void NXFacebookViewController::readBytesTotalByteCount(std::uint64_t delivered, std::uint64_t total)
{
    // A total of 0 counts as complete; otherwise the ratio is capped at 1, so 300 of 1200 bytes
    // gives 0.25.
    const float progress = total == 0 ? 1.0f
                                      : std::min(1.0f, static_cast<float>(delivered) / static_cast<float>(total));
    // Only a weak pointer crosses to the main run loop, so a screen gone by then is skipped. The
    // bar is not touched once the upload is cancelled or the alert is closed.
    std::weak_ptr<NXFacebookViewController> weak = self();
    platform::RunLoop::main().post([weak, progress] {
        auto screen = weak.lock();
        if (screen && screen->mProgressView_ && !screen->mIsUploadCancelled())
            screen->mProgressView_->setProgress(progress);
    });
}

void NXFacebookViewController::closeProgressAlert()
{
    if (!mCancelAlertView_)
        return;
    // The members are cleared before the dismissal. The new tag then makes
    // alertViewDidDismissWithButtonIndex return before it would cancel the request.
    auto alert = std::move(mCancelAlertView_);
    mCancelAlertView_.reset();
    mProgressView_.reset();
    alert->setTag(closedByScreenTag);
    if (alert->isVisible())
        alert->dismissWithClickedButtonIndex(0, false);
}

void NXFacebookViewController::requestDidLoad(FBRequest& request, const XMLNode&)
{
    // Answers from any request but the current upload are ignored.
    if (&request != mUpLoadRequest_.get())
        return;
    closeProgressAlert();
    mUpLoadRequest_.reset();
    AccountScreenParts::showAlert("", "Video Uploaded successfully.", self());
}

void NXFacebookViewController::requestDidFailWithError(FBRequest& request, const FBError& error)
{
    if (&request != mUpLoadRequest_.get())
        return;
    mUpLoadRequest_.reset();
    // An expired session signs the screen out before the alert shows, so the row already reads Not
    // Logged in.
    if (error.code == sessionExpiredCode)
        signOutAfterExpiry();
    const auto text = uploadErrorText(error.code);
    AccountScreenParts::showAlert(text.title, text.message, self());
}

void NXFacebookViewController::signOutAfterExpiry()
{
    auto manager = NXFacebookManager::sharedManager();
    manager->session()->logout();
    manager->setCanUpload(false);
    showSignedIn(false);
    if (mDelegate_)
        mDelegate_->facebookDidLogout();
}

void NXFacebookViewController::requestWasCancelled(FBRequest&)
{
    // The alert is closed under the screen's tag, so its dismissal is not taken for a tap on
    // Cancel.
    closeProgressAlert();
}

void NXFacebookViewController::alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int)
{
    // Every dismissal, outcome alerts included, re-enables Back. Only the progress alert, still
    // carrying its original tag, goes on to cancel.
    setBackEnabled(true);
    if (alert.tag() != AccountScreenParts::progressAlertTag)
        return;
    mCancelAlertView_.reset();
    mProgressView_.reset();
    // Set with release order, so the connection's thread sees the cancel, and progress posts still
    // on their way skip the bar.
    mIsUploadCancelled_.store(true, std::memory_order_release);
    // Drops an upload call that is still waiting out uploadDelay.
    delayedCalls_.cancelAll();
    // Moved out first, so the member is already empty while cancel runs.
    if (auto request = std::move(mUpLoadRequest_))
        request->cancel();
}
