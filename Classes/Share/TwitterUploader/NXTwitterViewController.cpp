/*
 * Builds and runs the Twitter screen in one of two layouts: a sign-in and sign-out panel before a
 * photo upload, or a video layout where the user signs in, types a message and posts the video.
 * Button taps go to the shared NXTwitterManager, which reports sign-in results, upload progress
 * and the upload outcome back through the NXTwitterManagerDelegate methods here. Sign-in shows a
 * spinner found again by spinnerTag, and every sign-in report removes it and re-enables the
 * sign-in buttons. A post shows a progress bar inside an alert: the alert's tag decides whether
 * its dismissal cancels the upload, so closing it from code changes the tag first. Editing the
 * message scrolls the content up by editingOffset and adds a Done button, and ending the edit
 * undoes both.
 */
#include "Classes/Share/TwitterUploader/NXTwitterViewController.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Classes/Share/TwitterUploader/NXTwitterManager.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/LocalizedFormat.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextView.h"

namespace {

constexpr double signInDelay = 0.2;
constexpr double margin = 20;
// How far the content scrolls up while the message is typed.
constexpr double editingOffset = 150;
const platform::Color titleColour { 0, 0.89, 1.0, 1.0 };
const platform::Color background { 0.12, 0.12, 0.14, 1 };
const platform::Color statusColour { 0.85, 0.85, 0.9, 1 };

bool connected()
{
    // Any status other than NotReachable counts as connected.
    return platform::Reachability::shared().internetConnectionStatus() != platform::NetworkStatus::NotReachable;
}

std::shared_ptr<platform::Label> statusLabel(const platform::Rect& frame)
{
    auto label = platform::Label::create(frame);
    label->setFont(platform::Font::boldSystemFont(16));
    label->setTextColor(statusColour);
    label->setBackgroundColor(std::nullopt);
    label->setTextAlignment(platform::TextAlignment::Center);
    return label;
}

std::shared_ptr<platform::Button> textButton(const platform::Rect& frame)
{
    return platform::Button::create(platform::ButtonType::RoundedRect, frame);
}

void setButtonTitle(const std::shared_ptr<platform::Button>& button, const char* title)
{
    // The helpers below skip a null widget because each layout creates only its own widgets and
    // leaves the other layout's members null.
    if (button)
        button->setTitle(platform::localizedString(title), platform::ControlState::Normal);
}

void setText(const std::shared_ptr<platform::Label>& label, const char* text)
{
    if (label)
        label->setText(platform::localizedString(text));
}

void setEnabled(const std::shared_ptr<platform::Button>& button, bool enabled)
{
    if (button)
        button->setEnabled(enabled);
}

}

std::shared_ptr<NXTwitterViewController> NXTwitterViewController::initWithNibName(const std::string& layout)
{
    // make_shared is needed because self() calls shared_from_this, which requires the controller
    // to be owned by a shared_ptr.
    auto controller = std::make_shared<NXTwitterViewController>();
    controller->layout_ = layout;
    return controller;
}

std::shared_ptr<NXTwitterViewController> NXTwitterViewController::self()
{
    // Valid only once a shared_ptr owns the controller, which initWithNibName ensures.
    return std::static_pointer_cast<NXTwitterViewController>(shared_from_this());
}

// --- Screen life ----------------------------------------------------------------------------------

void NXTwitterViewController::loadView()
{
    const platform::Rect screen = platform::Screen::mainScreen().applicationFrame();
    // The root and scroll view fill the frame below the navigation bar; the content size equals
    // that frame, so nothing scrolls until editing enlarges it.
    const double height = screen.height() - platform::NavigationBar::height;
    auto root = platform::View::create({ 0, 0, screen.width(), height });
    root->setBackgroundColor(background);
    mScrollView_ = platform::ScrollView::create({ 0, 0, screen.width(), height });
    mScrollView_->setContentSize({ screen.width(), height });
    mScrollView_->setBackgroundColor(std::nullopt);
    root->addSubview(mScrollView_);
    // Any layout name other than VideoLayout gets the photo layout.
    if (layout_ == VideoLayout)
        buildVideoLayout(*mScrollView_);
    else
        buildPhotoLayout(*mScrollView_);

    mTitleLabel_ = platform::Label::create({ 0, 0, 150, 44 });
    mTitleLabel_->setNumberOfLines(1);
    mTitleLabel_->setTextColor(titleColour);
    mTitleLabel_->setBackgroundColor(std::nullopt);
    mTitleLabel_->setTextAlignment(platform::TextAlignment::Center);
    mTitleLabel_->setLineBreakMode(platform::LineBreakMode::MiddleTruncation);
    mTitleLabel_->setFont(platform::Font::named("Verdana", 18));
    // A long title shrinks from 18 down to 14 points before it is truncated in the middle.
    mTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    mTitleLabel_->setMinimumFontSize(14);
    mTitleLabel_->setText(platform::localizedString("Twitter"));
    navigationItem().titleView = mTitleLabel_;
    setView(root);
}

void NXTwitterViewController::buildPhotoLayout(platform::View& content)
{
    const double width = content.bounds().size.width;
    mPhotoLoginStatusLabel_ = statusLabel({ margin, 40, width - 2 * margin, 24 });
    mPhotoLoginStatusLabel_->setAccessibilityLabel("Twitter Status");
    content.addSubview(mPhotoLoginStatusLabel_);
    // Centres a 160-wide button: with a width of 320 it starts at x = 80.
    mLoginButton_ = textButton({ (width - 160) / 2, 80, 160, 40 });
    mLoginButton_->addTarget(self(), &NXTwitterViewController::loginLogout, platform::ControlEvents::TouchUpInside);
    content.addSubview(mLoginButton_);
}

// Typing scrolls the content up by editingOffset, which must leave the sign-in state, the message
// and its field between the bar and the keyboard: they sit below the video's picture, which
// scrolls away.
void NXTwitterViewController::buildVideoLayout(platform::View& content)
{
    const double width = content.bounds().size.width;
    // The picture spans y 12 to 138, which stays above editingOffset, so the 150-point scroll
    // during editing moves it out of view entirely.
    auto picture = platform::ImageView::create({ margin, 12, width - 2 * margin, editingOffset - 24 });
    picture->setContentMode(platform::ContentMode::ScaleAspectFit);
    picture->setBackgroundColor(std::nullopt);
    // mActivePhotoId_ is read only here, so setMActivePhotoId must be called before the view
    // loads.
    if (auto media = VKDataSource::sharedDataSource()->getMediaforID(mActivePhotoId_))
        picture->setImage(VKMediaBase::readImage(media->getMediumImagePath()));
    content.addSubview(picture);

    const double top = editingOffset;
    // The label is 110 narrower than the content, which leaves room for the 100-wide button at the
    // right edge with a 10-point gap.
    mVideoLoginStatusLabel_ = statusLabel({ margin, top, width - 2 * margin - 110, 40 });
    mVideoLoginStatusLabel_->setTextAlignment(platform::TextAlignment::Left);
    mVideoLoginStatusLabel_->setAccessibilityLabel("Twitter Status");
    content.addSubview(mVideoLoginStatusLabel_);
    mVideoLoginButton_ = textButton({ width - margin - 100, top, 100, 40 });
    mVideoLoginButton_->addTarget(
        self(), &NXTwitterViewController::loginLogout, platform::ControlEvents::TouchUpInside);
    content.addSubview(mVideoLoginButton_);

    auto caption = statusLabel({ margin, top + 48, width - 2 * margin, 20 });
    caption->setTextAlignment(platform::TextAlignment::Left);
    caption->setFont(platform::Font::systemFont(14));
    caption->setText(platform::localizedString("Message"));
    content.addSubview(caption);
    // The white area runs from top + 72 to top + 168, and the text view sits 5 points inside it on
    // every side.
    mDescriptionArea_ = platform::View::create({ margin, top + 72, width - 2 * margin, 96 });
    mDescriptionArea_->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    content.addSubview(mDescriptionArea_);
    mDescription_ = platform::TextView::create({ 5, 5, width - 2 * margin - 10, 86 });
    mDescription_->setAccessibilityLabel("Message");
    mDescription_->setFont(platform::Font::systemFont(15));
    // The text view reports to this controller, which is what calls textFieldDidBeginEditing and
    // textFieldDidEndEditing.
    mDescription_->setDelegate(self());
    mDescriptionArea_->addSubview(mDescription_);

    // Placed 16 points below the message area (top + 184).
    mShareButton_ = textButton({ (width - 200) / 2, top + 184, 200, 44 });
    setButtonTitle(mShareButton_, "Share on Twitter");
    mShareButton_->addAction(
        platform::weakCallback(self(), &NXTwitterViewController::share), platform::ControlEvents::TouchUpInside);
    content.addSubview(mShareButton_);
}

void NXTwitterViewController::viewDidLoad()
{
    const auto back = platform::BundleImages::named("BackButton.png");
    // Without the image, the back button falls back to a 52 by 30 frame.
    const platform::Size size = back ? back->size() : platform::Size { 52, 30 };
    auto container = platform::View::create({ 2, 0, 75, 44 });
    container->setBackgroundColor(std::nullopt);
    auto button = platform::Button::create(platform::ButtonType::Custom, { 0, 6, size.width, size.height });
    if (back)
        button->setImage(*back, platform::ControlState::Normal);
    button->setAccessibilityLabel(platform::localizedString("Back"));
    button->addAction(
        platform::weakCallback(self(), &NXTwitterViewController::goBack), platform::ControlEvents::TouchUpInside);
    container->addSubview(button);
    navigationItem().leftBarButtonItem = platform::BarButtonItem::withCustomView(container);

    auto manager = NXTwitterManager::sharedManager();
    // When the manager is already signed in, the screen sets its canUpload and loginStatus flags
    // again and opens in the signed-in state.
    if (manager->loginStatus()) {
        manager->setCanUpload(true);
        manager->setLoginStatus(true);
        showSignedIn(true);
        enableLoginButtons();
    } else {
        showSignedIn(false);
    }
}

void NXTwitterViewController::showSignedIn(bool signedIn)
{
    // One call updates both layouts. The Share button is enabled only while signed in.
    const char* buttonTitle = signedIn ? "Sign out" : "Sign in";
    const char* status = signedIn ? "Logged in." : "Not Logged in.";
    setButtonTitle(mLoginButton_, buttonTitle);
    setButtonTitle(mVideoLoginButton_, buttonTitle);
    setText(mPhotoLoginStatusLabel_, status);
    setText(mVideoLoginStatusLabel_, status);
    setEnabled(mShareButton_, signedIn);
}

void NXTwitterViewController::enableLoginButtons()
{
    // Both buttons are enabled, because loginLogout disables whichever one was tapped.
    setEnabled(mLoginButton_, true);
    setEnabled(mVideoLoginButton_, true);
}

void NXTwitterViewController::removeSpinner()
{
    // Searches the same view that loginLogout adds the spinner to: the navigation controller's
    // view if there is one, otherwise this screen's view.
    auto navigation = navigationController();
    auto host = navigation ? navigation->view() : view();
    if (auto spinner = host ? host->viewWithTag(spinnerTag) : nullptr)
        spinner->removeFromSuperview();
}

// --- Signing in and out ---------------------------------------------------------------------------

void NXTwitterViewController::loginLogout(platform::Control& sender)
{
    auto manager = NXTwitterManager::sharedManager();
    // When signed in, a tap signs out at once: the manager's flags are cleared and the delegate is
    // told. Otherwise a sign-in starts.
    if (manager->loginStatus()) {
        manager->doLogout();
        manager->setCanUpload(false);
        manager->setLoginStatus(false);
        showSignedIn(false);
        if (auto delegate = mDelegate_.lock())
            delegate->twitterDidLogout();
        return;
    }
    if (!connected()) {
        showNetworkAlert();
        return;
    }
    auto spinner = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setFrame({ 130, 240, 40, 40 });
    spinner->setTag(spinnerTag);
    spinner->startAnimating();
    auto navigation = navigationController();
    (navigation ? navigation->view() : view())->addSubview(spinner);
    // The tapped button stays disabled until a sign-in report calls enableLoginButtons.
    sender.setEnabled(false);
    std::weak_ptr<NXTwitterViewController> weak = self();
    // The manager's sign-in runs 0.2 seconds later. It holds only a weak reference, so nothing
    // happens if the screen has gone by then.
    platform::RunLoop::main().postAfter(signInDelay, [weak] {
        if (auto strong = weak.lock())
            NXTwitterManager::sharedManager()->doLoginWithDelegate(strong);
    });
}

void NXTwitterViewController::presentModalViewControllerAnimated(
    const std::shared_ptr<platform::ViewController>& controller, bool animated)
{
    // Lets the manager present its own sign-in screen on top of this one.
    presentModalViewController(controller, animated);
}

void NXTwitterViewController::twitterDidLogin()
{
    removeSpinner();
    enableLoginButtons();
    auto manager = NXTwitterManager::sharedManager();
    manager->setCanUpload(true);
    manager->setLoginStatus(true);
    showSignedIn(true);
    if (auto delegate = mDelegate_.lock())
        delegate->twitterDidLogin();
}

void NXTwitterViewController::authenticatedWithInfo(const platform::Value&)
{
    // Acts only if the manager already reports a sign-in; otherwise this report changes nothing.
    if (NXTwitterManager::sharedManager()->loginStatus())
        twitterDidLogin();
}

void NXTwitterViewController::authenticationFailed(const std::optional<ZWTwitterError>& error)
{
    twitterLoginFailedWithError(error);
}

void NXTwitterViewController::twitterLoginFailedWithError(const std::optional<ZWTwitterError>& error)
{
    removeSpinner();
    enableLoginButtons();
    // A missing error counts as code 0. Code -1001 shows the network alert, ReservedLoginErrorCode
    // shows no alert, and any other code shows the login error alert.
    const int code = error ? error->code : 0;
    if (code == -1001)
        showAlert(platform::localizedString("NETWORK_ALERT_TITLE"), platform::localizedString("NETWORK_ALERT_BODY"));
    else if (code != NXTwitterErrors::ReservedLoginErrorCode)
        showAlert(platform::localizedString("Login Error"), platform::localizedString("User ID or Password mismatch."));
    NXTwitterManager::sharedManager()->setCanUpload(false);
}

void NXTwitterViewController::authenticationCancelled()
{
    removeSpinner();
    enableLoginButtons();
    NXTwitterManager::sharedManager()->setCanUpload(false);
}

void NXTwitterViewController::networkError()
{
    removeSpinner();
    enableLoginButtons();
    showNetworkAlert();
}

// --- Alerts ---------------------------------------------------------------------------------------

void NXTwitterViewController::showAlert(const std::string& title, const std::string& message)
{
    // mAlert_ keeps the alert alive while it is shown. The next showAlert replaces it, and any
    // dismissal clears it.
    mAlert_ = platform::AlertView::create(title, message, self(), platform::localizedString("OK"));
    mAlert_->setTag(plainAlertTag);
    mAlert_->show();
}

void NXTwitterViewController::showNetworkAlert()
{
    showAlert(platform::localizedString("NETWORK_ALERT_TITLE"), platform::localizedString("NETWORK_ALERT_BODY"));
}

void NXTwitterViewController::alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int)
{
    // Only the progress alert, still tagged progressAlertTag, cancels the upload, which means the
    // user pressed Cancel. An alert closed by closeProgressAlert carries closedProgressAlertTag
    // instead.
    if (alert.tag() == progressAlertTag)
        NXTwitterManager::sharedManager()->cancelVideoUpload();
    mAlert_.reset();
}

// --- Posting --------------------------------------------------------------------------------------

void NXTwitterViewController::share()
{
    if (!connected()) {
        showNetworkAlert();
        return;
    }
    if (mDescription_)
        (void)mDescription_->resignFirstResponder(); // the text is read as it stands
    // Each post creates a new progress bar and a new cancel alert.
    displayProgress();
    // On the photo layout mDescription_ is null, so the message is an empty string.
    NXTwitterManager::sharedManager()->uploadVideoWithIdWithMessageDelegate(
        mActivePhotoId_, mDescription_ ? mDescription_->text() : std::string(), self());
}

void NXTwitterViewController::displayProgress()
{
    mProgressView_ = platform::ProgressView::create(platform::ProgressViewStyle::Bar, { 38, 15, 200, 26 });
    mProgressView_->setProgress(0);
    // Cancel is the alert's only button, and it is tagged so that its dismissal cancels the
    // upload.
    mCancelAlertView_ = platform::AlertView::create("", "", self(), platform::localizedString("Cancel"));
    mCancelAlertView_->addContentView(mProgressView_);
    mCancelAlertView_->setTag(progressAlertTag);
    mCancelAlertView_->show();
}

void NXTwitterViewController::requestDidSendBytesTotalExpected(std::uint64_t sent, std::uint64_t total)
{
    // A total of 0 is skipped to avoid dividing by zero.
    if (total == 0)
        return;
    // For example, 512 bytes sent of 2048 gives a progress of 0.25.
    const float progress = static_cast<float>(sent) / static_cast<float>(total);
    // The bar is captured weakly, so an update posted after the bar has been freed does nothing.
    std::weak_ptr<platform::ProgressView> bar = mProgressView_;
    platform::RunLoop::main().post([bar, progress] {
        if (auto strong = bar.lock())
            strong->setProgress(progress);
    });
}

// Closing from code marks the alert first, so that its dismissal never cancels the post.
void NXTwitterViewController::closeProgressAlert(int buttonIndex)
{
    // Only an alert that is still showing is dismissed. The member is cleared in every case.
    if (mCancelAlertView_ && mCancelAlertView_->isVisible()) {
        mCancelAlertView_->setTag(closedProgressAlertTag);
        mCancelAlertView_->dismissWithClickedButtonIndex(buttonIndex, false);
    }
    mCancelAlertView_.reset();
}

void NXTwitterViewController::videoUploadSucceededWithInfo(const platform::Value&)
{
    closeProgressAlert(0);
    // The success alert goes up only after the progress alert has been closed from code.
    showAlert("", platform::localizedString("Video Uploaded successfully."));
}

std::string NXTwitterViewController::uploadErrorMessage(int code)
{
    switch (code) {
    case 1001:
        return platform::localizedString("An unknown error occurred. Please resubmit the request.");
    case 1002:
        return platform::localizedString("The file you are trying to upload might be missing or corrupted.");
    case 1003:
        return platform::localizedString("Message string length exceeds 115 characters.");
    default:
        // Codes without their own text are passed as the format's single argument. For example,
        // code 42 is named in the internal-error message.
        return localizedFormat("Unable to upload due to internal error.", { std::int64_t { code } });
    }
}

// Only a request that found no connection, or lost it, is told as no network; a service that
// answered and refused is named with its code.
void NXTwitterViewController::videoUploadFailedWithError(const ZWTwitterError& error)
{
    // Closed from code before the error alert is shown, so the dismissal does not call
    // cancelVideoUpload.
    closeProgressAlert(5);
    if (NXTwitterErrors::isConnectionFailure(error))
        showNetworkAlert();
    else
        showAlert(platform::localizedString("Upload Error"), uploadErrorMessage(error.code));
}

// --- Leaving and editing --------------------------------------------------------------------------

void NXTwitterViewController::goBack()
{
    removeSpinner();
    // The typed message is handed to the manager before leaving, so it outlives this screen.
    if (mDescription_)
        NXTwitterManager::sharedManager()->setDescription(mDescription_->text());
    auto navigation = navigationController();
    // A screen pushed onto a stack with others below it is popped.
    if (navigation && navigation->viewControllers().size() > 1)
        navigation->popViewController(true);
    else if (navigation)
        navigation->dismissModalViewController(true); // opened on its own, over another screen
}

void NXTwitterViewController::textFieldDidBeginEditing(platform::TextField&)
{
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(platform::localizedString("Done"),
        platform::BarButtonItemStyle::Done,
        platform::weakCallback(self(), &NXTwitterViewController::textViewEditingDone));
    refreshBar();
    // The taller content lets the scroll view reach the editingOffset of 150.
    mScrollView_->setContentSize({ mScrollView_->contentSize().width, 600 });
    mScrollView_->setContentOffset({ 0, editingOffset }, true);
}

void NXTwitterViewController::refreshBar()
{
    // Re-shows the bar's items so that adding or removing the Done button takes effect.
    if (auto navigation = navigationController())
        navigation->navigationBar().showItems(navigation->viewControllers());
}

void NXTwitterViewController::textFieldDidEndEditing(platform::TextField&)
{
    navigationItem().rightBarButtonItem.reset();
    refreshBar();
    // The content size stays at 600; only the offset is reset.
    mScrollView_->setContentOffset({ 0, 0 }, true);
}

void NXTwitterViewController::textViewEditingDone()
{
    if (mDescription_)
        (void)mDescription_->resignFirstResponder(); // ending the edit calls textFieldDidEndEditing
}
