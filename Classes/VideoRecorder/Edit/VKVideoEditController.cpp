/*
 * Shows one stored video's medium image with a play button above a bottom bar, and an option strip
 * of four buttons that the options button toggles. loadView builds every view, and the other
 * methods assume it has run. Buttons reach the screen through call, which holds the screen weakly,
 * so a button that outlives the screen does nothing. mActiveVideoId_, set by preProcessPhoto or
 * its setter before the view loads, picks the video that every screen opened from here works on.
 * Playing takes one of two paths by system version, and an observer kept in movieFinishedObserver_
 * undoes what starting playback did.
 */
#include "Classes/VideoRecorder/Edit/VKVideoEditController.h"

#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/ImageEdit/EditScreenFurniture.h"
#include "Classes/ImageEdit/VKGeoCodingViewController.h"
#include "Classes/ImageEdit/VKTagsController.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Classes/VideoRecorder/Edit/VideoScreenBarItems.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/MoviePlayerViewController.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"

namespace {

// Kept in the options button's tag, so the button itself records whether the strip is showing;
// showOptions reads it to choose which way to toggle.
enum OptionsTag : int { optionsClosed = 0, optionsOpen = 1 };

constexpr double bottomBarHeight = 68.0;
constexpr platform::Size optionsButtonSize { 64, 48 };
constexpr platform::Size playButtonSize { 64, 64 };
// The strip holds four buttons 40 high with a 4-point gap, starting 8 down: they sit at 8, 52, 96
// and 140, and the last ends at 180, inside the 191.
constexpr platform::Size optionStripSize { 195, 191 };
constexpr platform::Size stripButtonSize { 175, 40 };
constexpr double optionStripX = 4.0;
constexpr double titleWidth = 155.0;
// The older systems' embedded player starts on the next turn, after the play button has gone.
constexpr double embeddedPlayDelay = 0.001;

}

std::shared_ptr<VKVideoEditController> VKVideoEditController::create()
{
    return std::make_shared<VKVideoEditController>();
}

VKVideoEditController::~VKVideoEditController() = default;

// Only records the id. The image is read in viewDidLoad, so this has to come before the view loads
// for the right video to show.
void VKVideoEditController::preProcessPhoto(std::int64_t mediaId)
{
    mActiveVideoId_ = mediaId;
}

std::function<void()> VKVideoEditController::call(void (VKVideoEditController::*method)())
{
    // Held weakly, so a closure stored in a button or a delayed call does not keep the screen
    // alive; once the screen is gone, the call does nothing.
    std::weak_ptr<ViewController> weak = shared_from_this();
    return [weak, method] {
        if (auto self = std::static_pointer_cast<VKVideoEditController>(weak.lock()))
            (self.get()->*method)();
    };
}

// Screen life.

void VKVideoEditController::loadView()
{
    const platform::Rect bounds = platform::Screen::mainScreen().applicationFrame();
    auto root = platform::View::create(bounds);
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    // With an application frame of 320 by 460, the bar starts at 392, the play button is centred
    // over the image area at (128, 164), and the options button sits at y 14 in the bar, (68 - 48)
    // / 2 + 4.
    const double barTop = bounds.height() - bottomBarHeight;

    mDisplayImage_ = platform::ImageView::create({ 0, 0, bounds.width(), barTop });
    mDisplayImage_->setContentMode(platform::ContentMode::ScaleAspectFit);
    mDisplayImage_->setAccessibilityLabel("Video");
    root->addSubview(mDisplayImage_);

    mPlayButton_ = EditScreenFurniture::imageButton(
        { { (bounds.width() - playButtonSize.width) / 2, (barTop - playButtonSize.height) / 2 }, playButtonSize },
        { "PlayCircle.png", "", "" }, "Play", call(&VKVideoEditController::playVideo));
    root->addSubview(mPlayButton_);

    auto bar = platform::ImageView::create({ 0, barTop, bounds.width(), bottomBarHeight });
    bar->setImage(platform::BundleImages::named("BottomStrip.png"));
    // The bar image view is turned on for touches so the options button inside it can be pressed.
    bar->setUserInteractionEnabled(true);
    mOptionsButton_ = EditScreenFurniture::imageButton(
        { { 8, (bottomBarHeight - optionsButtonSize.height) / 2 + 4 }, optionsButtonSize }, { "Options.png", "", "" },
        "Options", call(&VKVideoEditController::showOptions));
    // Starts closed, matching the strip, which buildOptionStrip hides.
    mOptionsButton_->setTag(optionsClosed);
    bar->addSubview(mOptionsButton_);
    root->addSubview(bar);
    setView(root);
    // buildOptionStrip reads view(), so it has to come after setView.
    buildOptionStrip();
}

void VKVideoEditController::buildOptionStrip()
{
    // The strip's bottom sits 4 points above the top of the bar.
    const double bottom = view()->bounds().height() - bottomBarHeight;
    auto strip = platform::ImageView::withImage(platform::BundleImages::named("OptionSlideshowVertStrip.png"));
    strip->setFrame({ { optionStripX, bottom - optionStripSize.height - 4 }, optionStripSize });
    strip->setUserInteractionEnabled(true);
    strip->setAccessibilityLabel("Options Strip");
    struct Entry {
        EditScreenFurniture::ButtonImages images;
        const char* label;
        void (VKVideoEditController::*action)();
    };
    const Entry entries[] = {
        { { "VideoStripTags.png", "VideoStripTagsGlow.png", "VideoStripTagsGrey.png" }, "Tags",
            &VKVideoEditController::showTag },
        { { "ViewGeotag.png", "ViewGeotagGlow.png", "ViewGeotagGrey.png" }, "Geotag",
            &VKVideoEditController::showGeoTag },
        { { "ShareGlobe-Strip.png", "ShareGlobe-Strip-Glow.png", "ShareGlobe-Strip-Grey.png" }, "Share",
            &VKVideoEditController::showVideoShare },
        { { "VideoStripCamera.png", "VideoStripCameraGlow.png", "VideoStripCameraGrey.png" }, "Camera",
            &VKVideoEditController::showVideoCamera },
    };
    double y = 8;
    for (const auto& entry : entries) {
        // Each entry supplies its normal, glow and grey images and its method; the label is
        // translated, and the method is reached through call.
        strip->addSubview(EditScreenFurniture::imageButton(
            { { 10, y }, stripButtonSize }, entry.images, platform::localizedString(entry.label), call(entry.action)));
        y += stripButtonSize.height + 4;
    }
    // Hidden until the options button opens it.
    strip->setHidden(true);
    mOptionStrip_ = strip;
    view()->addSubview(mOptionStrip_);
}

void VKVideoEditController::viewDidLoad()
{
    // No media for the id leaves the image view empty; the navigation bar items are still set up.
    if (auto media = VKDataSource::sharedDataSource()->getMediaforID(mActiveVideoId_))
        mDisplayImage_->setImage(VKMediaBase::readImage(media->getMediumImagePath()));
    setupNavigationBarItems();
}

void VKVideoEditController::viewDidUnload()
{
    // With the buttons cleared, closeOptions does nothing until the view is built again.
    mDisplayImage_.reset();
    mOptionStrip_.reset();
    mOptionsButton_.reset();
    mPlayButton_.reset();
}

void VKVideoEditController::viewWillAppear(bool)
{
    // The navigation bar shows while this screen is up; viewDidDisappear hides it again once the
    // screen has gone.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

void VKVideoEditController::viewDidDisappear(bool)
{
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
}

void VKVideoEditController::setupNavigationBarItems()
{
    // Only an opening from the browser gets a Done button. When the camera opens the screen, it
    // has no right item and is left through the strip's Camera button.
    if (mRootNavigator_ == 1)
        navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(
            VideoScreenBarItems::doneButtonView(
                60, VideoScreenBarItems::DoneAlignment::Centre, call(&VKVideoEditController::goBack)));
    auto title = EditScreenFurniture::titleView("Video Edit");
    title->setFrame({ 0, 0, titleWidth, 44 });
    navigationItem().titleView = title;
    if (auto navigation = navigationController())
        navigation->navigationBar().setBarStyle(platform::BarStyle::BlackTranslucent);
}

// Leaving.

std::shared_ptr<platform::ViewController> VKVideoEditController::cameraScreen()
{
    // With no parent at all, the screen itself is the answer.
    std::shared_ptr<platform::ViewController> root = shared_from_this();
    while (auto parent = root->parentViewController())
        root = parent;
    return root;
}

void VKVideoEditController::goBack()
{
    // Opened from the browser, the screen dismisses from itself; otherwise the dismissal is asked
    // of the root screen.
    if (mRootNavigator_ == 1)
        dismissModalViewController(true);
    else
        cameraScreen()->dismissModalViewController(true);
}

void VKVideoEditController::showVideoCamera()
{
    // The handset's way of leaving from a strip button: a thread that only asks the main thread,
    // and waits, so that the button's own touch handling ends first.
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto show = [weak] {
        if (auto self = std::static_pointer_cast<VKVideoEditController>(weak.lock()))
            self->showCamera();
    };
    bool started = platform::Thread::detach([show] {
        platform::Thread::setName("dismissModal");
        platform::performOnMainThread(show, platform::WaitUntilDone::Yes);
    });
    // The main loop's next turn also comes after the touch handling.
    if (!started)
        platform::RunLoop::main().post(show);
}

void VKVideoEditController::showCamera()
{
    // Closes the strip before leaving, as every action started from the strip does.
    closeOptions();
    cameraScreen()->dismissModalViewController(true);
}

// The option strip.

void VKVideoEditController::showOptions()
{
    // Tag 0 switches to the glowing image, shows the strip and sets tag 1; tag 1 reverses all
    // three. Image, strip and tag must change together, or the next press would toggle the wrong
    // way.
    if (mOptionsButton_->tag() == optionsClosed) {
        mOptionsButton_->setImage(platform::BundleImages::named("OptionsGLow.png"), platform::ControlState::Normal);
        mOptionStrip_->setHidden(false);
        mOptionsButton_->setTag(optionsOpen);
    } else {
        mOptionsButton_->setImage(platform::BundleImages::named("Options.png"), platform::ControlState::Normal);
        mOptionStrip_->setHidden(true);
        mOptionsButton_->setTag(optionsClosed);
    }
}

void VKVideoEditController::closeOptions()
{
    // The button is null after the view unloads, and then there is nothing to close.
    if (mOptionsButton_ && mOptionsButton_->tag() == optionsOpen)
        showOptions();
}

void VKVideoEditController::presentFlipped(const std::shared_ptr<platform::ViewController>& screen)
{
    // Both this screen and the presented one get the flip style.
    setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
    screen->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
    presentModalViewController(screen, true);
    // Closed after presenting, so the strip is shut when this screen comes back.
    closeOptions();
}

void VKVideoEditController::showTag()
{
    // The tags editor reports changes back through this screen's VKTagUpdateProtocol methods, held
    // weakly. Editing is off here, while the geotag screen below allows it.
    std::weak_ptr<VKTagUpdateProtocol> delegate = std::static_pointer_cast<VKVideoEditController>(shared_from_this());
    auto tags = VKTagsController::initWithDelegatePhotoID(delegate, mActiveVideoId_);
    tags->setMIsEditingAllowed(false);
    presentFlipped(tags);
}

void VKVideoEditController::showGeoTag()
{
    auto geotag = VKGeoCodingViewController::initWithPhotoID(mActiveVideoId_);
    geotag->setMIsEditAllowed(true);
    presentFlipped(geotag);
}

void VKVideoEditController::showVideoShare()
{
    auto share = VKVideoShareController::create();
    share->setMActivePhotoId(mActiveVideoId_);
    // Wrapped in a navigation controller of its own: the share screen dismisses through
    // navigationController() and pushes its Twitter, Facebook and YouTube screens onto it.
    presentModalViewController(platform::NavigationController::create(share), true);
    closeOptions();
}

// Tags: the tags editor's changes go straight to the video.

void VKVideoEditController::addNewTag(const std::string& tag)
{
    // Adding a new tag and selecting one both add the tag to the video; deselecting one and
    // removing one both take it off.
    VKDataSource::sharedDataSource()->addTagToMedia(tag, mActiveVideoId_);
}

void VKVideoEditController::selectTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->addTagToMedia(tag, mActiveVideoId_);
}

void VKVideoEditController::deSelectTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->removeTagForMedia(tag, mActiveVideoId_);
}

void VKVideoEditController::removeSelectedTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->removeTagForMedia(tag, mActiveVideoId_);
}

// Playing.

std::filesystem::path VKVideoEditController::moviePath() const
{
    auto media = VKDataSource::sharedDataSource()->getMediaforID(mActiveVideoId_);
    // An empty path when the id has no media.
    return media ? media->getAbsouluteMediaPath() : std::filesystem::path();
}

void VKVideoEditController::playVideo()
{
    closeOptions();
    // Before system version 4, the movie plays in an embedded player that this screen owns; from 4
    // on, a full-screen player is presented modally.
    if (!isSystemVersion4OrLater()) {
        // The play button stays hidden and disabled until myMovieFinishedCallback restores it.
        mPlayButton_->setHidden(true);
        mPlayButton_->setEnabled(false);
        std::weak_ptr<ViewController> weak = shared_from_this();
        // The path is read now, at the press; the call is dropped if the screen has gone by the
        // time the delay ends.
        delayedCalls_.after(embeddedPlayDelay, [weak, movie = moviePath()] {
            if (auto self = std::static_pointer_cast<VKVideoEditController>(weak.lock()))
                self->playMovieAtURL(movie);
        });
        return;
    }
    auto player = platform::MoviePlayerViewController::create(moviePath());
    player->moviePlayer().setScalingMode(platform::MovieScalingMode::AspectFill);
    // Stopping the camera and observing this player's finish go together:
    // myMovieFinishedCallbackIn3GiOS4 restarts the camera and removes the observer.
    if (!isVideoCaptureAvailable()) {
        // The handset without video capture cannot play while its camera runs.
        VKAVFoundationController::sharedAVController()->stopRunning();
        movieFinishedObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
            platform::MoviePlayerController::PlaybackDidFinishNotification, &player->moviePlayer(),
            [finished = call(&VKVideoEditController::myMovieFinishedCallbackIn3GiOS4)](
                const platform::Notification&) { finished(); });
    }
    presentModalViewController(player, true);
}

void VKVideoEditController::playMovieAtURL(const std::filesystem::path& movie)
{
    // Held in moviePlayer_ so it lives while it plays; the observer listens only to this player's
    // finish notification.
    moviePlayer_ = std::make_shared<platform::MoviePlayerController>(movie);
    moviePlayer_->setScalingMode(platform::MovieScalingMode::AspectFit);
    movieFinishedObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::MoviePlayerController::PlaybackDidFinishNotification, moviePlayer_.get(),
        [finished = call(&VKVideoEditController::myMovieFinishedCallback)](
            const platform::Notification&) { finished(); });
    moviePlayer_->play();
}

void VKVideoEditController::myMovieFinishedCallback()
{
    mPlayButton_->setHidden(false);
    mPlayButton_->setEnabled(true);
    // Removing the observer keeps a later finish notice from running this again.
    movieFinishedObserver_.remove();
    // The player is still posting: it goes on the next turn.
    delayedCalls_.after(0, [player = std::move(moviePlayer_)] {});
}

void VKVideoEditController::myMovieFinishedCallbackIn3GiOS4()
{
    // Restarts the camera that playVideo stopped and drops the observer, so the restart happens
    // once for each playback.
    VKAVFoundationController::sharedAVController()->startRunning();
    movieFinishedObserver_.remove();
}
