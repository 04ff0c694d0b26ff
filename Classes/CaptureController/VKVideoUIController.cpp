/*
 * Builds and drives the on-screen overlay for video mode: the option strip, the paged filter
 * window, the filter-name and time-lapse messages, the pause message, the recording timer, the
 * saving feedback and the tap-to-focus box, all added to one container view. The option flags and
 * the chosen filter are read from user defaults when the overlay is created, and each toggle
 * writes them back. The overlay asks the camera screen found from the container to freeze or
 * unfreeze its controls and to update the option strip. Zoom goes out through the weak
 * MediaUICallBackDelegate. The overlay is made only by initWithViewDelegate, and tearDown removes
 * and drops every view except the tap box, which the destructor removes.
 */
#include "Classes/CaptureController/VKVideoUIController.h"

#include "Classes/CaptureController/CaptureOverlayParts.h"
#include "Classes/CaptureController/Common/MediaUICallBackDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/CaptureController/VKFilterView.h"
#include "Classes/CaptureController/VideoOverlayLayout.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKGeoTagDelegate.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Slider.h"

#include <cstdio>

using namespace VKSettingsKeys;
namespace Layout = VideoOverlayLayout;

namespace {

// Seconds between a toggle in the option strip and the request that the camera screen update the
// strip's display state.
constexpr double optionStripCloseDelay = 0.3;
// Seconds a filter-name or time-lapse message stays up before its timer hides it.
constexpr double messageShowTime = 0.8;
// The slider's frame for capture state 2; updateZoomSliderFrameForCaptureState swaps between this
// frame and the one below.
const platform::Rect zoomSliderFrame { 40, 370, 240, 31 };
// The slider's frame for capture state 1. It is narrower and lower, 179 points wide at y 438.
const platform::Rect recordingZoomSliderFrame { 66, 438, 179, 31 };
// The pager sits 17 points down inside the 284-wide filter window and ends at y 351, just above
// the page control at 354.
const platform::Rect filterPagerFrame { 0, 17, 284, 334 };
// The filter window as its interface file lays it out: the pager under a strip that holds the
// close button, the page control under the pager.
constexpr platform::Size filterWindowSize { 284, 384 };
// The y of -8 puts the close button 8 points above the window's top edge. showVideoFilters brings
// it back in front of the pager each time it rebuilds the pager.
const platform::Rect filterCloseButtonFrame { 250, -8, 34, 34 };
const platform::Rect pageControlFrame { 0, 354, 284, 26 };

platform::UserDefaults& settings()
{
    return platform::UserDefaults::standard();
}

// A scale above 1 selects the taller offsets: the filter message goes at y 40 instead of 10, the
// time-lapse message at 78 instead of 48, and the filter area is 450 high instead of 427.
bool retinaScreen()
{
    return platform::Screen::mainScreen().scale() > 1.0;
}

// When true, showFeatures builds the two-button strip instead of the six-button one.
bool sessionSystemCamera()
{
    return isDefaultCameraMode() && isSystemVersion4OrLater();
}

// The result may be empty. Callers then use a zero size, so nothing is drawn.
std::optional<platform::Image> imageNamed(const std::string& name)
{
    return platform::BundleImages::named(name);
}

// An image view in the image's own size, centred horizontally at `y` in a 320-point screen.
void showCentred(platform::ImageView& view, const std::string& name, double y)
{
    // Example: an image 200 points wide gets x = (320 - 200) / 2 = 60. A missing image gets a
    // zero-size frame at x 160.
    auto image = imageNamed(name);
    const platform::Size size = image ? image->size() : platform::Size {};
    view.setImage(std::move(image));
    view.setFrame({ (320 - size.width) / 2, y, size.width, size.height });
}

// What a person reads on each saving image, for the simulator and the tests to find it by.
std::string savingText(const std::string& imageName)
{
    // Any image name other than the two checked here reads "Saving video".
    if (imageName == "SavingAudio.png")
        return "Saving audio";
    if (imageName == "MemoryLimit_Text.png")
        return "Memory limit";
    return "Saving video";
}

// Gives nullopt when the bundle file can't be read or its root is not an array. The filter count
// at start-up and the filter window both come from this table.
std::optional<platform::Value::Array> readFiltersTable()
{
    auto table = platform::PropertyList::readFile(platform::Bundle::main().pathForResource("FiltersTable", "plist"));
    if (!table || !table->array())
        return std::nullopt;
    return *table->array();
}

}

// Each set-up step runs here rather than in the constructor, because weak_from_this and
// shared_from_this work only once the shared_ptr owns the object. The order matters too:
// setupOptionButtonsState sets the filter and time-lapse flags before displayFilterMessage and
// displayTimeLapseMessage read them.
std::shared_ptr<VKVideoUIController> VKVideoUIController::initWithViewDelegate(
    const std::shared_ptr<platform::View>& view, std::weak_ptr<MediaUICallBackDelegate> delegate)
{
    std::shared_ptr<VKVideoUIController> overlay(new VKVideoUIController(view, std::move(delegate)));
    overlay->observeGeoTagDenial();
    overlay->setupOptionButtonsState();
    overlay->createVideoControls();
    overlay->loadFilterNib();
    overlay->displayFilterMessage();
    overlay->displayTimeLapseMessage();
    overlay->createVideoPauseMessage();
    overlay->setupTaptoFocusAnimation();
    return overlay;
}

// Only stores the container and delegate, both held weakly. All views are made by the set-up
// steps.
VKVideoUIController::VKVideoUIController(
    const std::shared_ptr<platform::View>& view, std::weak_ptr<MediaUICallBackDelegate> delegate)
    : mContainerView_(view)
    , mMediaUICallBackDelegate_(std::move(delegate))
{
}

// Only the tap box is removed here. tearDown removes every other view.
VKVideoUIController::~VKVideoUIController()
{
    if (mTapToFocusImageView_)
        mTapToFocusImageView_->removeFromSuperview();
}

std::shared_ptr<RootViewController> VKVideoUIController::cameraScreen() const
{
    return RootViewController::cameraScreenOfView(containerView());
}

void VKVideoUIController::observeGeoTagDenial()
{
    // The observer captures a weak pointer, so a notification that arrives after the overlay is
    // gone does nothing. tearDown removes the observation.
    geoTagObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
        DidRecievedGeoTagNotification, nullptr, [weak = weak_from_this()](const platform::Notification&) {
            if (auto self = weak.lock())
                self->geoTagInfoRecieved();
        });
}

// Turns geotagging off in memory and in the settings. The strip's button image picks this up the
// next time customCameraFeatures builds the strip.
void VKVideoUIController::geoTagInfoRecieved()
{
    mIsGeoTagOn_ = false;
    settings().setBoolForKey(false, GeoTagState);
}

// Set-up at creation

void VKVideoUIController::setupOptionButtonsState()
{
    // Time lapse, tags and geotag start from the stored settings.
    mIsTimeLapseOn_ = settings().boolForKey(TimeLapseVideoEnabledKey);
    mIsTagOn_ = settings().boolForKey(TagState);
    mIsGeoTagOn_ = settings().boolForKey(GeoTagState);
    // Geotagging stays on only in default camera mode or when startGeoTaggingIfReachable succeeds.
    // Otherwise it is switched off for this overlay only, and the stored setting is left as it
    // was.
    if (mIsGeoTagOn_ && !isDefaultCameraMode() && !CaptureOverlayParts::startGeoTaggingIfReachable())
        mIsGeoTagOn_ = false;
    // The stored filter setting is passed to Layout::filterFromSetting together with the table's
    // entry count, which is 0 when the table can't be read.
    const auto table = readFiltersTable();
    mSelectedVideoFilter_ = Layout::filterFromSetting(
        VKSettingValues::boundedInteger(VideoFilterKey), table ? int(table->size()) : 0);
}

void VKVideoUIController::createVideoControls()
{
    auto container = containerView();
    // Without a container none of these views is made. Later methods check each view for null
    // before using it.
    if (!container)
        return;
    // Covers the 320 by 427 preview area. It stays hidden until
    // recordingLimitReachedFirstFrameImage puts a frame in it.
    mVideoOneFrameImage_ = platform::ImageView::create({ 0, 0, 320, 427 });
    mVideoOneFrameImage_->setBackgroundColor(platform::Color::clear());
    mVideoOneFrameImage_->setHidden(true);
    container->addSubview(mVideoOneFrameImage_);

    mVideoSavingIndicator_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    mVideoSavingIndicator_->setFrame({ 142, 180, 37, 37 });
    mVideoSavingIndicator_->setHidesWhenStopped(true);
    container->addSubview(mVideoSavingIndicator_);

    mVideoSavingLabel_ = platform::ImageView::create();
    // Sets the image, the centred frame at y 217 and the spoken text before the label is hidden.
    updateVideoSaveImageText("SavingVideo.png");
    mVideoSavingLabel_->setHidden(true);
    container->addSubview(mVideoSavingLabel_);

    mVideoRecordingTimeBar_ = platform::ImageView::create({ 115, 401, 97, 24 });
    mVideoRecordingTimeBar_->setImage(imageNamed("TimerBar.png"));
    mVideoRecordingTimeBar_->setHidden(true);
    container->addSubview(mVideoRecordingTimeBar_);

    // The label is 7 points inside the time bar on each side (122 against 115, 83 against 97
    // wide), so its text sits over the bar image. showRecordTime moves both views to the same y.
    mTimeElapsedLabel_ = platform::Label::create({ 122, 401, 83, 24 });
    mTimeElapsedLabel_->setAccessibilityLabel("Recording time");
    mTimeElapsedLabel_->setTextAlignment(platform::TextAlignment::Center);
    mTimeElapsedLabel_->setTextColor(platform::Color::white(1.0));
    mTimeElapsedLabel_->setBackgroundColor(platform::Color::clear());
    mTimeElapsedLabel_->setFont(platform::Font::named("Helvetica", 17));
    mTimeElapsedLabel_->setHidden(true);
    container->addSubview(mTimeElapsedLabel_);
}

void VKVideoUIController::createVideoPauseMessage()
{
    auto container = containerView();
    if (!container)
        return;
    auto image = imageNamed("VideoPaused.png");
    const platform::Size size = image ? image->size() : platform::Size {};
    // Centred horizontally at y 10. The wrapper view is sized to the picture, which sits at its
    // origin.
    mVideoPauseMessage_ = platform::View::create({ (320 - size.width) / 2, 10, size.width, size.height });
    mVideoPauseMessage_->setBackgroundColor(platform::Color::clear());
    mVideoPauseMessage_->setAccessibilityLabel("Paused");
    auto picture = platform::ImageView::create({ 0, 0, size.width, size.height });
    picture->setImage(std::move(image));
    mVideoPauseMessage_->addSubview(picture);
    mVideoPauseMessage_->setHidden(true);
    container->addSubview(mVideoPauseMessage_);
}

void VKVideoUIController::setupTaptoFocusAnimation()
{
    auto container = containerView();
    if (!container)
        return;
    mTapToFocusImageView_ = CaptureOverlayParts::makeTapToFocusBox();
    container->addSubview(mTapToFocusImageView_);
}

void VKVideoUIController::setupZoomSlider()
{
    // Makes the slider only once. Later calls just return.
    if (mZoomSlider_)
        return;
    mZoomSlider_ = CaptureOverlayParts::makeZoomSlider();
    // zoomPhoto runs on each value change.
    mZoomSlider_->addTarget(shared_from_this(), &VKVideoUIController::zoomPhoto, platform::ControlEvents::ValueChanged);
    if (auto container = containerView())
        container->addSubview(mZoomSlider_);
}

void VKVideoUIController::showZoomSlider(bool show)
{
    if (mZoomSlider_)
        mZoomSlider_->setHidden(!show);
}

void VKVideoUIController::zoomPhoto(platform::Control&)
{
    // A slider value v becomes a uniform scale of v on both axes. For example, 2.0 doubles the
    // image. Nothing is sent once the delegate is gone.
    const double value = mZoomSlider_->value();
    if (auto delegate = captureDelegate())
        delegate->zoomMedia(platform::AffineTransform::scaling(value, value));
}

void VKVideoUIController::updateUICaptureState(std::int32_t state)
{
    // Only state 2 acts here, and it disables the slider. Nothing in this overlay enables it
    // again.
    if (state == 2 && mZoomSlider_)
        mZoomSlider_->setEnabled(false);
}

void VKVideoUIController::updateZoomSliderFrameForCaptureState(std::int32_t state)
{
    // State 1 picks the recording frame and state 2 the normal one. Any other state, or a slider
    // not yet made, leaves the frame unchanged.
    if (!mZoomSlider_ || (state != 1 && state != 2))
        return;
    mZoomSlider_->setFrame(state == 1 ? recordingZoomSliderFrame : zoomSliderFrame);
    if (auto container = containerView())
        container->bringSubviewToFront(mZoomSlider_);
}

// The filter-name and time-lapse messages

void VKVideoUIController::displayFilterMessage()
{
    // The view is made once, but its image and position are reloaded on every call. Dropping the
    // old timer first means only one hide is ever pending.
    auto container = containerView();
    if (!container)
        return;
    mFilterTextTimer_.reset();
    if (!mDisplayMessageView_) {
        mDisplayMessageView_ = platform::ImageView::create();
        mDisplayMessageView_->setAccessibilityLabel("Filter message");
        mDisplayMessageView_->setUserInteractionEnabled(false);
        container->addSubview(mDisplayMessageView_);
    }
    // Example: filter 3 gives "FilterMessage3.png", well within the 32 bytes. A deselected filter
    // gives "FilterMessage0.png".
    char name[32];
    std::snprintf(name, sizeof name, "FilterMessage%d.png", mSelectedVideoFilter_);
    showCentred(*mDisplayMessageView_, name, retinaScreen() ? 40 : 10);
    // In default camera mode the image is still loaded but the message stays hidden and no timer
    // is set.
    if (isDefaultCameraMode()) {
        mDisplayMessageView_->setHidden(true);
        return;
    }
    // The camera screen's freeze call gets 1, whatever unit it uses.
    if (auto screen = cameraScreen())
        screen->freezeAndUnfreezeWithDelay(1);
    mDisplayMessageView_->setHidden(false);
    container->bringSubviewToFront(mDisplayMessageView_);
    mFilterTextTimer_ = platform::Timer::schedule(
        messageShowTime, platform::Timer::Repeats::No, [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->removeFilterMessage();
        });
}

void VKVideoUIController::removeFilterMessage()
{
    mFilterTextTimer_.reset();
    if (mDisplayMessageView_)
        mDisplayMessageView_->setHidden(true);
}

// Only the filter message counts here. A visible time-lapse message does not.
bool VKVideoUIController::isAnyTopBarViewPresent() const
{
    return mDisplayMessageView_ && !mDisplayMessageView_->isHidden();
}

void VKVideoUIController::displayTimeLapseMessage()
{
    auto container = containerView();
    // Does nothing unless time lapse is on. The image and its position are set only when the view
    // is first made.
    if (!container || !mIsTimeLapseOn_)
        return;
    mTimeLapseDisplayTimer_.reset();
    if (!mTimeLapseMessageView_) {
        mTimeLapseMessageView_ = platform::ImageView::create();
        mTimeLapseMessageView_->setAccessibilityLabel("Time lapse message");
        mTimeLapseMessageView_->setUserInteractionEnabled(false);
        showCentred(*mTimeLapseMessageView_, "TimeLapseONMessage.png", retinaScreen() ? 78 : 48);
        container->addSubview(mTimeLapseMessageView_);
    }
    if (isDefaultCameraMode()) {
        mTimeLapseMessageView_->setHidden(true);
        return;
    }
    mTimeLapseMessageView_->setHidden(false);
    container->bringSubviewToFront(mTimeLapseMessageView_);
    // The timer repeats, but its first firing calls removeTimeLapseMessage, which hides the
    // message and drops the timer handle.
    mTimeLapseDisplayTimer_ = platform::Timer::schedule(
        messageShowTime, platform::Timer::Repeats::Yes, [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->removeTimeLapseMessage();
        });
}

void VKVideoUIController::removeTimeLapseMessage()
{
    mTimeLapseDisplayTimer_.reset();
    if (mTimeLapseMessageView_)
        mTimeLapseMessageView_->setHidden(true);
}

void VKVideoUIController::removeBothMessages()
{
    removeFilterMessage();
    removeTimeLapseMessage();
}

// The option strip

void VKVideoUIController::showFeatures(bool show)
{
    // Hiding brings the zoom slider back and drops the strip. Showing rebuilds the strip each
    // time, so its button images match the current flags.
    auto container = containerView();
    if (!container)
        return;
    if (!show) {
        showZoomSlider(true);
        if (mOptionMenu_)
            mOptionMenu_->removeFromSuperview();
        mOptionMenu_.reset();
        return;
    }
    // Passing no sender closes the filter window without unfreezing the top controls.
    closeVideoFilterWindow(nullptr);
    if (mOptionMenu_)
        mOptionMenu_->removeFromSuperview();
    if (sessionSystemCamera())
        featuresForDefaultCameraSDK4();
    else
        customCameraFeatures();
    container->addSubview(mOptionMenu_);
    container->bringSubviewToFront(mOptionMenu_);
    showZoomSlider(false);
}

namespace {

// One strip button. isOn chooses between the on and off images, glow is the highlighted image, and
// action is the member called on touch-up.
struct Option {
    const char* label;
    const char* on;
    const char* off;
    const char* glow;
    bool isOn;
    void (VKVideoUIController::*action)(platform::Control&);
};

// Buttons are stacked down from y in steps of step. For example, six buttons from 5 in steps of 45
// start at 5, 50, 95, 140, 185 and 230, and the last one ends at 275, inside the 285-point strip.
void addOptionButtons(platform::View& strip, const std::shared_ptr<VKVideoUIController>& target,
    std::initializer_list<Option> options, double y, double step)
{
    for (const auto& option : options) {
        auto button = platform::Button::create(platform::ButtonType::Custom, { 6, y, 179, 45 });
        button->setAccessibilityLabel(option.label);
        button->setImage(imageNamed(option.isOn ? option.on : option.off), platform::ControlState::Normal);
        button->setImage(imageNamed(option.glow), platform::ControlState::Highlighted);
        button->addTarget(target, option.action, platform::ControlEvents::TouchUpInside);
        strip.addSubview(button);
        y += step;
    }
}

// The background image is stretched to the strip's whole frame.
std::shared_ptr<platform::View> makeStrip(const platform::Rect& frame, const char* background)
{
    auto strip = platform::View::create(frame);
    strip->setBackgroundColor(platform::Color::clear());
    auto picture = platform::ImageView::create({ 0, 0, frame.size.width, frame.size.height });
    picture->setImage(imageNamed(background));
    picture->setContentMode(platform::ContentMode::ScaleToFill);
    strip->addSubview(picture);
    return strip;
}

}

void VKVideoUIController::customCameraFeatures()
{
    mOptionMenu_ = makeStrip({ 0, 136, 191, 285 }, "VertStrip.png");
    // The geotag button shows as on only when location access is allowed. Otherwise the in-memory
    // flag is cleared as well, without touching the setting.
    const bool geoTagShownOn = mIsGeoTagOn_ && VKGeoTagDelegate::sharedGeoTagDelegate()->mIsCLAccessAllowed();
    if (!geoTagShownOn)
        mIsGeoTagOn_ = false;
    using Self = VKVideoUIController;
    addOptionButtons(*mOptionMenu_, shared_from_this(),
        {
            { "Filters", "Filter.png", "Filter.png", "FilterGlow.png", true, &Self::showVideoFilters },
            { "Time lapse", "TimeLapse.png", "TimeLapseGrey.png", "TimeLapseGlow.png", mIsTimeLapseOn_,
                &Self::setTimeLapseON },
            { "Tags", "Tag.png", "TagGrey.png", "TagGlow.png", mIsTagOn_, &Self::showTags },
            { "Geotag", "GeoTag.png", "GeoTagGrey.png", "GeoTagGlow.png", geoTagShownOn, &Self::toggleGeoTags },
            { "Settings", "Settings.png", "Settings.png", "SettingsGlow.png", true, &Self::showSettings },
            { "Information", "Help.png", "Help.png", "HelpGlow.png", true, &Self::showInfo },
        },
        5, 45);
}

void VKVideoUIController::featuresForDefaultCameraSDK4()
{
    // Two buttons, at y 3 and 49, fill this 107-point strip.
    mOptionMenu_ = makeStrip({ 0, 313, 191, 107 }, "Vert2ItemsStrips.png");
    using Self = VKVideoUIController;
    addOptionButtons(*mOptionMenu_, shared_from_this(),
        {
            { "Settings", "Settings.png", "Settings.png", "SettingsGlow.png", true, &Self::showSettings },
            { "Information", "Help.png", "Help.png", "HelpGlow.png", true, &Self::showInfo },
        },
        3, 46);
}

void VKVideoUIController::setOptionImage(platform::Control& sender, const char* onImage, const char* offImage, bool on)
{
    // Only a Button sender gets its image changed. Any other control is ignored.
    if (auto* button = dynamic_cast<platform::Button*>(&sender))
        button->setImage(imageNamed(on ? onImage : offImage), platform::ControlState::Normal);
}

void VKVideoUIController::closeOptionStripSoon()
{
    // Cancelling first means quick repeated taps end in one update, 0.3 s after the last tap.
    optionStripCalls_.cancelAll();
    optionStripCalls_.after(optionStripCloseDelay, [this] {
        if (auto screen = cameraScreen())
            screen->updateOptionStripDisplayState();
    });
}

void VKVideoUIController::setTimeLapseON(platform::Control& sender)
{
    mIsTimeLapseOn_ = !mIsTimeLapseOn_;
    setOptionImage(sender, "TimeLapse.png", "TimeLapseGrey.png", mIsTimeLapseOn_);
    // Time lapse is stored as a 1 or 0 number, while tags and geotag are stored as bools.
    settings().setObjectForKey(platform::Value(mIsTimeLapseOn_ ? 1 : 0), TimeLapseVideoEnabledKey);
    // The message is shown only when time lapse is turned on.
    if (mIsTimeLapseOn_)
        displayTimeLapseMessage();
    closeOptionStripSoon();
}

void VKVideoUIController::showTags(platform::Control& sender)
{
    mIsTagOn_ = !mIsTagOn_;
    setOptionImage(sender, "Tag.png", "TagGrey.png", mIsTagOn_);
    settings().setBoolForKey(mIsTagOn_, TagState);
    closeOptionStripSoon();
}

void VKVideoUIController::toggleGeoTags(platform::Control& sender)
{
    // Turning geotagging off always succeeds. Turning it on needs startGeoTaggingIfReachable; when
    // that fails, an alert is shown and the flag stays off. The setting is written in every case.
    if (mIsGeoTagOn_)
        mIsGeoTagOn_ = false;
    else if (CaptureOverlayParts::startGeoTaggingIfReachable())
        mIsGeoTagOn_ = true;
    else
        alertUserWithString(platform::localizedString("NETWORK_ALERT_BODY"));
    setOptionImage(sender, "GeoTag.png", "GeoTagGrey.png", mIsGeoTagOn_);
    settings().setBoolForKey(mIsGeoTagOn_, GeoTagState);
    closeOptionStripSoon();
}

void VKVideoUIController::alertUserWithString(const std::string& message)
{
    // Tagged 1. The overlay is the alert's delegate, held weakly.
    auto alert = platform::AlertView::create("", message, weak_from_this(), platform::localizedString("OK"));
    alert->setTag(1);
    alert->show();
}

void VKVideoUIController::showSettings(platform::Control&)
{
    // The strip's state is updated before the settings are presented, and showInfo does the same
    // before the information screen.
    if (auto screen = cameraScreen()) {
        screen->updateOptionStripDisplayState();
        CaptureOverlayParts::presentSettings(*screen);
    }
}

void VKVideoUIController::showInfo(platform::Control&)
{
    if (auto screen = cameraScreen()) {
        screen->updateOptionStripDisplayState();
        CaptureOverlayParts::presentInfo(*screen);
    }
}

// The filter window

void VKVideoUIController::loadFilterNib()
{
    auto container = containerView();
    if (!container)
        return;
    // The window is centred in a 322-wide area. For example, x = (322 - 284) / 2 = 19, and y =
    // (427 - 384) / 2 = 21.5, or 33 on a retina screen.
    const double areaHeight = retinaScreen() ? 450 : 427;
    mVideoFilterView_ = platform::View::create({ (322 - filterWindowSize.width) / 2,
        (areaHeight - filterWindowSize.height) / 2, filterWindowSize.width, filterWindowSize.height });
    mVideoFilterView_->setAccessibilityLabel("Filters window");
    mVideoFilterView_->setBackgroundColor(platform::Color::clear());
    auto background = platform::ImageView::create({ { 0, 0 }, filterWindowSize });
    background->setImage(imageNamed("FilterWindow.png"));
    background->setContentMode(platform::ContentMode::ScaleToFill);
    mVideoFilterView_->addSubview(background);

    mPageControl_ = platform::PageControl::create(pageControlFrame);
    mPageControl_->setAccessibilityLabel("Filter pages");
    mPageControl_->addTarget(
        shared_from_this(), &VKVideoUIController::changePage, platform::ControlEvents::ValueChanged);
    mVideoFilterView_->addSubview(mPageControl_);

    mFiltersCloseButton_ = platform::Button::create(platform::ButtonType::Custom, filterCloseButtonFrame);
    mFiltersCloseButton_->setAccessibilityLabel("Close filters");
    mFiltersCloseButton_->setImage(imageNamed("FilterClose.png"), platform::ControlState::Normal);
    // Only this path passes a non-null sender to closeVideoFilterWindow, so only the close button
    // unfreezes the camera screen's top controls.
    mFiltersCloseButton_->addAction(
        [weak = weak_from_this()](platform::Control& sender) {
            if (auto self = weak.lock())
                self->closeVideoFilterWindow(&sender);
        },
        platform::ControlEvents::TouchUpInside);
    mVideoFilterView_->addSubview(mFiltersCloseButton_);
    mVideoFilterView_->setHidden(true);
    container->addSubview(mVideoFilterView_);
}

void VKVideoUIController::showVideoFilters(platform::Control&)
{
    auto container = containerView();
    // Requires the window made by loadFilterNib.
    if (!container || !mVideoFilterView_)
        return;
    auto screen = cameraScreen();
    if (screen)
        screen->updateOptionStripDisplayState();
    removeBothMessages();
    // The top controls stay frozen until the close button is tapped.
    if (screen)
        screen->freezeTopScreenControls(true);
    showZoomSlider(false);
    mVideoFilterView_->setHidden(false);
    container->bringSubviewToFront(mVideoFilterView_);
    if (mFiltersContainerView_)
        mFiltersContainerView_->removeFromSuperview();
    // The pager and its tiles are rebuilt each time the window opens. The overlay is the pager's
    // scroll delegate.
    mFiltersContainerView_ = platform::ScrollView::create(filterPagerFrame);
    mFiltersContainerView_->setAccessibilityLabel("Filters");
    mFiltersContainerView_->setBackgroundColor(platform::Color::clear());
    mFiltersContainerView_->setPagingEnabled(true);
    mFiltersContainerView_->setBounces(false);
    mFiltersContainerView_->setShowsHorizontalScrollIndicator(false);
    mFiltersContainerView_->setShowsVerticalScrollIndicator(false);
    mFiltersContainerView_->setDelegate(weak_from_this());
    mVideoFilterView_->addSubview(mFiltersContainerView_);
    addFilterContentsToTable();
    mVideoFilterView_->bringSubviewToFront(mFiltersCloseButton_);
}

bool VKVideoUIController::loadFiltersList()
{
    // The list is cached until closeVideoFilterWindow or tearDown drops it, so each opening reads
    // the file again.
    if (!mFiltersList_)
        mFiltersList_ = readFiltersTable();
    return mFiltersList_.has_value();
}

void VKVideoUIController::addFilterContentsToTable()
{
    if (!loadFiltersList())
        return;
    // Any entry that is not a dictionary gets an empty tile.
    const int count = static_cast<int>(mFiltersList_->size());
    for (int index = 0; index < count; ++index) {
        const auto* entry = (*mFiltersList_)[index].dictionary();
        auto tile = VKFilterView::initWithFramePropertiesDelegate(
            Layout::filterTileFrame(index), entry ? *entry : platform::Dictionary {}, weak_from_this());
        tile->setBackgroundColor(platform::Color::clear());
        // Tags run from index + 1, so tag 0 stays free to mean no filter and filterTile can find a
        // tile by its tag. For example, stored filter 5 marks the tile at index 4.
        tile->setTag(index + 1);
        tile->selectFilter(index + 1 == mSelectedVideoFilter_);
        mFiltersContainerView_->addSubview(tile);
    }
    mFiltersContainerView_->setContentSize(
        { Layout::filterPagerContentWidth(count), mFiltersContainerView_->bounds().size.height });
    mPageControl_->setNumberOfPages(Layout::filterPageCount(count));
    mPageControl_->setCurrentPage(0);
    // A stored filter past the first page's tiles opens the window on a later page instead of page
    // 0.
    if (mSelectedVideoFilter_ > Layout::filterTilesPerPage) {
        // Page "2" as the window counts them; the page control keeps it within its pages.
        mPageControl_->setCurrentPage(2);
        scrollToPage(mPageControl_->currentPage());
    }
}

void VKVideoUIController::changePage(platform::Control&)
{
    scrollToPage(mPageControl_->currentPage());
}

void VKVideoUIController::scrollToPage(int page)
{
    if (!mFiltersContainerView_)
        return;
    // The offset is page × width, capped at the last offset. For example, with width 284, page 2
    // asks for 568, and a smaller content width reduces that.
    const double width = mFiltersContainerView_->bounds().size.width;
    const double lastX = mFiltersContainerView_->maximumContentOffset().x;
    mFiltersContainerView_->setContentOffset({ std::min(page * width, lastX), 0 }, true);
    // While this flag is set, scrollViewDidScroll leaves the page control alone during the
    // animated scroll. Dragging or the end of deceleration clears it again.
    mIsPageControlUsed_ = true;
}

void VKVideoUIController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (mIsPageControlUsed_ || !mPageControl_)
        return;
    // The page shown follows the pager's offset only while the scroll comes from a drag.
    mPageControl_->setCurrentPage(
        Layout::filterPageForOffset(scrollView.contentOffset().x, scrollView.bounds().size.width));
}

void VKVideoUIController::scrollViewWillBeginDragging(platform::ScrollView&)
{
    mIsPageControlUsed_ = false;
}

void VKVideoUIController::scrollViewDidEndDecelerating(platform::ScrollView&)
{
    mIsPageControlUsed_ = false;
}

std::shared_ptr<VKFilterView> VKVideoUIController::filterTile(std::int32_t tag) const
{
    // Tag 0, which means no filter, and negative tags find no tile. A first selection therefore
    // has nothing to unmark.
    if (!mFiltersContainerView_ || tag <= 0)
        return nullptr;
    return std::dynamic_pointer_cast<VKFilterView>(mFiltersContainerView_->viewWithTag(tag));
}

void VKVideoUIController::filterTagSelectStatus(std::int32_t tag, bool selected)
{
    // Deselecting stores 0. Choosing a different tile unmarks the previous one first. For example,
    // with 2 selected, tapping tile 5 unmarks tile 2 and stores 5. Every call saves the choice and
    // shows its message.
    if (!selected) {
        mSelectedVideoFilter_ = 0;
    } else if (tag != mSelectedVideoFilter_) {
        if (auto previous = filterTile(mSelectedVideoFilter_))
            previous->selectFilter(false);
        mSelectedVideoFilter_ = tag;
    }
    settings().setIntegerForKey(mSelectedVideoFilter_, VideoFilterKey);
    displayFilterMessage();
}

void VKVideoUIController::closeVideoFilterWindow(platform::Control* sender)
{
    // Always restores the slider and hides the window.
    showZoomSlider(true);
    if (mVideoFilterView_)
        mVideoFilterView_->setHidden(true);
    if (sender) {
        if (auto screen = cameraScreen())
            screen->freezeTopScreenControls(false);
    }
    // The pager and the cached list are dropped, and showVideoFilters rebuilds them on the next
    // opening.
    if (mFiltersContainerView_)
        mFiltersContainerView_->removeFromSuperview();
    mFiltersContainerView_.reset();
    mFiltersList_.reset();
}

// Recording feedback

void VKVideoUIController::setupUIForCapture()
{
    // Before a recording, the filter window and both messages are cleared and the saving image is
    // reset to the video one.
    closeVideoFilterWindow(nullptr);
    removeBothMessages();
    updateVideoSaveImageText("SavingVideo.png");
}

void VKVideoUIController::displayPauseMessageForState(std::int32_t state)
{
    if (!mVideoPauseMessage_)
        return;
    // State 3 shows the pause message, and states 2 and 4 hide it. Any other state leaves it as it
    // is.
    if (state == 3) {
        mVideoPauseMessage_->setHidden(false);
        if (auto container = containerView())
            container->bringSubviewToFront(mVideoPauseMessage_);
    } else if (state == 2 || state == 4) {
        mVideoPauseMessage_->setHidden(true);
    }
}

void VKVideoUIController::updateVideoRecordTimerForCustomCamera(std::uint32_t seconds)
{
    // The custom camera's timer sits at y 401, and the default camera's at y 390.
    showRecordTime(seconds, 401);
}

void VKVideoUIController::updateVideoRecordTimerForDefaultCamera(std::uint32_t seconds)
{
    showRecordTime(seconds, 390);
}

void VKVideoUIController::showRecordTime(std::uint32_t seconds, double y)
{
    auto container = containerView();
    if (!container || !mTimeElapsedLabel_)
        return;
    // Only the tick for 0 seconds shows the bar and label and moves them to y. Later ticks only
    // change the text.
    if (seconds == 0) {
        // Both views are wrapped as plain View pointers so one loop can handle them.
        for (const std::shared_ptr<platform::View>& view : { std::shared_ptr<platform::View>(mVideoRecordingTimeBar_),
                 std::shared_ptr<platform::View>(mTimeElapsedLabel_) }) {
            view->setHidden(false);
            auto frame = view->frame();
            frame.origin.y = y;
            view->setFrame(frame);
            container->bringSubviewToFront(view);
        }
    }
    mTimeElapsedLabel_->setText(Layout::recordTimeText(seconds));
}

void VKVideoUIController::updateVideoSaveImageText(const std::string& imageName)
{
    if (!mVideoSavingLabel_)
        return;
    // Keeps the name of the image currently shown. UIUpdateAfterCapture clears it.
    savingImageName_ = imageName;
    mVideoSavingLabel_->setAccessibilityLabel(savingText(imageName));
    showCentred(*mVideoSavingLabel_, imageName, 217);
}

void VKVideoUIController::recordingLimitReachedFirstFrameImage(bool limit, const std::optional<platform::Image>& image)
{
    auto container = containerView();
    if (!container || !mVideoOneFrameImage_)
        return;
    // The image may be empty. The view is shown either way.
    mVideoOneFrameImage_->setImage(image);
    mVideoOneFrameImage_->setHidden(false);
    container->bringSubviewToFront(mVideoOneFrameImage_);
    // A true limit shows the memory-limit text, and false shows the saving text. The label and
    // then the spinner are brought above the frame image, in that order.
    updateVideoSaveImageText(limit ? "MemoryLimit_Text.png" : "SavingVideo.png");
    mVideoSavingLabel_->setHidden(false);
    container->bringSubviewToFront(mVideoSavingLabel_);
    container->bringSubviewToFront(mVideoSavingIndicator_);
    mVideoSavingIndicator_->startAnimating();
}

void VKVideoUIController::UIUpdateAfterCapture()
{
    // Ends the saving feedback. It hides the timer and saving views, empties their images and
    // text, returns the slider to its state-2 frame and unfreezes the top controls.
    if (mVideoRecordingTimeBar_)
        mVideoRecordingTimeBar_->setHidden(true);
    if (mTimeElapsedLabel_)
        mTimeElapsedLabel_->setText("");
    if (mVideoSavingLabel_) {
        mVideoSavingLabel_->setHidden(true);
        mVideoSavingLabel_->setImage(std::nullopt);
        savingImageName_.clear();
    }
    if (mVideoOneFrameImage_) {
        mVideoOneFrameImage_->setHidden(true);
        mVideoOneFrameImage_->setImage(std::nullopt);
    }
    if (mVideoSavingIndicator_)
        mVideoSavingIndicator_->stopAnimating();
    updateZoomSliderFrameForCaptureState(2);
    if (auto screen = cameraScreen())
        screen->freezeTopScreenControls(false);
}

// Tap feedback and tear-down

void VKVideoUIController::tapToFocusAnimation(platform::Point point)
{
    // The focus animation runs for 0.4 s with 3 repeats. The expose animation below runs for 0.3 s
    // with 1 repeat.
    tapAnimationAtPoint(point, 0.4, 3);
}

void VKVideoUIController::tapToExposeAnimation(platform::Point point)
{
    tapAnimationAtPoint(point, 0.3, 1);
}

void VKVideoUIController::tapAnimationAtPoint(platform::Point point, double duration, int repeats)
{
    auto container = containerView();
    if (container && mTapToFocusImageView_)
        CaptureOverlayParts::animateTapToFocusBox(*mTapToFocusImageView_, *container, point, duration, repeats);
}

void VKVideoUIController::tearDown()
{
    // A zoom above 1 is set back to 1 through zoomPhoto, so the delegate receives the unit scale
    // before the slider goes.
    removeBothMessages();
    if (mZoomSlider_ && mZoomSlider_->value() > 1.0F) {
        mZoomSlider_->setValue(1.0F);
        zoomPhoto(*mZoomSlider_);
    }
    // The geotag observation and any pending strip update are removed, so neither can reach the
    // overlay afterwards.
    geoTagObservation_.remove();
    optionStripCalls_.cancelAll();
    if (mVideoSavingIndicator_)
        mVideoSavingIndicator_->stopAnimating();
    // The pager is not in this list because it is a subview of the filter window, which is
    // removed. The tap box is left for the destructor.
    const std::shared_ptr<platform::View> views[] = { mZoomSlider_, mOptionMenu_, mVideoSavingLabel_,
        mVideoOneFrameImage_, mVideoSavingIndicator_, mVideoRecordingTimeBar_, mTimeElapsedLabel_, mVideoFilterView_,
        mFiltersCloseButton_, mPageControl_, mDisplayMessageView_, mTimeLapseMessageView_, mVideoPauseMessage_ };
    for (const auto& view : views) {
        if (view)
            view->removeFromSuperview();
    }
    mZoomSlider_.reset();
    mOptionMenu_.reset();
    mVideoSavingLabel_.reset();
    mVideoOneFrameImage_.reset();
    mVideoSavingIndicator_.reset();
    mVideoRecordingTimeBar_.reset();
    mTimeElapsedLabel_.reset();
    mVideoFilterView_.reset();
    mFiltersContainerView_.reset();
    mFiltersList_.reset();
    mFiltersCloseButton_.reset();
    mPageControl_.reset();
    mDisplayMessageView_.reset();
    mTimeLapseMessageView_.reset();
    mVideoPauseMessage_.reset();
}
