/*
 * Runs the still camera screen. It takes a shared capture device chosen by system version, builds
 * the photo overlay controller, and receives finished captures as the device's media delegate. A
 * shot goes from captureMedia to anti-shake, the timer or captureWithBackgroundSavingOpForState,
 * and comes back in didCaptureMediaWithInfo. There a single shot is cropped and stamped if needed,
 * then either queued for a background save or held in mBGImageInfo_ until saveMediaInBG. Burst
 * shots are stored one by one, counted down in mBurstPhotoCount_ with one second between them.
 * Delayed steps go through delayedCalls_ with weak references, and tearDown or destroyCapture
 * cancels them, stops the burst timer and removes the badge observer.
 */
#include "Classes/CaptureController/VKPhotoCaptureController.h"

#include "Classes/CaptureController/Common/CaptureDeviceErrorAlerts.h"
#include "Classes/CaptureController/Common/MediaCaptureDeviceProtocol.h"
#include "Classes/CaptureController/Common/PointOfInterest.h"
#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/CaptureController/Common/VKImagePickerController.h"
#include "Classes/CaptureController/PhotoCropAndStamp.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/CaptureController/VKPhotoUIController.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKGeoTagDelegate.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Classes/QuickRoll/QuickRollViewController.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

namespace Key = VKSettingsKeys;

// The settings offer bursts of 3 to 15 photos.
constexpr std::int16_t largestBurst = 15;
// The frozen screen image shown while a photo is saved, above the bottom bar.
constexpr platform::Size frozenImageSize { 320.0, 418.0 };

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

bool setting(std::string_view key)
{
    return defaults().boolForKey(key);
}

// The code reads 0 as screen flash only, 1 as torch during bursts and 2 as auto. The same number
// is cast to CaptureFlashMode when the flash is restored.
std::int16_t ledFlashMode()
{
    return static_cast<std::int16_t>(VKSettingValues::boundedInteger(Key::LEDFlashMode));
}

// A handset on system 4 or later without video capture is the slow still camera: it flashes and
// shows the shot later.
bool isSlowStillCamera()
{
    return isSystemVersion4OrLater() && !isVideoCaptureAvailable();
}

// Used by unfreezeAfterSave: the controls stay frozen 0.9 s after a queued save on the slow
// camera, 0.5 s otherwise.
double unfreezeDelay()
{
    return isSlowStillCamera() ? 0.9 : 0.5;
}

// Returns nullopt only when no array is stored. Non-string entries are skipped, so an array
// holding only numbers gives an empty vector, not nullopt.
std::optional<std::vector<std::string>> selectedTags()
{
    auto tags = defaults().arrayForKey(Key::SelectedTags);
    if (!tags)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& tag : *tags) {
        if (const auto* text = tag.string())
            texts.push_back(*text);
    }
    return texts;
}

std::optional<PhotoDateStamp> dateStampFromSettings()
{
    // Returns nullopt when the date toggle is off. The colour starts as opaque red; a stored
    // colour dictionary replaces it with its three components and alpha fixed at 1. The text uses
    // the current wall-clock time.
    if (!setting(Key::ToggleDate))
        return std::nullopt;
    const auto format = static_cast<int>(VKSettingValues::boundedInteger(Key::DateFormatIndex));
    platform::Color color { 1.0, 0.0, 0.0, 1.0 };
    if (auto components = defaults().dictionaryForKey(Key::DateColor)) {
        auto component = [&](std::string_view key) { return components->get(key).doubleValue(); };
        color = { component(Key::DateRed), component(Key::DateGreen), component(Key::DateBlue), 1.0 };
    }
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    return PhotoDateStamp { photoDateStampText(format, now), color };
}

// The frozen screen image redrawn at its own size from the top left into a 320 x 418 picture.
std::optional<platform::Image> croppedToFrozenSize(const std::optional<platform::Image>& image)
{
    if (!image)
        return std::nullopt;
    // The picture is 320 x 418 points at the source's scale. Since the source is drawn from the
    // origin at its own size, a larger source loses what lies past the right and bottom edges.
    auto context = platform::BitmapContext::createImageContext(frozenImageSize, false, image->scale());
    if (!context)
        return std::nullopt;
    context->drawImageInRect(*image, platform::Rect { { 0, 0 }, image->size() });
    return context->makeImage();
}

}

VKPhotoCaptureController::VKPhotoCaptureController() = default;

VKPhotoCaptureController::~VKPhotoCaptureController()
{
    // Invalidates any pending burst interval timer when the controller goes away.
    stopBurstModeTimer();
}

// Shared by both init paths. System 4 and later get the shared AVFoundation controller, earlier
// systems the shared image picker. Only when prepareForStills is set is the device asked to
// prepare an image session in the view.
void VKPhotoCaptureController::takeDevice(const std::shared_ptr<platform::View>& view, bool prepareForStills)
{
    mContainerView_ = view;
    if (isSystemVersion4OrLater())
        mMediaCaptureDevice_ = VKAVFoundationController::sharedAVController();
    else
        mMediaCaptureDevice_ = VKImagePickerController::sharedPickerController();
    if (prepareForStills)
        mMediaCaptureDevice_->createImagePickerWithViewType(view, kUTTypeImage);
}

// Both inits call weak_from_this, so the controller must already be owned by a shared_ptr here;
// otherwise the delegate, overlay and observer get empty weak pointers and never reach it.
void VKPhotoCaptureController::initDefaultWithContainerView(const std::shared_ptr<platform::View>& view)
{
    takeDevice(view, true);
    setupUI();
    mMediaCaptureDevice_->setMMediaDelegate(weak_from_this());
    mIsInBackground_ = false;
    observeBackgroundSaves();
}

void VKPhotoCaptureController::initWithContainerView(const std::shared_ptr<platform::View>& view)
{
    // The system camera of video mode may have left the movie preset; the session device
    // otherwise keeps the photo preset it was prepared with.
    takeDevice(view, isDefaultCameraMode());
    mMediaCaptureDevice_->setMMediaDelegate(weak_from_this());
    setupUI();
    mIsInBackground_ = false;
    observeBackgroundSaves();
}

void VKPhotoCaptureController::setupUI()
{
    // The overlay gets a weak reference back. mContainerView_ is locked here, so a view that is
    // already gone hands the overlay a null view.
    mPhotoUIController_ = VKPhotoUIController::initWithViewDelegate(mContainerView_.lock(), weak_from_this());
    mPhotoUIController_->setupBackgroundSavingUI();
}

void VKPhotoCaptureController::observeBackgroundSaves()
{
    // The observer keeps only a weak pointer, so a save that finishes after the controller is gone
    // does nothing. The token is removed in tearDown and destroyCapture.
    badgeObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        BGUpdateBadgeUINotification, nullptr, [weak = weak_from_this()](const platform::Notification&) {
            if (auto strong = weak.lock())
                strong->backgroundSaveCompleted();
        });
}

void VKPhotoCaptureController::backgroundSaveCompleted()
{
    if (mPhotoUIController_)
        mPhotoUIController_->backgroundSaveCompleted();
}

void VKPhotoCaptureController::tearDown()
{
    delayedCalls_.cancelAll();
    stopBurstModeTimer();
    // Only in the default camera mode does this teardown stop the shared device; destroyCapture
    // below tears it down in every mode.
    if (isDefaultCameraMode())
        mMediaCaptureDevice_->tearDown();
    if (mPhotoUIController_)
        mPhotoUIController_->tearDown();
    badgeObserver_.remove();
}

void VKPhotoCaptureController::destroyCapture()
{
    delayedCalls_.cancelAll();
    stopBurstModeTimer();
    mMediaCaptureDevice_->tearDown();
    if (mPhotoUIController_)
        mPhotoUIController_->tearDown();
    badgeObserver_.remove();
}

void VKPhotoCaptureController::viewDidAppearUIUpdation()
{
    // The overlay's appearance update waits 1 in the default mode and 0 otherwise.
    mPhotoUIController_->viewDidAppearUIUpdationAfterDelay(isDefaultCameraMode() ? 1 : 0);
}

void VKPhotoCaptureController::showFeatures(bool show)
{
    mPhotoUIController_->showFeatures(show);
}

// Runs a member function later through delayedCalls_, so cancelAll drops it. The weak capture
// turns it into a no-op if the controller is destroyed first.
void VKPhotoCaptureController::afterDelay(double seconds, void (VKPhotoCaptureController::*call)())
{
    delayedCalls_.after(seconds, [weak = weak_from_this(), call] {
        if (auto strong = weak.lock())
            ((*strong).*call)();
    });
}

VKCoordinate VKPhotoCaptureController::photoLocation() const
{
    // With geotagging off a default-constructed coordinate comes back, and makePhotoInfo still
    // writes its latitude and longitude.
    if (!mPhotoUIController_->mIsGeoTagOn())
        return {};
    return VKGeoTagDelegate::sharedGeoTagDelegate()->mCurrentLocation();
}

float VKPhotoCaptureController::zoomValue() const
{
    // With no overlay or no slider the zoom counts as 1, the unzoomed value.
    const auto& slider = mPhotoUIController_ ? mPhotoUIController_->mZoomSlider() : nullptr;
    return slider ? slider->value() : 1.0F;
}

bool VKPhotoCaptureController::isFrontCamera()
{
    return cameraPosition() == platform::CaptureDevicePosition::Front;
}

// The shrink into the browser button belongs to a photo saved as the camera took it.
bool VKPhotoCaptureController::showsClickAnimation() const
{
    // The comparison is exact: a slider at 1.0001 counts as zoomed and turns the animation off.
    return setting(Key::ToggleAutoSave) && !setting(Key::ToggleDate) && zoomValue() == 1.0F;
}

void VKPhotoCaptureController::captureMedia(VKCaptureState state)
{
    // Anti-shake returns before setupUIForCapture, so only the timer and the direct path prepare
    // the UI here.
    if (setting(Key::ToggleAntiShake)) {
        mPhotoUIController_->startAntishakeCapture();
        return;
    }
    mPhotoUIController_->setupUIForCapture();
    if (setting(Key::TimerModeState))
        mPhotoUIController_->startTimerCapture();
    else
        captureWithBackgroundSavingOpForState(state);
}

void VKPhotoCaptureController::captureWithBackgroundSavingOpForState(VKCaptureState state)
{
    const bool flash = hasFlash();
    const auto led = ledFlashMode();
    // Burst: LED mode 1 turns the torch on and waits 0.3 s before the first shot, LED mode 2 sets
    // both to auto and starts on the next delayed turn, anything else starts at once.
    if (setting(Key::BurstModeState)) {
        if (flash && led == 1) {
            setFlashMode(platform::CaptureFlashMode::Off);
            setTorchMode(platform::CaptureTorchMode::On);
            afterDelay(0.3, &VKPhotoCaptureController::startBurstModeCapture);
        } else if (flash && led == 2) {
            setFlashMode(platform::CaptureFlashMode::Auto);
            setTorchMode(platform::CaptureTorchMode::Auto);
            afterDelay(0.0, &VKPhotoCaptureController::startBurstModeCapture);
        } else {
            startBurstModeCapture();
        }
        return;
    }
    mMediaCaptureDevice_->captureMediaWithStateInfo(state, nullptr);
    const double flashDelay = isSlowStillCamera() ? 0.3 : 0.0;
    const double clickDelay = isSlowStillCamera() ? 0.7 : 0.3;
    // The screen flashes when there is no LED or the LED mode is 0, at once or after 0.3 s on the
    // slow camera.
    if (!flash || led == 0) {
        delayedCalls_.after(flashDelay, [weak = std::weak_ptr(mPhotoUIController_)] {
            if (auto overlay = weak.lock())
                overlay->flashScreenOnCapture();
        });
    }
    // Without an LED the click animation runs on a timer, 0.3 s after capture or 0.7 s on the slow
    // camera. With an LED it runs in didCaptureMediaWithInfo instead.
    if (!flash && showsClickAnimation()) {
        delayedCalls_.after(clickDelay, [weak = std::weak_ptr(mPhotoUIController_)] {
            if (auto overlay = weak.lock())
                overlay->startPhotoClickedAnimation();
        });
    }
}

void VKPhotoCaptureController::didCaptureMediaWithInfo(const MediaCaptureInfo& info)
{
    // While burst mode is set, every returned shot goes to the burst path, whatever state it was
    // taken with.
    if (setting(Key::BurstModeState)) {
        performBurstModeOperation(info);
        return;
    }
    // With an LED the click animation waits until the picture is back, and plays on the next
    // delayed turn.
    if (hasFlash() && showsClickAnimation()) {
        delayedCalls_.after(0.0, [weak = std::weak_ptr(mPhotoUIController_)] {
            if (auto overlay = weak.lock())
                overlay->startPhotoClickedAnimation();
        });
    }
    performVKCameraOperations(info);
}

void VKPhotoCaptureController::performVKCameraOperations(const MediaCaptureInfo& info)
{
    const auto* image = platform::mediaInfoValue<platform::Image>(info, UIImagePickerControllerOriginalImage);
    if (!image) {
        // Nothing to keep: give the controls back.
        mPhotoUIController_->performSelectorToFreezeUI(false);
        return;
    }
    const bool front = isFrontCamera();
    // A date stamp or a zoom above 1 means redrawing the picture. The screen image is shown first
    // and the crop runs on a later delayed turn (0.001 s); the front camera waits 0.3 s before
    // doing both.
    if (setting(Key::ToggleDate) || zoomValue() > 1.0F) {
        // The picture is captured by value, so the deferred crop does not use info after this call
        // returns.
        auto prepare = [weak = weak_from_this(), picture = *image] {
            auto strong = weak.lock();
            if (!strong)
                return;
            strong->performZoomOptions(picture);
        };
        if (front) {
            delayedCalls_.after(0.3, [weak = weak_from_this(), prepare] {
                if (auto strong = weak.lock()) {
                    strong->mPhotoUIController_->displayScreenImage();
                    prepare();
                }
            });
        } else {
            mPhotoUIController_->displayScreenImage();
            delayedCalls_.after(0.001, prepare);
        }
        return;
    }
    // The plain path passes the capture info, so the original bytes and the resolution index go
    // with the photo.
    auto photoInfo = makePhotoInfo(*image, &info);
    // Auto save queues the photo, unfreezes the controls after a delay, updates the badge and may
    // show the saving screen; nothing waits for the user.
    if (setting(Key::ToggleAutoSave)) {
        queueBackgroundSave(photoInfo);
        unfreezeAfterSave();
        mPhotoUIController_->updateBGSaveBadge();
        if (isBGProgressRequired())
            mPhotoUIController_->displayBGSavingScreen();
        return;
    }
    // Manual save: the info waits here until saveMediaInBG queues it. A new capture before then
    // replaces it.
    mBGImageInfo_ = std::move(photoInfo);
    if (front) {
        delayedCalls_.after(0.3, [weak = std::weak_ptr(mPhotoUIController_)] {
            if (auto overlay = weak.lock())
                overlay->displayPhotoSaveScreen();
        });
    } else {
        mPhotoUIController_->displayPhotoSaveScreen();
    }
}

void VKPhotoCaptureController::performZoomOptions(const platform::Image& image)
{
    // A failed crop hides the screen image, stops the processing animator and unfreezes the
    // controls, so another shot can be taken.
    auto prepared = updateImage(image);
    if (!prepared) {
        mPhotoUIController_->hideScreenImage();
        mPhotoUIController_->stopBGProcessingAnimator();
        mPhotoUIController_->performSelectorToFreezeUI(false);
        return;
    }
    // nullptr: a prepared picture carries no original bytes and no resolution entry.
    auto photoInfo = makePhotoInfo(*prepared, nullptr);
    if (setting(Key::ToggleAutoSave)) {
        queueBackgroundSave(photoInfo);
        unfreezeAfterSave();
        mPhotoUIController_->updateBGSaveBadge();
        // Auto save crops the frozen image in place and animates it away. Manual save puts a
        // cropped copy on the save screen and then hides the screen image.
        showFrozenImageCroppedIn(false);
        if (isBGProgressRequired())
            mPhotoUIController_->displayBGSavingScreen();
        return;
    }
    mPhotoUIController_->stopBGProcessingAnimator();
    mBGImageInfo_ = std::move(photoInfo);
    mPhotoUIController_->displayPhotoSaveScreen();
    showFrozenImageCroppedIn(true);
    mPhotoUIController_->hideScreenImage();
}

void VKPhotoCaptureController::showFrozenImageCroppedIn(bool manualSaveScreen)
{
    const auto& frozen = mPhotoUIController_->mScreenImageView();
    if (!frozen)
        return;
    // A frozen view without an image yields nullopt, which is still set on the target view.
    auto picture = croppedToFrozenSize(frozen->image());
    if (manualSaveScreen) {
        if (const auto& saveScreenImage = mPhotoUIController_->mBGScreenImageView())
            saveScreenImage->setImage(std::move(picture));
        return;
    }
    frozen->setImage(std::move(picture));
    frozen->setFrame(platform::Rect { { 0, 0 }, frozenImageSize });
    mPhotoUIController_->animateScreenImage();
}

std::optional<platform::Image> VKPhotoCaptureController::updateImage(const platform::Image& image)
{
    const bool front = isFrontCamera();
    PhotoCropOptions options;
    // A zoom below 1 is passed on as 1.
    options.zoom = std::max(1.0F, zoomValue());
    options.stamp = dateStampFromSettings();
    // The factor depends on the resolution index and on whether the front camera took the shot.
    options.resolutionFactor = photoResolutionFactor(
        static_cast<int>(VKSettingValues::boundedInteger(Key::ResolutionIndex)), front);
    return cropAndStampPhoto(image, options);
}

BGPhotoInfo VKPhotoCaptureController::makePhotoInfo(const platform::Image& image, const MediaCaptureInfo* plainPathInfo)
{
    BGPhotoInfo info;
    info.emplace(BGPhotoImageKey, image);
    const auto location = photoLocation();
    // Latitude, longitude and zoom are written for every photo, geotagged or not.
    info.emplace(BGPhotoGLLatitudeKey, platform::Value(location.latitude));
    info.emplace(BGPhotoGLLongitudeKey, platform::Value(location.longitude));
    info.emplace(BGPhotoZoomValue, platform::Value(zoomValue()));
    // Tags are added only when the overlay's tag switch is on and a tag array is stored; an array
    // with no strings adds an empty list.
    if (mPhotoUIController_->mIsTagOn()) {
        if (auto tags = selectedTags())
            info.emplace(BGPhotoTagsKey, std::move(*tags));
    }
    if (plainPathInfo) {
        if (const auto* bytes = platform::mediaInfoValue<platform::Data>(
                *plainPathInfo, UIImagePickerControllerOriginalImageData))
            info.emplace(BGPhotoImageDataKey, *bytes);
        // A front camera photo is always marked with resolution index 2, whatever the setting
        // says.
        const auto resolution = isFrontCamera()
            ? std::int16_t { 2 }
            : static_cast<std::int16_t>(VKSettingValues::boundedInteger(Key::ResolutionIndex));
        info.emplace(BGPhotoResolutionKey, platform::Value::fromShort(resolution));
    }
    return info;
}

void VKPhotoCaptureController::queueBackgroundSave(const BGPhotoInfo& info)
{
    // The save holds nothing of this controller: it completes even when the camera screen has
    // let the controller go.
    VKBGOperations::sharedPhotoOperations()->addOperationToQ(
        std::make_shared<platform::Operation>([info] { myTaskMethod(info); }));
}

void VKPhotoCaptureController::myTaskMethod(const BGPhotoInfo& info)
{
    VKDataSource::sharedDataSource()->createPhotoInBGWithInfo(info);
}

void VKPhotoCaptureController::unfreezeAfterSave()
{
    // Holds the overlay weakly and unfreezes it after unfreezeDelay, 0.5 s or 0.9 s.
    delayedCalls_.after(unfreezeDelay(), [weak = std::weak_ptr(mPhotoUIController_)] {
        if (auto overlay = weak.lock())
            overlay->performSelectorToFreezeUI(false);
    });
}

bool VKPhotoCaptureController::isBGProgressRequired()
{
    return VKPhotoUIController::isBGProgressRequired();
}

void VKPhotoCaptureController::saveMediaInBG()
{
    // The held info is queued at most once: it is cleared after queuing, so a second call only
    // refreshes the badge and screens.
    if (mBGImageInfo_) {
        queueBackgroundSave(*mBGImageInfo_);
        mBGImageInfo_.reset();
    }
    if (isBGProgressRequired())
        mPhotoUIController_->displayBGSavingScreen();
    mPhotoUIController_->updateBGSaveBadge();
    mPhotoUIController_->startRemoveManualSaveScreenAnimation();
}

void VKPhotoCaptureController::zoomMedia(const platform::AffineTransform& transform)
{
    mMediaCaptureDevice_->zoomMedia(transform);
}

void VKPhotoCaptureController::startBurstModeCapture()
{
    // Bounded before it is narrowed: -32768 would wrap to 32767 at the first count down.
    mBurstPhotoCount_ = static_cast<std::int16_t>(
        std::clamp<std::int64_t>(VKSettingValues::boundedInteger(Key::BurstModeLimit), 0, largestBurst));
    // Clears the browser's tag filter and makes a new review controller. A non-null
    // mProcessPhotoDelegate_ marks a burst in progress for the result, error and resign paths.
    NXMediaBrowserDataSource::sharedMediaBrowserDataSource()->setMTagString(std::nullopt);
    mProcessPhotoDelegate_ = QuickRollViewController::create();
    mProcessPhotoDelegate_->setMDisplayMode(0);
    // Counts the first shot. With a limit of 3 the count goes 3, 2 here, then 1 and 0 as results
    // arrive, giving three shots; a limit of 0 still takes one shot.
    --mBurstPhotoCount_;
    captureBurstModePhotos();
}

void VKPhotoCaptureController::captureBurstModePhotos()
{
    // The one-shot timer that led here has fired, so it is dropped. In the background the shot is
    // skipped.
    mBurstModeIntervalTimer_.reset();
    if (mIsInBackground_)
        return;
    // Each burst shot uses the photo state, and the screen flashes on the next delayed turn.
    mMediaCaptureDevice_->captureMediaWithStateInfo(VKCaptureStatePhoto, nullptr);
    delayedCalls_.after(0.0, [weak = std::weak_ptr(mPhotoUIController_)] {
        if (auto overlay = weak.lock())
            overlay->flashScreenOnCapture();
    });
}

void VKPhotoCaptureController::performBurstModeOperation(const MediaCaptureInfo& info)
{
    // A shot that arrives after the burst was discarded belongs to no burst.
    if (!mProcessPhotoDelegate_)
        return;
    const auto* image = platform::mediaInfoValue<platform::Image>(info, UIImagePickerControllerOriginalImage);
    // A result without an image stores nothing but still counts toward the burst.
    if (image) {
        const auto location = photoLocation();
        // Each shot is stored right away with its geotag and pre-processed for the review shown
        // when the burst ends.
        const auto mediaId = VKDataSource::sharedDataSource()->createAndAddPhotoWithGeoTag(
            *image, location.latitude, location.longitude);
        if (mPhotoUIController_->mIsTagOn())
            addTagsToCapturedImage(mediaId);
        mProcessPhotoDelegate_->preProcessPhoto(mediaId);
    }
    loadBurstModeController();
}

void VKPhotoCaptureController::addTagsToCapturedImage(std::int64_t mediaId)
{
    auto tags = selectedTags();
    if (!tags)
        return;
    auto store = VKDataSource::sharedDataSource();
    for (const auto& tag : *tags)
        store->addTagToMedia(tag, mediaId);
}

void VKPhotoCaptureController::loadBurstModeController()
{
    if (mBurstPhotoCount_ > 0) {
        --mBurstPhotoCount_;
        // Arms a one second timer for the next shot; the count has already been lowered for it.
        startBurstModeTimer();
        return;
    }
    // A count below zero (a limit under one) ends the burst as well, instead of waiting forever.
    mBurstPhotoCount_ = 0;
    endBurst();
}

void VKPhotoCaptureController::endBurst()
{
    // Turns off the torch that LED mode 1 lit, and puts the flash back to the stored LED setting.
    if (hasFlash()) {
        setTorchMode(platform::CaptureTorchMode::Off);
        setFlashMode(static_cast<platform::CaptureFlashMode>(ledFlashMode()));
    }
    mPhotoUIController_->performSelectorToFreezeUI(false);
    // Moving out clears mProcessPhotoDelegate_, so later results are ignored. With no camera
    // screen the review controller is simply dropped.
    auto review = std::move(mProcessPhotoDelegate_);
    auto screen = RootViewController::cameraScreenOfView(mContainerView_.lock());
    if (!screen)
        return;
    auto navigation = platform::NavigationController::create(review);
    navigation->navigationBar().setBarStyle(platform::BarStyle::BlackTranslucent);
    screen->presentModalViewController(navigation, true);
}

void VKPhotoCaptureController::startBurstModeTimer()
{
    // Does not repeat: each interval is armed again by loadBurstModeController after each result.
    mBurstModeIntervalTimer_ = platform::Timer::schedule(1.0, platform::Timer::Repeats::No, [weak = weak_from_this()] {
        if (auto strong = weak.lock())
            strong->captureBurstModePhotos();
    });
}

void VKPhotoCaptureController::stopBurstModeTimer()
{
    if (mBurstModeIntervalTimer_)
        mBurstModeIntervalTimer_->invalidate();
    mBurstModeIntervalTimer_.reset();
}

void VKPhotoCaptureController::handleApplicationDidEnterBackgroundCallback()
{
    stopBurstModeTimer();
    // Same restore as endBurst, so a torch lit for a burst does not stay on in the background.
    if (hasFlash()) {
        setTorchMode(platform::CaptureTorchMode::Off);
        setFlashMode(static_cast<platform::CaptureFlashMode>(ledFlashMode()));
    }
    // Set before the device stops, so a timer firing now would skip its shot.
    mIsInBackground_ = true;
    mMediaCaptureDevice_->stopRunning();
}

void VKPhotoCaptureController::handleApplicationWillEnterForegroundCallback()
{
    mIsInBackground_ = false;
    mMediaCaptureDevice_->startRunning();
}

void VKPhotoCaptureController::cleanupOnAppResign()
{
    mPhotoUIController_->cleanupOnAppResign();
    stopBurstModeTimer();
    // In the wait before its last shot a burst has no shots left to count, but is still under way.
    if (mBurstPhotoCount_ > 0 || mProcessPhotoDelegate_) {
        // Removes media that a half-done burst has already stored, then forgets the burst.
        VKDataSource::sharedDataSource()->removeUnsavedMedias();
        mBurstPhotoCount_ = 0;
        mProcessPhotoDelegate_.reset();
    }
}

void VKPhotoCaptureController::tapToFocus(platform::Point viewPoint)
{
    auto input = mMediaCaptureDevice_->videoInput();
    // Nothing happens without a video input or when the device lacks focus point support.
    if (!input || !input->device()->isFocusPointOfInterestSupported())
        return;
    mMediaCaptureDevice_->focusAtPoint(convertToPointOfInterestFromViewCoordinates(viewPoint, *mMediaCaptureDevice_));
    mPhotoUIController_->tapToFocusAnimation(viewPoint);
}

void VKPhotoCaptureController::tapToExpose(platform::Point viewPoint)
{
    auto input = mMediaCaptureDevice_->videoInput();
    if (!input || !input->device()->isExposurePointOfInterestSupported())
        return;
    mMediaCaptureDevice_->exposureAtPoint(
        convertToPointOfInterestFromViewCoordinates(viewPoint, *mMediaCaptureDevice_));
    // The exposure animation is shown only for the front camera.
    if (isFrontCamera())
        mPhotoUIController_->tapToExposeAnimation(viewPoint);
}

bool VKPhotoCaptureController::hasMultipleCameras()
{
    return mMediaCaptureDevice_->hasMultipleCameras();
}

bool VKPhotoCaptureController::cameraToggle()
{
    return mMediaCaptureDevice_->cameraToggle();
}

bool VKPhotoCaptureController::hasFlash()
{
    return mMediaCaptureDevice_->hasFlash();
}

void VKPhotoCaptureController::setFlashMode(platform::CaptureFlashMode mode)
{
    mMediaCaptureDevice_->setFlashMode(mode);
}

void VKPhotoCaptureController::setTorchMode(platform::CaptureTorchMode mode)
{
    mMediaCaptureDevice_->setTorchMode(mode);
}

platform::CaptureDevicePosition VKPhotoCaptureController::cameraPosition()
{
    return mMediaCaptureDevice_->cameraPosition();
}

void VKPhotoCaptureController::avFoundationErrorOccurred(const platform::CaptureError& error)
{
    // A still capture that failed brings no picture: a burst goes on to its next shot or its end,
    // and a single shot gives back the controls it froze, so that the next shot can be taken.
    if (mProcessPhotoDelegate_) {
        loadBurstModeController();
    } else {
        mPhotoUIController_->hideScreenImage();
        mPhotoUIController_->stopBGProcessingAnimator();
        mPhotoUIController_->performSelectorToFreezeUI(false);
    }
    // The alert is shown in both cases, after the state has been put right.
    showAVFoundationErrorAlert(error);
}

void VKPhotoCaptureController::acquiringDeviceLockFailedWithError(const platform::CaptureError& error)
{
    showDeviceLockFailureAlert(error);
}
