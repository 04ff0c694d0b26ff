/*
 * The photo mode's overlay on the camera screen. It builds the zoom slider, the big-button touch
 * view, the anti-shake level meter, the grid, the white flash view, the tap-to-focus box and, on
 * request, the background-save views and save screens. The option strip's toggles change flags
 * that are stored in user defaults at once, and anti-shake and the timer shut each other out.
 * Anti-shake, driven by accelerometer readings, and the self-timer, driven by a repeating
 * one-second timer, both end in the delegate's captureWithBackgroundSavingOpForState. freezeUI and
 * performSelectorToFreezeUI hide and restore the controls around a shot, and tearDown takes the
 * views down and stops every timer, observer and queued call.
 */
#include "Classes/CaptureController/VKPhotoUIController.h"

#include "Classes/CaptureController/CaptureOverlayParts.h"
#include "Classes/CaptureController/CaptureSaveScreens.h"
#include "Classes/CaptureController/Common/MediaUICallBackDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/CaptureController/VKSoundController.h"
#include "Classes/CaptureController/VKTouchView.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKGeoTagDelegate.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Clients/AccelerometerFilter.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Accelerometer.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/LevelMeter.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Slider.h"

#include <cmath>

using namespace VKSettingsKeys;

namespace {

// Seconds between a toggle on the strip and the camera screen's updateOptionStripDisplayState call
// that closes the strip.
constexpr double optionStripCloseDelay = 0.3;
// Seconds the filtered shake must stay below stillThreshold before anti-shake takes the shot.
constexpr double steadyTimeBeforeShot = 2.0;
constexpr double shakeThreshold = 1.0;
constexpr double stillThreshold = 0.1;

platform::UserDefaults& settings()
{
    return platform::UserDefaults::standard();
}

double screenScale()
{
    // A scale above 1.0 selects the keyframe flash in flashScreenOnCapture over the prepared white
    // view.
    return platform::Screen::mainScreen().scale();
}

double secondsNow()
{
    // Wall-clock seconds for timing the anti-shake steady period. mStartTime_ uses 0.0 to mean
    // that no still period has begun.
    return platform::Clock::seconds(platform::Clock::now().time_since_epoch());
}

std::optional<platform::Image> imageNamed(const std::string& name)
{
    return platform::BundleImages::named(name);
}

}

// The overlay is wrapped in a shared_ptr before any set-up call, because observeGeoTagDenial,
// setupZoomSlider and createViews use weak_from_this or shared_from_this, which need an owner. The
// order matters: the flags are read before createViews, which depends on the big-button, burst and
// grid flags, and the slider exists before createViews hides it and putOnGridlineSetup brings it
// to the front.
std::shared_ptr<VKPhotoUIController> VKPhotoUIController::initWithViewDelegate(
    const std::shared_ptr<platform::View>& view, std::weak_ptr<MediaUICallBackDelegate> delegate)
{
    std::shared_ptr<VKPhotoUIController> overlay(new VKPhotoUIController(view, std::move(delegate)));
    overlay->observeGeoTagDenial();
    overlay->setupOptionButtonsState();
    overlay->setupZoomSlider();
    overlay->createViews();
    return overlay;
}

// Same set-up with an empty delegate pointer.
std::shared_ptr<VKPhotoUIController> VKPhotoUIController::initWithView(const std::shared_ptr<platform::View>& view)
{
    return initWithViewDelegate(view, {});
}

VKPhotoUIController::VKPhotoUIController(
    const std::shared_ptr<platform::View>& view, std::weak_ptr<MediaUICallBackDelegate> delegate)
    : mContainerView_(view)
    , mMediaUICallBackDelegate_(std::move(delegate))
{
}

VKPhotoUIController::~VKPhotoUIController() = default;

// Looked up from the container on each call, so it can be null; every caller checks it.
std::shared_ptr<RootViewController> VKPhotoUIController::cameraScreen() const
{
    return RootViewController::cameraScreenOfView(containerView());
}

void VKPhotoUIController::observeGeoTagDenial()
{
    // The observer holds only a weak pointer, so a late notification after the overlay is gone
    // does nothing. tearDown removes the token.
    geoTagObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
        DidRecievedGeoTagNotification, nullptr, [weak = weak_from_this()](const platform::Notification&) {
            if (auto self = weak.lock())
                self->geoTagInfoRecieved();
        });
}

void VKPhotoUIController::geoTagInfoRecieved()
{
    // Clears both the flag and the stored setting. An open strip keeps its old geotag image until
    // showFeatures rebuilds it.
    mIsGeoTagOn_ = false;
    settings().setBoolForKey(false, GeoTagState);
}

// Set-up at creation

void VKPhotoUIController::setupOptionButtonsState()
{
    mIsAntishakeOn_ = settings().boolForKey(ToggleAntiShake);
    mIsBurstModeShown_ = settings().boolForKey(BurstModeState);
    mIsTimerShown_ = settings().boolForKey(TimerModeState);
    mIsGridShown_ = settings().boolForKey(GridlineState);
    mIsBigButtonEnabled_ = settings().boolForKey(BigButtonState);
    mIsTagOn_ = settings().boolForKey(TagState);
    mIsGeoTagOn_ = settings().boolForKey(GeoTagState);
    // Sounds are prepared here when the timer option is already on; toggleTimerMode does the same
    // when the option is turned on later.
    if (mIsTimerShown_)
        VKSoundController::sharedSoundController()->prepareSoundsInitially();
    // At creation a geotag option that cannot work is turned off without a word.
    if (mIsGeoTagOn_ && !CaptureOverlayParts::startGeoTaggingIfReachable())
        mIsGeoTagOn_ = false;
    // -1 rather than 0, because cleanupOnAppResign treats a count of 0 with the timer shown as a
    // finished countdown, and no countdown has run yet.
    mTimerCount_ = -1;
}

void VKPhotoUIController::setupZoomSlider()
{
    // Makes the slider only once, so a second call adds no second slider or target.
    if (mZoomSlider_)
        return;
    mZoomSlider_ = CaptureOverlayParts::makeZoomSlider();
    // Every slider move goes through zoomPhoto to applyZoom, which sends the value to the delegate
    // as a scale.
    mZoomSlider_->addTarget(shared_from_this(), &VKPhotoUIController::zoomPhoto, platform::ControlEvents::ValueChanged);
    if (auto container = containerView())
        container->addSubview(mZoomSlider_);
}

void VKPhotoUIController::createViews()
{
    auto container = containerView();
    if (!container)
        return;
    mTouchView_ = VKTouchView::initWithFrame({ 0, 0, 320, 427 });
    mTouchView_->setMDelegate(weak_from_this());
    container->addSubview(mTouchView_);

    mLevelMeter_ = platform::LevelMeter::create({ 10, 0, 300, 45 });
    // The meter starts full and hidden. setupAccelerometerWithDelegate shows it, and its
    // visibility decides whether readings are acted on.
    mLevelMeter_->setLevel(1.0);
    mLevelMeter_->setBackgroundColor(platform::Color::clear());
    mLevelMeter_->setHidden(true);
    container->addSubview(mLevelMeter_);

    // With the big button on, the touch view is layered under the slider. It still starts hidden
    // here; viewDidAppearUIUpdationAfterDelay reveals it.
    if (mIsBigButtonEnabled_)
        putOnBigButtonSetup();
    mTouchView_->setHidden(true);
    if (mIsBurstModeShown_)
        mZoomSlider_->setHidden(true);
    // putOnGridlineSetup always unhides the grid, so the next line hides it again when the grid
    // option is off.
    putOnGridlineSetup();
    mGridlineView_->setHidden(!mIsGridShown_);

    // Same frame as the touch view. It is white at 0.7 alpha and takes no touches, so it can cover
    // the preview during a flash without blocking input.
    mFlashView_ = platform::View::create({ 0, 0, 320, 427 });
    mFlashView_->setBackgroundColor(platform::Color::white(1.0, 0.7));
    mFlashView_->setHidden(true);
    mFlashView_->setUserInteractionEnabled(false);
    container->addSubview(mFlashView_);

    mTapToFocusImageView_ = CaptureOverlayParts::makeTapToFocusBox();
    container->addSubview(mTapToFocusImageView_);
}

// Creates the grid view once, shows it and restores the stacking order: the grid goes under the
// touch view, then the bottom bar and the slider go above it. It also unfreezes the flash and
// camera controls.
void VKPhotoUIController::putOnGridlineSetup()
{
    auto container = containerView();
    if (!container)
        return;
    if (!mGridlineView_) {
        mGridlineView_ = platform::View::create({ 0, 0, 320, 428 });
        mGridlineView_->setBackgroundColor(platform::Color::clear());
        mGridlineView_->setUserInteractionEnabled(false);
        auto lines = platform::ImageView::create({ 0, 0, 320, 428 });
        lines->setImage(imageNamed("GridLines.png"));
        mGridlineView_->addSubview(lines);
        container->addSubview(mGridlineView_);
    }
    mGridlineView_->setHidden(false);
    // Keeps the big-button touch view above the grid lines whenever both are on.
    if (mIsBigButtonEnabled_ && mTouchView_)
        container->insertSubviewBelowSubview(mGridlineView_, mTouchView_);
    auto screen = cameraScreen();
    if (screen)
        screen->bringBottomBarToFront();
    container->bringSubviewToFront(mZoomSlider_);
    if (screen)
        screen->freezeFlashAndCameraControls(false);
}

void VKPhotoUIController::putOnBigButtonSetup()
{
    auto container = containerView();
    if (!container)
        return;
    // The touch view goes to the front and then just below the slider, so the slider stays above
    // the big-button area and usable.
    container->bringSubviewToFront(mTouchView_);
    container->insertSubviewBelowSubview(mTouchView_, mZoomSlider_);
    if (auto screen = cameraScreen())
        screen->freezeFlashAndCameraControls(false);
}

// The option strip

void VKPhotoUIController::showFeatures(bool show)
{
    auto container = containerView();
    if (!container)
        return;
    // Closing restores the slider unless burst mode keeps it hidden. The strip is dropped, not
    // kept hidden, so each opening rebuilds it.
    if (!show) {
        if (!mIsBurstModeShown_)
            mZoomSlider_->setHidden(false);
        if (mOptionMenu_)
            mOptionMenu_->removeFromSuperview();
        mOptionMenu_.reset();
        return;
    }
    // A strip left from an earlier show is removed first, so only one strip is ever on screen.
    if (mOptionMenu_)
        mOptionMenu_->removeFromSuperview();
    mOptionMenu_ = platform::View::create({ 0, 40, 191, 383 });
    mOptionMenu_->setBackgroundColor(platform::Color::clear());
    container->addSubview(mOptionMenu_);
    container->bringSubviewToFront(mOptionMenu_);
    auto strip = platform::ImageView::create({ 0, 0, 191, 385 });
    strip->setImage(imageNamed("VertStrip.png"));
    strip->setContentMode(platform::ContentMode::ScaleToFill);
    mOptionMenu_->addSubview(strip);

    // Geotag shows as on only if location access is allowed as well. Otherwise the flag is cleared
    // here, but the stored setting is left as it was.
    const bool geoTagShownOn = mIsGeoTagOn_ && VKGeoTagDelegate::sharedGeoTagDelegate()->mIsCLAccessAllowed();
    if (!geoTagShownOn)
        mIsGeoTagOn_ = false;
    // One row per button: the on image or the off image is chosen by isOn, and the glow image is
    // used for the highlighted state.
    struct Option {
        const char* label;
        const char* on;
        const char* off;
        const char* glow;
        bool isOn;
        void (VKPhotoUIController::*action)(platform::Control&);
    };
    const Option options[] = {
        { "Anti-shake", "Antishake.png", "AntishakeGrey.png", "AntishakeGlow.png", mIsAntishakeOn_,
            &VKPhotoUIController::toggleAntiShake },
        { "Burst", "Burst.png", "BurstGrey.png", "BurstGlow.png", mIsBurstModeShown_,
            &VKPhotoUIController::toggleBurstMode },
        { "Self-timer", "Timer.png", "TimerGrey.png", "TimerGlow.png", mIsTimerShown_,
            &VKPhotoUIController::toggleTimerMode },
        { "Grid", "Grid.png", "GridGrey.png", "GridGlow.png", mIsGridShown_,
            &VKPhotoUIController::toggleGridLinesMode },
        { "Big button", "BigButton.png", "BigbuttonGrey.png", "BigButtonGlow.png", mIsBigButtonEnabled_,
            &VKPhotoUIController::toggleBigButtonState },
        { "Tags", "Tag.png", "TagGrey.png", "TagGlow.png", mIsTagOn_, &VKPhotoUIController::showTags },
        { "Geotag", "GeoTag.png", "GeoTagGrey.png", "GeoTagGlow.png", geoTagShownOn,
            &VKPhotoUIController::toggleGeoTags },
        { "Settings", "Settings.png", "Settings.png", "SettingsGlow.png", true, &VKPhotoUIController::showSettings },
        { "Information", "Help.png", "Help.png", "HelpGlow.png", true, &VKPhotoUIController::showInfo },
    };
    // Rows are 41 points apart from y=4. The ninth button starts at 4+8*41=332 and ends at 372,
    // inside the 383-point strip.
    double y = 4;
    for (const auto& option : options) {
        auto button = platform::Button::create(platform::ButtonType::Custom, { 6, y, 179, 40 });
        button->setAccessibilityLabel(option.label);
        button->setImage(imageNamed(option.isOn ? option.on : option.off), platform::ControlState::Normal);
        button->setImage(imageNamed(option.glow), platform::ControlState::Highlighted);
        button->addTarget(shared_from_this(), option.action, platform::ControlEvents::TouchUpInside);
        mOptionMenu_->addSubview(button);
        y += 41;
    }
    // The slider stays hidden while the strip is open; freezeUI(false) also keeps it hidden while
    // mOptionMenu_ exists.
    mZoomSlider_->setHidden(true);
}

void VKPhotoUIController::setOptionImage(platform::Control& sender, const char* onImage, const char* offImage, bool on)
{
    // Only a Button sender gets a new image; a control of any other type is left alone.
    if (auto* button = dynamic_cast<platform::Button*>(&sender))
        button->setImage(imageNamed(on ? onImage : offImage), platform::ControlState::Normal);
}

void VKPhotoUIController::closeOptionStripSoon()
{
    // Pending closes are cancelled first, so quick toggles close the strip once, 0.3 seconds after
    // the last one.
    optionStripCalls_.cancelAll();
    optionStripCalls_.after(optionStripCloseDelay, [this] {
        if (auto screen = cameraScreen())
            screen->updateOptionStripDisplayState();
    });
}

void VKPhotoUIController::toggleAntiShake(platform::Control& sender)
{
    mIsAntishakeOn_ = !mIsAntishakeOn_;
    setOptionImage(sender, "Antishake.png", "AntishakeGrey.png", mIsAntishakeOn_);
    // Anti-shake excludes the timer and burst: turning it on clears both flags and their settings.
    // Only the sender's image changes, so the other buttons keep their look until the strip is
    // rebuilt.
    if (mIsAntishakeOn_) {
        mIsTimerShown_ = false;
        mIsBurstModeShown_ = false;
        settings().setBoolForKey(false, TimerModeState);
        settings().setBoolForKey(false, BurstModeState);
    } else {
        // Turning anti-shake off ends any armed reading session at once.
        stopAccelerometer();
    }
    settings().setBoolForKey(mIsAntishakeOn_, ToggleAntiShake);
    closeOptionStripSoon();
}

void VKPhotoUIController::toggleBurstMode(platform::Control& sender)
{
    mIsBurstModeShown_ = !mIsBurstModeShown_;
    setOptionImage(sender, "Burst.png", "BurstGrey.png", mIsBurstModeShown_);
    // Burst turns anti-shake off and resets the zoom to 1, and resetZooming hides the slider in
    // burst mode. Burst leaves the timer as it is, so both can be on.
    if (mIsBurstModeShown_) {
        if (mIsAntishakeOn_) {
            stopAccelerometer();
            mIsAntishakeOn_ = false;
            settings().setBoolForKey(false, ToggleAntiShake);
        }
        resetZooming();
    }
    settings().setBoolForKey(mIsBurstModeShown_, BurstModeState);
    closeOptionStripSoon();
}

void VKPhotoUIController::toggleTimerMode(platform::Control& sender)
{
    mIsTimerShown_ = !mIsTimerShown_;
    setOptionImage(sender, "Timer.png", "TimerGrey.png", mIsTimerShown_);
    // The timer prepares its sounds and turns anti-shake off; burst is not touched.
    if (mIsTimerShown_) {
        VKSoundController::sharedSoundController()->prepareSoundsInitially();
        if (mIsAntishakeOn_) {
            stopAccelerometer();
            mIsAntishakeOn_ = false;
            settings().setBoolForKey(false, ToggleAntiShake);
        }
    }
    settings().setBoolForKey(mIsTimerShown_, TimerModeState);
    closeOptionStripSoon();
}

void VKPhotoUIController::toggleGridLinesMode(platform::Control& sender)
{
    mIsGridShown_ = !mIsGridShown_;
    setOptionImage(sender, "Grid.png", "GridGrey.png", mIsGridShown_);
    // Turning the grid on goes through the full set-up, which also restores the layering; turning
    // it off only hides the view.
    if (mIsGridShown_)
        putOnGridlineSetup();
    else if (mGridlineView_)
        mGridlineView_->setHidden(true);
    settings().setBoolForKey(mIsGridShown_, GridlineState);
    closeOptionStripSoon();
}

void VKPhotoUIController::toggleBigButtonState(platform::Control& sender)
{
    mIsBigButtonEnabled_ = !mIsBigButtonEnabled_;
    setOptionImage(sender, "BigButton.png", "BigbuttonGrey.png", mIsBigButtonEnabled_);
    // Turning it off only hides the touch view; the layering from putOnBigButtonSetup stays.
    if (mIsBigButtonEnabled_)
        putOnBigButtonSetup();
    if (mTouchView_)
        mTouchView_->setHidden(!mIsBigButtonEnabled_);
    settings().setBoolForKey(mIsBigButtonEnabled_, BigButtonState);
    closeOptionStripSoon();
}

void VKPhotoUIController::showTags(platform::Control& sender)
{
    mIsTagOn_ = !mIsTagOn_;
    setOptionImage(sender, "Tag.png", "TagGrey.png", mIsTagOn_);
    settings().setBoolForKey(mIsTagOn_, TagState);
    closeOptionStripSoon();
}

void VKPhotoUIController::toggleGeoTags(platform::Control& sender)
{
    // Geotag turns on only when startGeoTaggingIfReachable succeeds; otherwise an alert is shown
    // and it stays off. Every branch stores the resulting flag.
    if (mIsGeoTagOn_) {
        mIsGeoTagOn_ = false;
    } else if (CaptureOverlayParts::startGeoTaggingIfReachable()) {
        mIsGeoTagOn_ = true;
    } else {
        alertUserWithString(platform::localizedString("NETWORK_ALERT_BODY"));
    }
    setOptionImage(sender, "GeoTag.png", "GeoTagGrey.png", mIsGeoTagOn_);
    settings().setBoolForKey(mIsGeoTagOn_, GeoTagState);
    closeOptionStripSoon();
}

void VKPhotoUIController::alertUserWithString(const std::string& message)
{
    // Empty title, the overlay as the alert's delegate, and tag 1.
    auto alert = platform::AlertView::create("", message, weak_from_this(), platform::localizedString("OK"));
    alert->setTag(1);
    alert->show();
}

void VKPhotoUIController::showSettings(platform::Control&)
{
    // The strip is closed and the zoom reset to 1 before the settings screen opens.
    auto screen = cameraScreen();
    if (screen)
        screen->updateOptionStripDisplayState();
    resetZooming();
    if (screen)
        CaptureOverlayParts::presentSettings(*screen);
}

void VKPhotoUIController::showInfo(platform::Control&)
{
    // Same order as showSettings, for the information screen.
    auto screen = cameraScreen();
    if (screen)
        screen->updateOptionStripDisplayState();
    resetZooming();
    if (screen)
        CaptureOverlayParts::presentInfo(*screen);
}

// Zoom

void VKPhotoUIController::zoomPhoto(platform::Control&)
{
    applyZoom();
}

void VKPhotoUIController::applyZoom()
{
    // The slider value becomes a uniform scale. For example, 2.0 sends scaling(2, 2) to zoomMedia,
    // and 1.0 sends the identity.
    const double value = mZoomSlider_->value();
    if (auto delegate = captureDelegate())
        delegate->zoomMedia(platform::AffineTransform::scaling(value, value));
}

void VKPhotoUIController::resetZooming()
{
    // Back to 1 and sent to the delegate, so the preview and the slider agree.
    mZoomSlider_->setValue(1.0f);
    applyZoom();
    if (mIsBurstModeShown_)
        mZoomSlider_->setHidden(true);
}

void VKPhotoUIController::touchBeganAtPoint(platform::Point)
{
    // With the big button on, any touch on the touch view takes a photo; the point is ignored.
    if (!mIsBigButtonEnabled_)
        return;
    if (auto screen = cameraScreen())
        screen->capturePhoto(nullptr);
}

// Anti-shake

void VKPhotoUIController::startAntishakeCapture()
{
    // Locks the bottom bar and hides the big-button area while waiting for the camera to hold
    // still.
    if (auto screen = cameraScreen())
        screen->freezeBottomBar(true);
    if (mIsBigButtonEnabled_ && mTouchView_)
        mTouchView_->setHidden(true);
    accelerometerCalls_.cancelAll();
    // Queued rather than run at once. stopAccelerometer's cancelAll drops it if anti-shake is
    // turned off or torn down first.
    accelerometerCalls_.after(0, [this] { setupAccelerometerWithDelegate(shared_from_this()); });
}

void VKPhotoUIController::setupAccelerometerWithDelegate(
    const std::shared_ptr<platform::AccelerometerDelegate>& delegate)
{
    // Does nothing while the stored anti-shake setting is off.
    if (!settings().boolForKey(ToggleAntiShake))
        return;
    auto& accelerometer = platform::Accelerometer::sharedAccelerometer();
    // Readings arrive every 0.1 seconds. The filter is made once with (10.0, 5.0) and kept for
    // later sessions.
    accelerometer.setUpdateInterval(0.1);
    accelerometer.setDelegate(delegate);
    if (!mAccFilter_)
        mAccFilter_ = std::make_unique<AccelerometerFilter>(10.0, 5.0);
    // A null delegate leaves the meter hidden, and accelerometerDidAccelerate ignores readings
    // while it is hidden.
    if (mLevelMeter_)
        mLevelMeter_->setHidden(!delegate);
    mStartTime_ = 0.0;
}

// Unlike the set-up above this works whatever the setting says, so that turning the option off
// or tearing the overlay down always ends the readings.
void VKPhotoUIController::stopAccelerometer()
{
    accelerometerCalls_.cancelAll();
    auto& accelerometer = platform::Accelerometer::sharedAccelerometer();
    // The delegate is cleared only if it is this overlay, so another object's readings are not cut
    // off.
    if (accelerometer.delegate().get() == this)
        accelerometer.setDelegate({});
    if (mLevelMeter_)
        mLevelMeter_->setHidden(true);
    mStartTime_ = 0.0;
}

void VKPhotoUIController::accelerometerDidAccelerate(const platform::Acceleration& acceleration)
{
    // Readings count only while the setting is on and the meter is visible, which means anti-shake
    // is armed.
    if (!settings().boolForKey(ToggleAntiShake) || !mLevelMeter_ || mLevelMeter_->isHidden())
        return;
    mAccFilter_->addAcceleration(acceleration.x, acceleration.y, acceleration.z);
    const double shake = std::abs(mAccFilter_->x()) + std::abs(mAccFilter_->y()) + std::abs(mAccFilter_->z());
    if (shake > shakeThreshold) {
        mLevelMeter_->setLevel(1.0);
        mStartTime_ = 0.0;
    } else if (shake >= stillThreshold) {
        mLevelMeter_->setLevel(shake);
        mStartTime_ = 0.0;
    } else {
        mLevelMeter_->setLevel(shake);
        const double now = secondsNow();
        if (mStartTime_ == 0.0)
            mStartTime_ = now;
        if (now - mStartTime_ > steadyTimeBeforeShot)
            antishakeShoot();
    }
    if (mLevelMeter_)
        mLevelMeter_->setNeedsDisplay();
}

void VKPhotoUIController::antishakeShoot()
{
    mZoomSlider_->setEnabled(false);
    mZoomSlider_->setHidden(true);
    if (mIsGridShown_ && mGridlineView_)
        mGridlineView_->setHidden(true);
    // Stopping first hides the meter and clears the delegate, so readings already in flight cannot
    // trigger a second shot.
    stopAccelerometer();
    setupCameraFlash(true);
    // Anti-shake takes a single photo through the delegate.
    if (auto delegate = captureDelegate())
        delegate->captureWithBackgroundSavingOpForState(VKCaptureStatePhoto);
    mStartTime_ = 0.0;
}

// Self-timer

void VKPhotoUIController::startTimerCapture()
{
    auto container = containerView();
    if (!container)
        return;
    if (mTimerImageView_)
        mTimerImageView_->removeFromSuperview();
    // Each countdown makes a fresh digit view at a fixed spot in the middle of the preview.
    mTimerImageView_ = platform::ImageView::create({ 118, 210, 83, 60 });
    mTimerImageView_->setContentMode(platform::ContentMode::Center);
    container->addSubview(mTimerImageView_);
    container->bringSubviewToFront(mTimerImageView_);
    // The settings file may come from an older version or an edit: a limit outside the screen's
    // choices would count down from no picture, or for minutes.
    mTimerCount_ = static_cast<std::int16_t>(VKSettingValues::boundedInteger(TimerLimit));
    // The weak capture means the timer does not keep the overlay alive; resetting mTimedTimer_
    // stops it.
    mTimedTimer_ = platform::Timer::schedule(1.0, platform::Timer::Repeats::Yes, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->captureTimerFired();
    });
}

void VKPhotoUIController::captureTimerFired()
{
    // With a limit of 3, the first three fires show 3.png, 2.png and 1.png (the long sound plays
    // on the 1), and the fourth fire finds 0 and takes the photo, about four seconds after the
    // start.
    if (mTimerCount_ <= 0) {
        endTimerCountDown();
        return;
    }
    playTick();
    if (mTimerImageView_)
        mTimerImageView_->setImage(imageNamed(std::to_string(mTimerCount_) + ".png"));
    --mTimerCount_;
}

void VKPhotoUIController::playTick()
{
    auto sounds = VKSoundController::sharedSoundController();
    // A tick still playing is stopped and prepared again, so each second's tick starts from the
    // beginning.
    if (sounds->stopIfPlaying("TimerSound"))
        sounds->preparePlayingSoundAtVolume("TimerSound", 1.0f);
    sounds->playSoundInLoopWithVolume(mTimerCount_ == 1 ? "TimerLongSound" : "TimerSound", 0, 1.0f);
}

void VKPhotoUIController::endTimerCountDown()
{
    // 0 marks a finished countdown for cleanupOnAppResign. Resetting the timer stops further fires
    // before the capture is asked for.
    mTimerCount_ = 0;
    mTimedTimer_.reset();
    if (mTimerImageView_)
        mTimerImageView_->removeFromSuperview();
    mTimerImageView_.reset();
    if (auto delegate = captureDelegate())
        delegate->captureWithBackgroundSavingOpForState(VKCaptureStatePhoto);
}

// Freezing during a capture

void VKPhotoUIController::setupUIForCapture()
{
    // Freezes the bars, prepares the white flash view, and hides the big-button area and the grid
    // for the shot.
    freezeUI(true);
    setupCameraFlash(true);
    if (mTouchView_)
        mTouchView_->setHidden(true);
    if (mIsGridShown_ && mGridlineView_)
        mGridlineView_->setHidden(true);
}

void VKPhotoUIController::freezeUI(bool freeze)
{
    // Only enabling the slider after a shot would leave it hidden until the option strip is used
    // again; it comes back unless burst mode or the open strip keeps it away.
    if (freeze) {
        mZoomSlider_->setHidden(true);
    } else {
        mZoomSlider_->setEnabled(true);
        mZoomSlider_->setHidden(mIsBurstModeShown_ || mOptionMenu_);
    }
    // Both camera-screen bars follow the same frozen state as the slider.
    if (auto screen = cameraScreen()) {
        screen->freezeBottomBar(freeze);
        screen->freezeTopScreenControls(freeze);
    }
}

void VKPhotoUIController::performSelectorToFreezeUI(bool freeze)
{
    // Full freeze or restore: along with freezeUI it hides or shows the flash preparation, the
    // touch view, the grid and the flash and camera controls. The save screens' actions call it
    // with false.
    freezeUI(freeze);
    setupCameraFlash(freeze);
    if (mIsBigButtonEnabled_ && mTouchView_)
        mTouchView_->setHidden(freeze);
    if (mIsGridShown_ && mGridlineView_)
        mGridlineView_->setHidden(freeze);
    if (auto screen = cameraScreen())
        screen->hideFlashAndCameraControls(freeze);
}

// Tap feedback, appearance, becoming active, tear-down

void VKPhotoUIController::tapToFocusAnimation(platform::Point point)
{
    // Focus pulses the box three times over 0.4 seconds; expose pulses it once over 0.3 seconds.
    tapAnimationAtPoint(point, 0.4, 3);
}

void VKPhotoUIController::tapToExposeAnimation(platform::Point point)
{
    tapAnimationAtPoint(point, 0.3, 1);
}

void VKPhotoUIController::tapAnimationAtPoint(platform::Point point, double duration, int repeats)
{
    auto container = containerView();
    if (container && mTapToFocusImageView_)
        CaptureOverlayParts::animateTapToFocusBox(*mTapToFocusImageView_, *container, point, duration, repeats);
}

void VKPhotoUIController::viewDidAppearUIUpdationAfterDelay(std::int16_t seconds)
{
    // A pending reveal is replaced, so only the last requested delay takes effect.
    appearanceCalls_.cancelAll();
    appearanceCalls_.after(seconds, [this] {
        if (mIsBigButtonEnabled_ && mTouchView_)
            mTouchView_->setHidden(false);
    });
}

void VKPhotoUIController::cleanupOnAppResign()
{
    // Acts only after a finished countdown or in burst mode; otherwise the UI is left as it is.
    const bool countDownFinished = mIsTimerShown_ && mTimerCount_ == 0;
    if (!countDownFinished && !mIsBurstModeShown_)
        return;
    freezeUI(false);
    if (mIsBigButtonEnabled_ && mTouchView_)
        mTouchView_->setHidden(false);
    if (mIsBurstModeShown_)
        mZoomSlider_->setHidden(true);
    if (mIsGridShown_ && mGridlineView_)
        mGridlineView_->setHidden(false);
    setupCameraFlash(false);
    if (auto screen = cameraScreen())
        screen->hideFlashAndCameraControls(false);
}

void VKPhotoUIController::tearDown()
{
    // Only a zoom above 1 is reset, sending the delegate a last scaling(1, 1). The slider is
    // removed from its superview below but not released.
    if (mZoomSlider_ && mZoomSlider_->value() > 1.0f) {
        mZoomSlider_->setValue(1.0f);
        applyZoom();
    }
    // The observer, the queued calls, the countdown timer and the accelerometer are all stopped
    // before the views go.
    geoTagObservation_.remove();
    optionStripCalls_.cancelAll();
    appearanceCalls_.cancelAll();
    mTimedTimer_.reset();
    stopAccelerometer();
    if (saveScreens_)
        saveScreens_->removeFromSuperview();
    saveScreens_.reset();
    // Each view the overlay may have added, in one list, so none is left in the container.
    const std::shared_ptr<platform::View> views[] = { mZoomSlider_, mTouchView_, mLevelMeter_, mGridlineView_,
        mFlashView_, mScreenImageView_, mBGSavingIndicator_, mTapToFocusImageView_, mTimerImageView_, mOptionMenu_ };
    for (const auto& view : views) {
        if (view)
            view->removeFromSuperview();
    }
    mTouchView_.reset();
    mLevelMeter_.reset();
    mGridlineView_.reset();
    mFlashView_.reset();
    mScreenImageView_.reset();
    mBGSavingIndicator_.reset();
    mTapToFocusImageView_.reset();
    mTimerImageView_.reset();
    mOptionMenu_.reset();
}

// Capture feedback and the save screens

void VKPhotoUIController::setupBackgroundSavingUI()
{
    auto container = containerView();
    // Runs once: an existing mScreenImageView_ shows the background-save views are already built.
    if (!container || mScreenImageView_)
        return;
    mScreenImageView_ = platform::ImageView::create({ 0, 0, 320, 436 });
    mScreenImageView_->setBackgroundColor(platform::Color::clear());
    mScreenImageView_->setHidden(true);
    container->addSubview(mScreenImageView_);

    mBGSavingIndicator_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    mBGSavingIndicator_->setCenter({ container->bounds().midX(), container->bounds().midY() });
    container->addSubview(mBGSavingIndicator_);

    // The save screens' buttons call back through weak pointers to saveImageInBG and
    // deleteImageInBG.
    saveScreens_ = CaptureSaveScreens::create(
        container,
        [weak = weak_from_this()](platform::Control* sender) {
            if (auto self = weak.lock())
                self->saveImageInBG(sender);
        },
        [weak = weak_from_this()](platform::Control* sender) {
            if (auto self = weak.lock())
                self->deleteImageInBG(sender);
        });
}

void VKPhotoUIController::setupCameraFlash(bool prepare)
{
    if (!mFlashView_)
        return;
    // On a screen scale above 1, flashScreenOnCapture makes its own view, so the shared one just
    // stays hidden, as it does when the flash is being put away.
    if (screenScale() > 1.0 || !prepare) {
        mFlashView_->setHidden(true);
        return;
    }
    if (auto container = containerView())
        container->bringSubviewToFront(mFlashView_);
    // Left hidden at full alpha, with the bottom bar inserted above it, ready for
    // flashScreenOnCapture.
    mFlashView_->setAlpha(1.0);
    mFlashView_->setHidden(true);
    if (auto screen = cameraScreen())
        screen->insertBottomBarAboveView(mFlashView_);
}

void VKPhotoUIController::flashScreenOnCapture()
{
    auto container = containerView();
    if (!container)
        return;
    // High-scale path: a fresh white view per shot, animated 0 to 1 to 0 over 0.3 seconds and
    // removed when done.
    if (screenScale() > 1.0) {
        auto flash = platform::View::create({ 0, 0, 320, 427 });
        flash->setBackgroundColor(platform::Color::white(1.0, 1.0));
        flash->setAlpha(0.0);
        flash->setUserInteractionEnabled(false);
        container->addSubview(flash);
        if (auto screen = cameraScreen())
            screen->insertBottomBarAboveView(flash);
        // Up to white and down again as key frames: set one after the other in one view
        // animation, the alpha would go from 0 to 0 and the flash never show.
        platform::Animation::addKeyframes(*flash, platform::AnimatedProperty::Alpha, { 0.0, 1.0, 0.0 }, 0.3,
            platform::AnimationCurve::EaseInOut, [flash](bool) { flash->removeFromSuperview(); });
        return;
    }
    if (!mFlashView_)
        return;
    // Other screens: the prepared 0.7-white view is shown and faded to 0 over 0.3 seconds, then
    // flashAnimationDidEnd resets it.
    platform::Animation::beginAnimations("CameraFlashAnimation");
    platform::Animation::setAnimationDuration(0.3);
    platform::Animation::setAnimationDidStop([weak = weak_from_this()](const std::string&, bool) {
        if (auto self = weak.lock())
            self->flashAnimationDidEnd();
    });
    mFlashView_->setHidden(false);
    mFlashView_->setAlpha(0.0);
    platform::Animation::commitAnimations();
}

void VKPhotoUIController::flashAnimationDidEnd()
{
    if (!mFlashView_)
        return;
    // Ends hidden at alpha 1, the state setupCameraFlash leaves it in, so the next shot flashes
    // again.
    mFlashView_->setAlpha(0.0);
    platform::Animation::animate(0.3, 0.0, [flash = mFlashView_] {
        flash->setAlpha(1.0);
        flash->setHidden(true);
    });
}

void VKPhotoUIController::showScreenGrab(platform::ImageView& view, double heightInPoints)
{
    // Fills the view with a screen grab of the given height in points.
    view.setImage(CaptureSaveScreens::screenGrab(heightInPoints));
}

void VKPhotoUIController::startPhotoClickedAnimation()
{
    auto container = containerView();
    if (!container || !mScreenImageView_)
        return;
    if (auto screen = cameraScreen(); screen && screen->mQuickRollButton())
        screen->mQuickRollButton()->setHidden(false);
    container->bringSubviewToFront(mScreenImageView_);
    // A 418-point grab covers the preview, then shrinks into the quick-roll button.
    showScreenGrab(*mScreenImageView_, 418);
    mScreenImageView_->setFrame({ 0, 0, 320, 418 });
    mScreenImageView_->setHidden(false);
    shrinkScreenImageIntoQuickRollButton();
}

void VKPhotoUIController::shrinkScreenImageIntoQuickRollButton()
{
    auto container = containerView();
    auto screen = cameraScreen();
    auto button = screen ? screen->mQuickRollButton() : nullptr;
    // Over 0.5 seconds the frame moves onto the button's frame in container coordinates. Without a
    // container or a button, the frame stays put, but the completion still clears and hides the
    // image.
    platform::Animation::beginAnimations("PhotoClickedAnimation");
    platform::Animation::setAnimationDuration(0.5);
    platform::Animation::setAnimationCurve(platform::AnimationCurve::EaseInOut);
    platform::Animation::setAnimationDidStop([weak = weak_from_this()](const std::string&, bool) {
        if (auto self = weak.lock(); self && self->mScreenImageView_) {
            self->mScreenImageView_->setImage(std::nullopt);
            self->mScreenImageView_->setHidden(true);
        }
    });
    if (container && button)
        mScreenImageView_->setFrame(button->convertRectToView(button->bounds(), container.get()));
    platform::Animation::commitAnimations();
}

void VKPhotoUIController::displayScreenImage()
{
    auto container = containerView();
    if (!container || !mScreenImageView_)
        return;
    mScreenImageView_->setHidden(false);
    container->bringSubviewToFront(mScreenImageView_);
    // A 436-point frozen grab, with the spinner and the bottom bar kept above it.
    // animateScreenImage ends this state by stopping the spinner and shrinking the grab.
    showScreenGrab(*mScreenImageView_, 436);
    mScreenImageView_->setFrame({ 0, 0, 320, 436 });
    container->bringSubviewToFront(mBGSavingIndicator_);
    if (auto screen = cameraScreen())
        screen->bringBottomBarToFront();
    startBGProcessingAnimator();
}

void VKPhotoUIController::animateScreenImage()
{
    auto container = containerView();
    if (!container || !mScreenImageView_)
        return;
    container->bringSubviewToFront(mScreenImageView_);
    stopBGProcessingAnimator();
    shrinkScreenImageIntoQuickRollButton();
}

void VKPhotoUIController::hideScreenImage()
{
    // Hides at once, with no animation, and drops the image.
    if (!mScreenImageView_)
        return;
    mScreenImageView_->setHidden(true);
    mScreenImageView_->setImage(std::nullopt);
}

void VKPhotoUIController::startBGProcessingAnimator()
{
    if (mBGSavingIndicator_)
        mBGSavingIndicator_->startAnimating();
}

void VKPhotoUIController::stopBGProcessingAnimator()
{
    if (mBGSavingIndicator_)
        mBGSavingIndicator_->stopAnimating();
}

void VKPhotoUIController::displayPhotoSaveScreen()
{
    if (!saveScreens_)
        return;
    // Measured as the screen shows, when the bar and the overlay are in the same window.
    auto container = containerView();
    auto screen = cameraScreen();
    const auto bar = screen ? screen->mBottomBarView() : nullptr;
    // The bar's frame is converted only when the bar and the container share a window; otherwise
    // grabHeight is used.
    const bool shown = container && bar && bar->window() && bar->window() == container->window();
    saveScreens_->coverCameraControlsFrom(
        shown ? bar->convertRectToView(bar->bounds(), container.get()).minY() : CaptureSaveScreens::grabHeight);
    saveScreens_->displayPhotoSaveScreen();
}

void VKPhotoUIController::startRemoveManualSaveScreenAnimation()
{
    if (saveScreens_)
        saveScreens_->startRemoveManualSaveScreenAnimation();
}

void VKPhotoUIController::displayBGSavingScreen()
{
    if (saveScreens_)
        saveScreens_->displayBGSavingScreen();
}

void VKPhotoUIController::backgroundSaveCompleted()
{
    if (saveScreens_)
        saveScreens_->backgroundSaveCompleted();
}

void VKPhotoUIController::saveImageInBG(platform::Control*)
{
    // Controls are restored before the delegate is asked to save the waiting photo.
    performSelectorToFreezeUI(false);
    if (auto delegate = captureDelegate())
        delegate->saveMediaInBG();
}

void VKPhotoUIController::deleteImageInBG(platform::Control*)
{
    // Restores the controls, refreshes the badge and animates the manual save screen away; the
    // delegate is not called.
    performSelectorToFreezeUI(false);
    updateBGSaveBadge();
    startRemoveManualSaveScreenAnimation();
}

bool VKPhotoUIController::isBGProgressRequired()
{
    // Equality, not a minimum: a pending count above bgProgressLimit gives false.
    return VKBGOperations::pendingBackgroundSaveCount() == CaptureSaveScreens::bgProgressLimit;
}

void VKPhotoUIController::updateBGSaveBadge()
{
    // These three only forward to the camera screen, and do nothing without one.
    if (auto screen = cameraScreen())
        screen->updateBGSaveBadge();
}

void VKPhotoUIController::startUnhideBGSaveBadgeAnimation()
{
    if (auto screen = cameraScreen())
        screen->startUnhideBGSaveBadgeAnimation();
}

void VKPhotoUIController::startHideBGSaveBadgeAnimation()
{
    if (auto screen = cameraScreen())
        screen->startHideBGSaveBadgeAnimation();
}

std::shared_ptr<platform::View> VKPhotoUIController::mBGContainerView() const
{
    // These four accessors forward to the save screens and return null before
    // setupBackgroundSavingUI or after tearDown.
    return saveScreens_ ? saveScreens_->mBGContainerView() : nullptr;
}

std::shared_ptr<platform::ImageView> VKPhotoUIController::mBGScreenImageView() const
{
    return saveScreens_ ? saveScreens_->mBGScreenImageView() : nullptr;
}

std::shared_ptr<platform::View> VKPhotoUIController::mBGSavingView() const
{
    return saveScreens_ ? saveScreens_->mBGSavingView() : nullptr;
}

std::shared_ptr<platform::Label> VKPhotoUIController::mBGSavingProgressLabel() const
{
    return saveScreens_ ? saveScreens_->mBGSavingProgressLabel() : nullptr;
}
