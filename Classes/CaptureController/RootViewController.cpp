/*
 * Builds and runs the camera screen: viewDidLoad lays out the bottom bar and mode switch once,
 * each viewWillAppear creates a photo or video capture controller for mCameraMode_ and adds the
 * flash selector and swap button when the hardware has them, and viewWillDisappear tears that
 * controller down again. Button actions and every deferred step reach the screen through weak
 * references, so they do nothing once it is gone. Button tags hold toggle state: the option
 * button's tag is 1 while the strip is open, the start-record button's is 1 while a default-mode
 * recording runs, and the pause button's is 1 while paused. The LEDFlashMode setting, read by
 * ledFlashMode and written by flashChange, drives both the flash selector and the torch. A mode
 * switch or camera swap stops interaction events, and the deferred step that finishes it starts
 * them again.
 */
#include "Classes/CaptureController/RootViewController.h"

#include "Classes/CaptureController/FanrelButton.h"
#include "Classes/CaptureController/VKPhotoCaptureController.h"
#include "Classes/CaptureController/VKVideoCaptureController.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKBadgeView.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/QuickRoll/QuickRollViewController.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/NXFollowUIController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/View.h"

namespace {

using platform::Control;
using platform::ControlState;
using platform::Rect;

// Taps on the bottom bar's region neither focus nor expose.
constexpr double lowestFocusTapY = 330.0;
// Horizontal positions of the mode-switch knob on its track; switchCameraMode slides it between
// them and setUpModeSwitch places it from the mode at load.
constexpr double knobPhotoX = 33.0;
constexpr double knobVideoX = 69.0;
// Used for both directions of the pending-save badge fade.
constexpr double badgeFadeSeconds = 0.3;

// Loads a bundled image by name and sets it for one control state, Normal unless another is given.
void setImage(platform::Button& button, const char* name, ControlState state = ControlState::Normal)
{
    button.setImage(platform::BundleImages::named(name), state);
}

// The stored flash choice as an index into the selector's items (0 Off, 1 On, 2 Auto when
// offered), narrowed to 16 bits for the casts to flash and torch modes.
std::int16_t ledFlashMode()
{
    return static_cast<std::int16_t>(VKSettingValues::boundedInteger(VKSettingsKeys::LEDFlashMode));
}

// True only in video mode outside the default camera mode; the flash selector then has two items
// and is rebuilt whenever the mode or camera changes.
bool usesOwnRecorder(VKCameraMode mode)
{
    return mode == VKCameraModeVideo && !isDefaultCameraMode();
}

}

// Made through make_shared because self() and the weak captures below rely on shared_from_this.
std::shared_ptr<RootViewController> RootViewController::create()
{
    return std::make_shared<RootViewController>();
}

// Walks from the given view up through its superviews and returns the first whose next responder
// is a RootViewController, so a view deep inside the screen finds it as well as the screen's own
// view.
std::shared_ptr<RootViewController> RootViewController::cameraScreenOfView(const std::shared_ptr<platform::View>& view)
{
    for (auto current = view; current; current = current->superview()) {
        if (auto* screen = dynamic_cast<RootViewController*>(current->nextResponder()))
            return std::static_pointer_cast<RootViewController>(screen->shared_from_this());
    }
    return nullptr;
}

RootViewController::~RootViewController() = default;

// Shared pointer to this screen as its own type; only valid once the screen is owned by a
// shared_ptr, as create() ensures.
std::shared_ptr<RootViewController> RootViewController::self()
{
    return std::static_pointer_cast<RootViewController>(shared_from_this());
}

// The camera's preview shows through where nothing is drawn.
void RootViewController::viewDidLoad()
{
    view()->setBackgroundColor(std::nullopt);
    // The flag starts clear because no recording with the program's own recorder is running yet.
    mShouldStopVideoAtBackGround_ = false;
    setUpBottomBar();
    // The follow controller only exists once handleApplicationWillEnterForegroundCallback has made
    // it, so on a first load this is usually skipped.
    if (mFollowUIController_)
        mFollowUIController_->setupFollowView();
}

// Creates a custom button in the given view and binds the member-function action to TouchUpInside;
// the closure holds only a weak reference, so a tap after the screen is destroyed does nothing.
std::shared_ptr<platform::Button> RootViewController::addBarButton(const std::shared_ptr<platform::View>& bar,
    const Rect& frame, void (RootViewController::*action)(platform::Control*))
{
    auto button = platform::Button::create(platform::ButtonType::Custom, frame);
    std::weak_ptr<RootViewController> weak = self();
    button->addAction(
        [weak, action](Control& sender) {
            if (auto strong = weak.lock())
                ((*strong).*action)(&sender);
        },
        platform::ControlEvents::TouchUpInside);
    bar->addSubview(button);
    return button;
}

void RootViewController::setUpBottomBar()
{
    // The bar lies along the bottom 70 points of a 320-wide view; it is created here but only put
    // into the view by viewWillAppear or switchMode.
    mBottomBarView_ = platform::View::create(Rect { 0, 410, 320, 70 });
    mBottomBarView_->setBackgroundColor(std::nullopt);
    auto strip = platform::ImageView::withImage(platform::BundleImages::named("BottomStrip.png"));
    strip->setFrame(Rect { 0, 7, 320, 68 });
    mBottomBarView_->addSubview(strip);

    mOptionButton_ = addBarButton(mBottomBarView_, Rect { 0, 19, 60, 48 }, &RootViewController::showFeatures);
    setImage(*mOptionButton_, "OptionMain.png");
    setImage(*mOptionButton_, "OptionMainGlow.png", ControlState::Highlighted);
    setImage(*mOptionButton_, "OptionMainGrey.png", ControlState::Disabled);
    mOptionButton_->setAccessibilityLabel("Options");
    // Tag 0 means the option strip is closed; showFeatures flips it.
    mOptionButton_->setTag(0);

    mQuickRollButton_ = addBarButton(mBottomBarView_, Rect { 66, 19, 60, 48 }, &RootViewController::showQuickRoll);
    setImage(*mQuickRollButton_, "PhotoLibrary.png");
    setImage(*mQuickRollButton_, "PhotoLibraryGlow.png", ControlState::Highlighted);
    setImage(*mQuickRollButton_, "PhotoLibraryGrey.png", ControlState::Disabled);
    mQuickRollButton_->setAccessibilityLabel("Vudod Uviz");

    mBGSavingBadge_ = VKBadgeView::initWithFrame(Rect { 27, 0, 22, 22 });
    mBGSavingBadge_->setHidden(true);
    mBGSavingBadge_->setAccessibilityLabel("Pending saves");
    mBottomBarView_->addSubview(mBGSavingBadge_);

    // The photo shutter and the start-record button below share one frame and one action;
    // capturePhoto branches on mCameraMode_, and switchCameraMode shows only the one that fits the
    // mode.
    mCameraButton_ = addBarButton(mBottomBarView_, Rect { 130, 3, 69, 69 }, &RootViewController::capturePhoto);
    setImage(*mCameraButton_, "CameraIcon_Function.png");
    setImage(*mCameraButton_, "CameraIconDisable.png", ControlState::Disabled);
    mCameraButton_->setAccessibilityLabel("Shutter");

    mVideoStartRecordButton_ = addBarButton(
        mBottomBarView_, Rect { 130, 3, 69, 69 }, &RootViewController::capturePhoto);
    setImage(*mVideoStartRecordButton_, "VideoSelected.png");
    setImage(*mVideoStartRecordButton_, "VideoCamGrey.png", ControlState::Disabled);
    mVideoStartRecordButton_->setAccessibilityLabel("Record");
    mVideoStartRecordButton_->setHidden(true);

    // The stop and pause buttons stay hidden until a recording with the program's own recorder
    // starts (state 1 of updateBottombarUIForVideoCaptureState).
    mVideoStopRecordButton_ = addBarButton(
        mBottomBarView_, Rect { 251, 9, 69, 69 }, &RootViewController::stopVideoCapture);
    setImage(*mVideoStopRecordButton_, "VideoRecording.png");
    setImage(*mVideoStopRecordButton_, "StopGlow.png", ControlState::Highlighted);
    setImage(*mVideoStopRecordButton_, "StopGrey.png", ControlState::Disabled);
    mVideoStopRecordButton_->setAccessibilityLabel("Stop");
    mVideoStopRecordButton_->setHidden(true);

    // Pause sits in the option button's frame; state 1 hides the option button while the pause
    // button is visible.
    mRecordPauseButton_ = addBarButton(
        mBottomBarView_, Rect { 0, 19, 60, 48 }, &RootViewController::pauseResumeVideoCapture);
    setImage(*mRecordPauseButton_, "Pause.png");
    // The Selected image shows while paused, since states 3 and 4 set selected to match the
    // button's tag.
    setImage(*mRecordPauseButton_, "Record.png", ControlState::Selected);
    setImage(*mRecordPauseButton_, "PauseGrey.png", ControlState::Disabled);
    mRecordPauseButton_->setAccessibilityLabel("Pause");
    mRecordPauseButton_->setHidden(true);

    setUpModeSwitch();
}

void RootViewController::setUpModeSwitch()
{
    // Holds the two mode icons, the track, the knob and the transparent switch button laid over
    // them; state 1 hides the whole group while recording.
    mCameraModeOptionView_ = platform::View::create(Rect { 206, 22, 109, 48 });
    mCameraModeOptionView_->setBackgroundColor(std::nullopt);
    mBottomBarView_->addSubview(mCameraModeOptionView_);
    mPhotoCameraImage_ = platform::ImageView::withImage(platform::BundleImages::named("PhotoCamera.png"));
    mPhotoCameraImage_->setFrame(Rect { 29, -3, 30, 30 });
    mCameraModeOptionView_->addSubview(mPhotoCameraImage_);
    mVideoCameraImage_ = platform::ImageView::withImage(platform::BundleImages::named("VideoCamera.png"));
    mVideoCameraImage_->setFrame(Rect { 67, -2, 30, 30 });
    mCameraModeOptionView_->addSubview(mVideoCameraImage_);
    auto track = platform::ImageView::withImage(platform::BundleImages::named("Bar.png"));
    track->setFrame(Rect { 32, 24, 62, 18 });
    mCameraModeOptionView_->addSubview(track);
    mCameraModeOptionPointer_ = platform::ImageView::withImage(platform::BundleImages::named("BarButton.png"));
    // The knob starts at whichever end matches the mode the screen loads in.
    mCameraModeOptionPointer_->setFrame(
        Rect { mCameraMode_ == VKCameraModeVideo ? knobVideoX : knobPhotoX, 24, 24, 18 });
    mCameraModeOptionView_->addSubview(mCameraModeOptionPointer_);
    mPhotoVideoSwitch_ = addBarButton(
        mCameraModeOptionView_, Rect { 23, 10, 81, 35 }, &RootViewController::switchCameraMode);
    mPhotoVideoSwitch_->setAccessibilityLabel("Photo/Video");
}

// Creates the swap button only once and sits it on the screen's own view rather than the bar;
// later calls just show it and raise it above the preview.
void RootViewController::setupSwapCameraUI()
{
    if (!mCameraToggleButton_) {
        mCameraToggleButton_ = addBarButton(view(), Rect { 240, 8, 72, 32 }, &RootViewController::swapCamera);
        setImage(*mCameraToggleButton_, "CameraSwap.png");
        mCameraToggleButton_->setAccessibilityLabel("Swap camera");
        mCameraToggleButton_->setTag(0);
    }
    mCameraToggleButton_->setHidden(false);
    view()->bringSubviewToFront(mCameraToggleButton_);
}

// Builds the flash selector if none exists, then applies its current choice through flashChange.
// With the program's own recorder there is no Auto item, so a stored 2 would be out of range.
void RootViewController::setupFlashLED()
{
    const auto led = ledFlashMode();
    const bool twoItems = usesOwnRecorder(mCameraMode_);
    if (!mFlashViewButton_) {
        std::vector<std::string> items { platform::localizedString("Off"), platform::localizedString("On") };
        if (!twoItems)
            items.push_back(platform::localizedString("Auto"));
        // Example: stored Auto (2) with two items selects Off (0); with three items the stored
        // value is used as it is.
        const std::int32_t selected = twoItems && led == 2 ? 0 : led;
        mFlashViewButton_ = FanrelButton::initWithPointTitleButtonNamesSelectedItem(
            platform::Point { 8, 8 }, "LEDFlash.png", items, selected);
        mFlashViewButton_->setAccessibilityLabel("Flash");
        std::weak_ptr<RootViewController> weak = self();
        // ValueChanged goes to flashChange through a weak reference, just as the bar buttons'
        // actions do.
        mFlashViewButton_->addAction(
            [weak](Control& sender) {
                if (auto strong = weak.lock())
                    strong->flashChange(&sender);
            },
            platform::ControlEvents::ValueChanged);
        view()->addSubview(mFlashViewButton_);
    }
    // Runs even when the selector already existed, so the capture controller gets the stored flash
    // and torch choice each time the screen appears; it also writes the selected item back to the
    // setting.
    flashChange(mFlashViewButton_.get());
    mFlashViewButton_->setHidden(false);
    view()->bringSubviewToFront(mFlashViewButton_);
    // The two-item selector reported "Off" for the automatic flash; photo mode offers it again.
    if (twoItems && led == 2)
        platform::UserDefaults::standard().setIntegerForKey(2, VKSettingsKeys::LEDFlashMode);
}

// Dropping the selector lets setupFlashLED build a new one whose item count matches the current
// mode.
void RootViewController::removeFlashSelector()
{
    if (!mFlashViewButton_)
        return;
    mFlashViewButton_->removeFromSuperview();
    mFlashViewButton_.reset();
}

// The device counts requests; a rebuild that appears twice without disappearing must still end
// with none of this screen's left.
void RootViewController::setGeneratesOrientationNotifications(bool generates)
{
    // Idempotent: a repeated true or false changes nothing, so begin and end calls on the device
    // stay paired.
    if (generates == generatesOrientationNotifications_)
        return;
    generatesOrientationNotifications_ = generates;
    auto& device = platform::Device::current();
    if (generates)
        device.beginGeneratingDeviceOrientationNotifications();
    else
        device.endGeneratingDeviceOrientationNotifications();
}

void RootViewController::viewWillAppear(bool)
{
    // The screen should not dim or lock while the camera is showing; viewWillDisappear restores
    // the idle timer.
    platform::Application::shared().setIdleTimerDisabled(true);
    setGeneratesOrientationNotifications(true);
    // Resets the default-mode record toggle so the next shutter tap starts a recording.
    mVideoStartRecordButton_->setTag(0);
    // A rebuild after a session error comes here without a disappearance first.
    if (mMediaCaptureController_) {
        mMediaCaptureController_->destroyCapture();
        mMediaCaptureController_.reset();
    }
    // Photo mode always shows the bottom bar; video mode first resets the record buttons to idle
    // (state 5) and skips the bar only for the default camera mode on an older system.
    if (mCameraMode_ == VKCameraModePhoto) {
        auto controller = std::make_shared<VKPhotoCaptureController>();
        controller->initDefaultWithContainerView(view());
        mMediaCaptureController_ = controller;
        view()->addSubview(mBottomBarView_);
    } else {
        auto controller = std::make_shared<VKVideoCaptureController>();
        controller->initDefaultWithContainerView(view());
        mMediaCaptureController_ = controller;
        updateBottombarUIForVideoCaptureState(5);
        if (!(isDefaultCameraMode() && !isSystemVersion4OrLater())) {
            view()->addSubview(mBottomBarView_);
            freezeBottomBar(false);
        }
    }
    // Set before the follow prompt and the capture controller's own viewWillAppear run, so
    // anything asking isInView during them already sees true.
    inView_ = true;
    // The follow prompt is kept off the screen while the capture controller has a top bar view
    // showing.
    if (!mMediaCaptureController_->isAnyTopBarViewPresent())
        showFollowPromptIfNotVisible();
    mMediaCaptureController_->viewWillAppear();
    std::weak_ptr<RootViewController> weak = self();
    // Registered on every appearance and removed in viewWillDisappear, so a background-save
    // notification only refreshes the badge while the screen is showing.
    badgeObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        BGUpdateBadgeUINotification, nullptr, [weak](const platform::Notification&) {
            if (auto strong = weak.lock())
                strong->backgroundSaveCompleted();
        });
    // Brings the badge up to date right away, because saves may have finished while the screen was
    // covered.
    updateBGSaveBadge();
    if (mMediaCaptureController_->hasFlash())
        setupFlashLED();
    if (mMediaCaptureController_->hasMultipleCameras())
        setupSwapCameraUI();
    // Shows the flash and swap controls just added; the flash selector stays hidden when the front
    // camera is in use.
    hideFlashAndCameraControls(false);
}

void RootViewController::viewDidAppear(bool)
{
    // The bar is frozen right away and unfrozen after a delay, 1.0 s when video capture is
    // available on a system before version 4, otherwise on the next turn of the run loop.
    freezeBottomBar(true);
    const bool slowCamera = isVideoCaptureAvailable() && !isSystemVersion4OrLater();
    std::weak_ptr<RootViewController> weak = self();
    delayedCalls_.after(slowCamera ? 1.0 : 0.0, [weak] {
        if (auto strong = weak.lock())
            strong->freezeBottomBar(false);
    });
    if (mMediaCaptureController_)
        mMediaCaptureController_->viewDidAppearUIUpdation();
}

void RootViewController::viewWillDisappear(bool)
{
    // Undoes viewWillAppear in reverse: idle timer, orientation notifications, then the capture
    // controller.
    platform::Application::shared().setIdleTimerDisabled(false);
    setGeneratesOrientationNotifications(false);
    inView_ = false;
    if (mMediaCaptureController_) {
        // The torch is turned off before the controller goes away; in own-recorder mode the
        // selector is dropped too, so the next appearance rebuilds it for the mode then in effect.
        if (mMediaCaptureController_->hasFlash()) {
            mMediaCaptureController_->setTorchMode(platform::CaptureTorchMode::Off);
            if (!isDefaultCameraMode())
                removeFlashSelector();
        }
        mMediaCaptureController_->viewWillDisappear();
        mMediaCaptureController_->destroyCapture();
        mMediaCaptureController_.reset();
    }
    mBottomBarView_->removeFromSuperview();
    removeFollowPrompt();
    // Stops badge updates until the next viewWillAppear registers again.
    badgeObserver_.remove();
}

void RootViewController::updateBGSaveBadge()
{
    const int pending = VKBGOperations::pendingBackgroundSaveCount();
    // The count is set before choosing a fade, so the hide animation's completion can read it from
    // the badge.
    mBGSavingBadge_->setBageNumber(pending);
    // Zero fades the badge out; a positive count fades it in only if it is hidden, so a visible
    // badge just updates its number.
    if (pending == 0)
        startHideBGSaveBadgeAnimation();
    else if (mBGSavingBadge_->isHidden())
        startUnhideBGSaveBadgeAnimation();
}

void RootViewController::startHideBGSaveBadgeAnimation()
{
    std::weak_ptr<VKBadgeView> badge = mBGSavingBadge_;
    // The completion holds the badge weakly and only hides it, then resets alpha to 1, if the
    // count is still zero when the fade ends.
    platform::Animation::animate(
        badgeFadeSeconds, 0.0, [&] { mBGSavingBadge_->setAlpha(0.0); },
        [badge](bool) {
            auto strong = badge.lock();
            // A save queued while it faded shows the badge again.
            if (!strong || strong->mBadgeNumber() != 0)
                return;
            strong->setHidden(true);
            strong->setAlpha(1.0);
        });
}

void RootViewController::startUnhideBGSaveBadgeAnimation()
{
    // Starts from alpha 0 before unhiding so the badge fades in rather than jumping in.
    mBGSavingBadge_->setAlpha(0.0);
    mBGSavingBadge_->setHidden(false);
    platform::Animation::animate(badgeFadeSeconds, 0.0, [&] { mBGSavingBadge_->setAlpha(1.0); });
}

// Used before any other action so the option strip never stays open behind a new screen or mode.
void RootViewController::closeOptionStripIfOpen()
{
    if (mOptionButton_->tag() == 1)
        showFeatures(mOptionButton_.get());
}

void RootViewController::showFeatures(Control*)
{
    // Tag 0 means the strip is closed, so this call opens it: the follow prompt is removed while
    // it is open and offered again once it closes.
    const bool open = mOptionButton_->tag() == 0;
    if (open)
        removeFollowPrompt();
    else
        showFollowPromptIfNotVisible();
    setImage(*mOptionButton_, open ? "OptionMainGlow.png" : "OptionMain.png");
    mOptionButton_->setTag(open ? 1 : 0);
    if (mMediaCaptureController_)
        mMediaCaptureController_->showFeatures(open);
}

// An unconditional toggle of the option strip, the same as tapping the option button.
void RootViewController::updateOptionStripDisplayState()
{
    showFeatures(mOptionButton_.get());
}

void RootViewController::showQuickRoll(Control*)
{
    // The browser is presented modally over the camera screen, so the camera screen's
    // viewWillDisappear runs and its capture controller is torn down.
    closeOptionStripIfOpen();
    auto browser = QuickRollViewController::create();
    auto navigation = platform::NavigationController::create(browser);
    navigation->navigationBar().setBarStyle(platform::BarStyle::BlackTranslucent);
    navigation->setModalTransitionStyle(platform::ModalTransitionStyle::CoverVertical);
    presentModalViewController(navigation, true);
}

void RootViewController::capturePhoto(Control* sender)
{
    closeOptionStripIfOpen();
    if (!mMediaCaptureController_)
        return;
    // Photo mode hides the top controls for the capture; the capture controller is left to bring
    // them back.
    if (mCameraMode_ == VKCameraModePhoto) {
        hideFlashAndCameraControls(true);
        mMediaCaptureController_->captureMedia(VKCaptureStatePhoto);
        return;
    }
    // Default camera mode on version 4 or later toggles a recording by the record button's tag; a
    // null sender, when the application calls this itself, falls back to that button's own tag.
    if (isDefaultCameraMode() && isSystemVersion4OrLater()) {
        const int tag = sender ? sender->tag() : mVideoStartRecordButton_->tag();
        // The bottom bar is frozen for both start and stop; the capture controller is left to
        // unfreeze it.
        freezeBottomBar(true);
        if (tag == 0) {
            setImage(*mVideoStartRecordButton_, "VideoCamRed.png");
            // On a screen whose scale is above 1 the swap button is hidden while recording.
            if (mCameraToggleButton_ && screenScale() > 1.0F)
                mCameraToggleButton_->setHidden(true);
            mMediaCaptureController_->captureMedia(VKCaptureStateStartVideo);
            mVideoStartRecordButton_->setTag(1);
        } else {
            mMediaCaptureController_->captureMedia(VKCaptureStateStopVideo);
            mVideoStartRecordButton_->setTag(0);
        }
        return;
    }
    // With the program's own recorder, recording starts here and the stop and pause buttons take
    // over the bar (state 1); the flag makes a move to the background stop the recording.
    mMediaCaptureController_->captureMedia(VKCaptureStateStartVideo);
    updateBottombarUIForVideoCaptureState(1);
    mShouldStopVideoAtBackGround_ = true;
}

void RootViewController::stopVideoCapture(Control*)
{
    if (mMediaCaptureController_)
        mMediaCaptureController_->captureMedia(VKCaptureStateStopVideo);
    // Stop always moves to state 2 and clears the flag, even when there is no capture controller.
    updateBottombarUIForVideoCaptureState(2);
    mShouldStopVideoAtBackGround_ = false;
}

void RootViewController::pauseResumeVideoCapture(Control*)
{
    // Tag 0 means recording, so this tap pauses; the tag flips first so state 3 or 4 matches it.
    const bool pause = mRecordPauseButton_->tag() == 0;
    mRecordPauseButton_->setTag(pause ? 1 : 0);
    if (mMediaCaptureController_)
        mMediaCaptureController_->captureMedia(pause ? VKCaptureStatePauseVideo : VKCaptureStateResumeVideo);
    updateBottombarUIForVideoCaptureState(pause ? 3 : 4);
}

// Sets the bar for a video capture state by number; numbers other than 1 to 5 change nothing.
void RootViewController::updateBottombarUIForVideoCaptureState(std::int32_t state)
{
    switch (state) {
    // 1: recording with the program's own recorder began. Start is swapped for stop and pause,
    // both disabled for now, and the option, browser and mode-switch controls and the top controls
    // are hidden.
    case 1:
        // Any pending re-show is cancelled so the follow prompt cannot come back during the
        // recording.
        followReshowCalls_.cancelAll();
        removeFollowPrompt();
        mVideoStartRecordButton_->setHidden(true);
        mVideoStartRecordButton_->setEnabled(false);
        mVideoStopRecordButton_->setHidden(false);
        mVideoStopRecordButton_->setEnabled(false);
        mRecordPauseButton_->setHidden(false);
        mRecordPauseButton_->setSelected(false);
        mRecordPauseButton_->setEnabled(false);
        if (mMediaCaptureController_)
            mMediaCaptureController_->updateZoomSliderFrameForCaptureState(1);
        hideFlashAndCameraControls(true);
        mOptionButton_->setHidden(true);
        mQuickRollButton_->setHidden(true);
        mCameraModeOptionView_->setHidden(true);
        break;
    // 2: stopping. Stop and pause are disabled, and pause takes the grey image that matches its
    // tag, pause or record.
    case 2:
        if (mMediaCaptureController_)
            mMediaCaptureController_->updateUICaptureState(2);
        mVideoStopRecordButton_->setEnabled(false);
        setImage(*mRecordPauseButton_, mRecordPauseButton_->tag() == 0 ? "PauseGrey.png" : "RecordGrey.png",
            ControlState::Disabled);
        mRecordPauseButton_->setEnabled(false);
        break;
    // 3 and 4: paused and resumed; Selected swaps the pause button's image.
    case 3:
        mRecordPauseButton_->setSelected(true);
        break;
    case 4:
        mRecordPauseButton_->setSelected(false);
        break;
    // 5: idle. The bar returns to one enabled start button with the option, browser and
    // mode-switch controls showing, and the pause button's images and tag are reset for the next
    // recording.
    case 5:
        setImage(*mVideoStartRecordButton_, "VideoSelected.png");
        mVideoStartRecordButton_->setTag(0);
        mVideoStartRecordButton_->setHidden(false);
        mVideoStartRecordButton_->setEnabled(true);
        mVideoStopRecordButton_->setHidden(true);
        mVideoStopRecordButton_->setEnabled(true);
        setImage(*mRecordPauseButton_, "PauseGrey.png", ControlState::Disabled);
        mRecordPauseButton_->setHidden(true);
        mRecordPauseButton_->setSelected(false);
        mRecordPauseButton_->setEnabled(true);
        mRecordPauseButton_->setTag(0);
        mOptionButton_->setHidden(false);
        mQuickRollButton_->setHidden(false);
        mCameraModeOptionView_->setHidden(false);
        break;
    default:
        break;
    }
}

// Turns start, pause and stop on or off together.
void RootViewController::enableVideoRecordControls(bool enable)
{
    mVideoStartRecordButton_->setEnabled(enable);
    mRecordPauseButton_->setEnabled(enable);
    mVideoStopRecordButton_->setEnabled(enable);
}

void RootViewController::freezeBottomBar(bool freeze)
{
    mOptionButton_->setEnabled(!freeze);
    (mCameraMode_ == VKCameraModePhoto ? mCameraButton_ : mVideoStartRecordButton_)->setEnabled(!freeze);
    mQuickRollButton_->setEnabled(!freeze);
    mPhotoVideoSwitch_->setEnabled(!freeze);
    // The mode icons go grey while frozen, since the switch button lying over them is disabled.
    mPhotoCameraImage_->setImage(platform::BundleImages::named(freeze ? "PhotoCameraGrey.png" : "PhotoCamera.png"));
    mVideoCameraImage_->setImage(platform::BundleImages::named(freeze ? "VideoCameraGrey.png" : "VideoCamera.png"));
}

// True when there is a flash selector or swap button to manage: a capture controller exists and it
// reports a flash or more than one camera.
bool RootViewController::hasTopControls() const
{
    return mMediaCaptureController_
        && (mMediaCaptureController_->hasMultipleCameras() || mMediaCaptureController_->hasFlash());
}

void RootViewController::hideFlashAndCameraControls(bool hide)
{
    if (!hasTopControls())
        return;
    // Any position other than the back camera counts as front; the flash selector stays hidden
    // there.
    const bool front = mMediaCaptureController_->cameraPosition() != platform::CaptureDevicePosition::Back;
    if (mFlashViewButton_) {
        mFlashViewButton_->setHidden(hide || front);
        if (!hide)
            view()->bringSubviewToFront(mFlashViewButton_);
    }
    if (mCameraToggleButton_) {
        mCameraToggleButton_->setHidden(hide);
        if (!hide)
            view()->bringSubviewToFront(mCameraToggleButton_);
    }
}

// Unlike hideFlashAndCameraControls, freezing only disables and leaves the controls showing;
// unfreezing also applies the front-camera hiding rule and raises both controls.
void RootViewController::freezeFlashAndCameraControls(bool freeze)
{
    if (!hasTopControls())
        return;
    const bool front = mMediaCaptureController_->cameraPosition() != platform::CaptureDevicePosition::Back;
    if (mFlashViewButton_) {
        mFlashViewButton_->setEnabled(!freeze);
        if (!freeze) {
            mFlashViewButton_->setHidden(front);
            view()->bringSubviewToFront(mFlashViewButton_);
        }
    }
    if (mCameraToggleButton_) {
        mCameraToggleButton_->setEnabled(!freeze);
        if (!freeze)
            view()->bringSubviewToFront(mCameraToggleButton_);
    }
}

// Freezing the top of the screen here only removes the follow prompt, and unfreezing offers it
// again.
void RootViewController::freezeTopScreenControls(bool freeze)
{
    if (freeze)
        removeFollowPrompt();
    else
        showFollowPromptIfNotVisible();
}

// Cancelling first leaves at most one pending re-show, so repeated calls push the prompt's return
// back to the last call plus the given seconds.
void RootViewController::freezeAndUnfreezeWithDelay(std::int32_t seconds)
{
    removeFollowPrompt();
    followReshowCalls_.cancelAll();
    std::weak_ptr<RootViewController> weak = self();
    followReshowCalls_.after(seconds, [weak] {
        if (auto strong = weak.lock())
            strong->showFollowPromptIfNotVisible();
    });
}

// When the bottom bar is in the screen's view, the given view is inserted just below it so the bar
// stays on top; otherwise it is simply added on top.
void RootViewController::insertBottomBarAboveView(const std::shared_ptr<platform::View>& other)
{
    if (mBottomBarView_->superview() == view())
        view()->insertSubviewBelowSubview(other, mBottomBarView_);
    else
        view()->addSubview(other);
}

// Does nothing while the bar is off the screen, for example before viewWillAppear adds it.
void RootViewController::bringBottomBarToFront()
{
    if (mBottomBarView_->superview() == view())
        view()->bringSubviewToFront(mBottomBarView_);
}

void RootViewController::removeFollowPrompt()
{
    if (mFollowUIController_)
        mFollowUIController_->removeFollowView();
}

void RootViewController::showFollowPromptIfNotVisible()
{
    if (mFollowUIController_)
        mFollowUIController_->addFollowViewIfNotVisible();
}

// The wait between the switch animation starting and the capture controller being replaced: 0.2 s
// on version 4 or later, otherwise none.
double RootViewController::modeSwitchDelay()
{
    return isSystemVersion4OrLater() ? 0.2 : 0.0;
}

// The wait before the new controller's UI update and the unfreeze. Example: 0.2 s on version 4 or
// later; before it, 1.5 s in default camera mode, otherwise 0.
double RootViewController::switchModeSettleDelay() const
{
    if (isSystemVersion4OrLater())
        return 0.2;
    return isDefaultCameraMode() ? 1.5 : 0.0;
}

void RootViewController::switchCameraMode(Control*)
{
    // Interaction stays off until switchMode's settle step ends it, so no second switch or capture
    // can start in between.
    platform::Application::shared().beginIgnoringInteractionEvents();
    // The knob move below is inside this animation block, so it slides over 0.2 s.
    platform::Animation::beginAnimations("ModeSwitchAnimation");
    platform::Animation::setAnimationDuration(0.2);
    closeOptionStripIfOpen();
    // The mode is flipped and the shutters are swapped at once, so the bar shows the new mode
    // while the capture controller is still the old one.
    const bool toVideo = mCameraMode_ == VKCameraModePhoto;
    mCameraMode_ = toVideo ? VKCameraModeVideo : VKCameraModePhoto;
    mCameraButton_->setHidden(toVideo);
    mVideoStartRecordButton_->setHidden(!toVideo);
    freezeBottomBar(true);
    freezeFlashAndCameraControls(true);
    // The new mode is captured by value, so the deferred switchMode builds the controller for the
    // mode chosen by this tap.
    const auto mode = mCameraMode_;
    std::weak_ptr<RootViewController> weak = self();
    delayedCalls_.after(modeSwitchDelay(), [weak, mode] {
        if (auto strong = weak.lock())
            strong->switchMode(mode);
    });
    auto knob = mCameraModeOptionPointer_->frame();
    knob.origin.x = toVideo ? knobVideoX : knobPhotoX;
    mCameraModeOptionPointer_->setFrame(knob);
    platform::Animation::commitAnimations();
}

void RootViewController::switchMode(VKCameraMode mode)
{
    // Read before the old controller goes, so both deferred steps below use the same delay.
    const double settle = switchModeSettleDelay();
    if (mMediaCaptureController_) {
        // The old controller is torn down before the new one is made, so two controllers never
        // hold the camera at once.
        mMediaCaptureController_->tearDown();
        mMediaCaptureController_.reset();
    }
    if (mode == VKCameraModePhoto) {
        auto controller = std::make_shared<VKPhotoCaptureController>();
        controller->initWithContainerView(view());
        // The bottom bar is added again here in default camera mode.
        if (isDefaultCameraMode())
            view()->addSubview(mBottomBarView_);
        // The controller is held weakly so a later switch can release it before the delayed update
        // runs.
        std::weak_ptr<VKPhotoCaptureController> weakController = controller;
        delayedCalls_.after(settle, [weakController] {
            if (auto strong = weakController.lock())
                strong->viewDidAppearUIUpdation();
        });
        mMediaCaptureController_ = controller;
        // Offers the follow prompt again after the switch.
        freezeTopScreenControls(false);
        if (controller->hasFlash()) {
            // Own-recorder mode rebuilds the selector, now with Auto; the torch is then turned off
            // when the stored choice is On or Auto, since photo mode uses the flash rather than
            // the torch.
            if (!isDefaultCameraMode()) {
                removeFlashSelector();
                setupFlashLED();
            }
            if (ledFlashMode() == 1 || ledFlashMode() == 2)
                controller->setTorchMode(platform::CaptureTorchMode::Off);
        }
    } else {
        auto controller = std::make_shared<VKVideoCaptureController>();
        controller->initWithContainerView(view());
        mMediaCaptureController_ = controller;
        if (controller->hasFlash()) {
            // Default camera mode applies the stored choice straight to the torch; own-recorder
            // mode rebuilds a two-item selector, whose setup applies the choice through
            // flashChange.
            if (isDefaultCameraMode()) {
                controller->setTorchMode(static_cast<platform::CaptureTorchMode>(ledFlashMode()));
            } else {
                removeFlashSelector();
                setupFlashLED();
            }
        }
    }
    std::weak_ptr<RootViewController> weak = self();
    // Ends the interaction block started in switchCameraMode, after the bar and top controls are
    // unfrozen.
    delayedCalls_.after(settle, [weak] {
        auto strong = weak.lock();
        if (!strong)
            return;
        strong->freezeBottomBar(false);
        strong->freezeFlashAndCameraControls(false);
        platform::Application::shared().endIgnoringInteractionEvents();
    });
}

void RootViewController::flashChange(Control* sender)
{
    closeOptionStripIfOpen();
    // Does nothing for a sender that is not a FanrelButton, including a null one.
    auto* selector = dynamic_cast<FanrelButton*>(sender);
    if (!selector)
        return;
    const auto item = selector->selectedItem();
    if (mMediaCaptureController_) {
        // The item index becomes the flash mode, so item order must match the flash mode values.
        mMediaCaptureController_->setFlashMode(static_cast<platform::CaptureFlashMode>(item));
        // Off always turns the torch off; On or Auto also drive the torch, but only in video mode.
        if (item == 0)
            mMediaCaptureController_->setTorchMode(platform::CaptureTorchMode::Off);
        else if (mCameraMode_ == VKCameraModeVideo)
            mMediaCaptureController_->setTorchMode(static_cast<platform::CaptureTorchMode>(item));
    }
    // Stored even without a capture controller, so the next controller picks up the choice.
    platform::UserDefaults::standard().setIntegerForKey(item, VKSettingsKeys::LEDFlashMode);
}

void RootViewController::swapCamera(Control*)
{
    // Interaction stays off until toggleCamera ends it; the 0.1 s wait lets the UI finish before
    // the camera switch.
    platform::Application::shared().beginIgnoringInteractionEvents();
    closeOptionStripIfOpen();
    std::weak_ptr<RootViewController> weak = self();
    delayedCalls_.after(0.1, [weak] {
        if (auto strong = weak.lock())
            strong->toggleCamera();
    });
}

// Switches the camera, then sets the flash and torch for the new position and stores that position
// in the SwapCameraMode setting.
void RootViewController::toggleCamera()
{
    if (mMediaCaptureController_) {
        mMediaCaptureController_->cameraToggle();
        const auto position = mMediaCaptureController_->cameraPosition();
        // The front camera has no flash here, so the selector is hidden and the torch is turned
        // off.
        if (position != platform::CaptureDevicePosition::Back) {
            if (mFlashViewButton_)
                mFlashViewButton_->setHidden(true);
            mMediaCaptureController_->setTorchMode(platform::CaptureTorchMode::Off);
        } else {
            if (mFlashViewButton_)
                mFlashViewButton_->setHidden(false);
            // Back in video mode the torch follows the stored flash choice again.
            if (mCameraMode_ == VKCameraModeVideo)
                mMediaCaptureController_->setTorchMode(static_cast<platform::CaptureTorchMode>(ledFlashMode()));
            if (!isDefaultCameraMode() && mMediaCaptureController_->hasFlash()) {
                removeFlashSelector();
                setupFlashLED();
            }
        }
        platform::UserDefaults::standard().setIntegerForKey(
            static_cast<std::int64_t>(position), VKSettingsKeys::SwapCameraMode);
    }
    // Ends the block from swapCamera even when there is no capture controller.
    platform::Application::shared().endIgnoringInteractionEvents();
}

void RootViewController::touchesEnded(const platform::Touches& touches, const platform::Event& event)
{
    // The base handler runs first; only the first touch is looked at after that.
    ViewController::touchesEnded(touches, event);
    if (touches.empty() || !mMediaCaptureController_)
        return;
    const auto& touch = touches.front();
    const auto point = touch->locationInView(view().get());
    // Example: a single tap at y 200 focuses and exposes at that point on version 4 or later; a
    // tap at y 350 lies in the bar's region and is ignored, as is a double tap.
    if (point.y <= lowestFocusTapY && touch->tapCount() == 1 && isSystemVersion4OrLater()) {
        mMediaCaptureController_->tapToFocus(point);
        mMediaCaptureController_->tapToExpose(point);
    }
}

// Video mode on the back camera with a flash sets the torch from the stored choice; in any other
// case nothing changes.
void RootViewController::setTorchFromLEDInVideoModeOnBackCamera()
{
    if (mMediaCaptureController_ && mMediaCaptureController_->hasFlash() && mCameraMode_ == VKCameraModeVideo
        && mMediaCaptureController_->cameraPosition() == platform::CaptureDevicePosition::Back)
        mMediaCaptureController_->setTorchMode(static_cast<platform::CaptureTorchMode>(ledFlashMode()));
}

void RootViewController::cleanupAfterApplicationResigns()
{
    // The torch is set again before the capture controller cleans up.
    setTorchFromLEDInVideoModeOnBackCamera();
    if (mMediaCaptureController_)
        mMediaCaptureController_->cleanupOnAppResign();
}

void RootViewController::handleApplicationWillEnterForegroundCallback()
{
    // The launch count is handled before deciding whether to show the follow prompt.
    NXFollowUIController::handleFollowDisplayStateOnLaunchCount();
    if (NXFollowUIController::shouldDisplayFollow()) {
        // One prompt per process: made when first due, its box built once and added again.
        if (!mFollowUIController_)
            mFollowUIController_ = NXFollowUIController::initWithOwner(
                shared_from_this(), platform::weakCallback(self(), &RootViewController::freezeBottomBar));
        mFollowUIController_->setupFollowView();
        mFollowUIController_->addFollowView();
    }
    setTorchFromLEDInVideoModeOnBackCamera();
    auto queue = VKBGOperations::sharedPhotoOperations();
    // Background photo saves paused earlier are resumed on return to the foreground.
    if (queue->isOperationQPaused())
        queue->resumeOperationQ();
    if (mMediaCaptureController_)
        mMediaCaptureController_->handleApplicationWillEnterForegroundCallback();
}

void RootViewController::handleApplicationDidEnterBackgroundCallback()
{
    // An own-recorder recording is stopped 0.8 s after the move to the background.
    if (mShouldStopVideoAtBackGround_) {
        std::weak_ptr<RootViewController> weak = self();
        delayedCalls_.after(0.8, [weak] {
            if (auto strong = weak.lock())
                strong->stopVideoRecordingWithDelay();
        });
    }
    removeFollowPrompt();
    if (mMediaCaptureController_)
        mMediaCaptureController_->handleApplicationDidEnterBackgroundCallback();
}

// Stops the recording and clears the flag, so a later background move does not schedule another
// stop.
void RootViewController::stopVideoRecordingWithDelay()
{
    if (mMediaCaptureController_)
        mMediaCaptureController_->captureMedia(VKCaptureStateStopVideo);
    mShouldStopVideoAtBackGround_ = false;
}
