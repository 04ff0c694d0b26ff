/*
 * Runs the full-screen slide viewer: an NXMediaViewer draws the medium at its index in the shared
 * browser list on the app's GL view, while this controller builds the navigation items, the bottom
 * toolbar and an option strip built on first use, and keeps their enabled states in step with the
 * index and the selected medium's lock. Button and delayed callbacks go through action(), which
 * holds the screen weakly, so they do nothing once it is gone. The bars fade after delays kept in
 * firstHide_ and hideCalls_, and a tap toggles them. The GL view is taken in viewWillAppear and
 * let go in viewWillDisappear, and a still snapshot covers it whenever the screen leaves or
 * another screen is presented over it.
 */
#include "Classes/QuickRoll/QuickRollSlideViewController.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/ImageEdit/VKGeoCodingViewController.h"
#include "Classes/MediaBrowser/NXMediaViewer.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKMedia.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Classes/OpenGL/NXMedia.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Classes/QuickRoll/DeleteQuestion.h"
#include "Classes/QuickRoll/EditScreens.h"
#include "Classes/QuickRoll/PasswordPanel.h"
#include "Classes/QuickRoll/SlideAlbumSync.h"
#include "Classes/QuickRoll/SlideMoviePlayback.h"
#include "Classes/Share/ShareViewController.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/LocalizedFormat.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Toolbar.h"

namespace {

// The toolbar sits at the view's bottom edge: in a 480-high view its frame starts at y 436.
constexpr double toolbarHeight = 44.0;
constexpr double navigationBarHeight = 44.0;
constexpr double dissolveDuration = 0.5;
// Set just past dissolveDuration, so the snapshot is removed only once it has faded out.
constexpr double dissolveRemoval = 0.6;
constexpr double transitionDuration = 0.3;
// Stored in the options button's tag, which is the only record of whether the option strip is
// open.
constexpr int optionsClosed = 0;
constexpr int optionsOpen = 1;
// With optionStripX and optionStripRise, a 480-high view puts the strip's top at 244 and its
// bottom at 435, just above the toolbar at 436.
constexpr platform::Size optionStripSize { 195, 191 };
constexpr double optionStripX = 14.0;
constexpr double optionStripRise = 236.0;

struct ButtonImages {
    const char* normal;
    const char* highlighted;
    const char* disabled;
};

void setImages(platform::Button& button, const ButtonImages& images)
{
    button.setImage(platform::BundleImages::named(images.normal), platform::ControlState::Normal);
    button.setImage(platform::BundleImages::named(images.highlighted), platform::ControlState::Highlighted);
    button.setImage(platform::BundleImages::named(images.disabled), platform::ControlState::Disabled);
}

// The button starts at the origin with the given size, and callers or the toolbar place it. The
// action runs on TouchUpInside and ignores the sending control.
std::shared_ptr<platform::Button> imageButton(
    const char* label, const ButtonImages& images, platform::Size size, std::function<void()> action)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, { { 0, 0 }, size });
    button->setAccessibilityLabel(label);
    setImages(*button, images);
    button->addAction(
        [action = std::move(action)](platform::Control&) { action(); }, platform::ControlEvents::TouchUpInside);
    return button;
}

// Returns null when the list entry is null or is not an NXMedia.
std::shared_ptr<VKMedia> mediaAt(long index)
{
    auto list = NXMediaBrowserDataSource::sharedMediaBrowserDataSource();
    auto item = std::dynamic_pointer_cast<NXMedia>(list->mediaAtIndex(index));
    return item ? item->mMedia() : nullptr;
}

}

// Construction takes two steps because the screen must be owned by a shared_ptr before it can be
// passed as the viewer's event delegate or used by self() and action().
std::shared_ptr<QuickRollSlideViewController> QuickRollSlideViewController::initWithMediaIndex(int index)
{
    std::shared_ptr<QuickRollSlideViewController> screen(new QuickRollSlideViewController(index));
    screen->mPhotoViewer_->setMEventDelegate(screen);
    return screen;
}

// Only the viewer's data source and start index are set here; views are built later in loadView.
QuickRollSlideViewController::QuickRollSlideViewController(int index)
    : mPhotoViewer_(std::make_shared<NXMediaViewer>())
{
    mMoviePlayback_ = std::make_unique<SlideMoviePlayback>();
    mPhotoViewer_->setMDataSource(NXMediaBrowserDataSource::sharedMediaBrowserDataSource());
    mPhotoViewer_->setMImageIndex(index);
}

QuickRollSlideViewController::~QuickRollSlideViewController() = default;

// Only works once initWithMediaIndex has put the screen in a shared_ptr, so it must not be called
// from the constructor.
std::shared_ptr<QuickRollSlideViewController> QuickRollSlideViewController::self()
{
    return std::static_pointer_cast<QuickRollSlideViewController>(shared_from_this());
}

std::function<void()> QuickRollSlideViewController::action(void (QuickRollSlideViewController::*method)())
{
    // The weak pointer keeps buttons and delayed calls from holding the screen alive. A call that
    // arrives after the screen is destroyed is dropped.
    return [weak = std::weak_ptr<QuickRollSlideViewController>(self()), method] {
        if (auto screen = weak.lock())
            ((*screen).*method)();
    };
}

// The navigation items and the toolbar are built here so that mToolBar_ exists before
// viewWillAppear positions and fades it.
void QuickRollSlideViewController::loadView()
{
    auto root = platform::View::create({ 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    setView(root);
    buildNavigationItems();
    buildToolbar();
}

void QuickRollSlideViewController::buildNavigationItems()
{
    // The left button pops back to the browser and the right one opens the editor. The title label
    // shows the position text that validateButton sets.
    mQuickRollButton_ = imageButton("Vudod Uviz",
        { "QuickRollButton.png", "QuickRollButton.png", "QuickRollButtonGrey.png" }, { 60, 40 },
        action(&QuickRollSlideViewController::goBack));
    mEditButton_ = imageButton("Edit", { "Edit.png", "EditGlow.png", "EditButtonGrey.png" }, { 50, 30 },
        action(&QuickRollSlideViewController::editAction));
    mTitleLabel_ = platform::Label::create({ 0, 0, 120, 30 });
    mTitleLabel_->setFont(platform::Font::named("Verdana", 17));
    mTitleLabel_->setTextColor(platform::Color { 1, 1, 1, 1 });
    mTitleLabel_->setBackgroundColor(std::nullopt);
    mTitleLabel_->setTextAlignment(platform::TextAlignment::Center);
    mTitleLabel_->setAccessibilityLabel("Position");
    navigationItem().leftBarButtonItem = platform::BarButtonItem::withCustomView(mQuickRollButton_);
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(mEditButton_);
    navigationItem().titleView = mTitleLabel_;
    navigationItem().hidesBackButton = true;
}

void QuickRollSlideViewController::buildToolbar()
{
    const platform::Size size { 40, 40 };
    mOptionsButton_ = imageButton("Options", { "Options40.png", "OptionsGlow40.png", "OptionsGrey40.png" }, size,
        action(&QuickRollSlideViewController::showOptions));
    // Starting closed means the first showOptions opens the strip.
    mOptionsButton_->setTag(optionsClosed);
    mPreviousButton_ = imageButton("Previous",
        { "SlideShowButtonLeft.png", "SlideShowButtonLeftGlow.png", "SlideShowButtonLeftGrey.png" }, size,
        action(&QuickRollSlideViewController::previousAction));
    mNextButton_ = imageButton("Next",
        { "SlideShowButtonRight.png", "SlideShowButtonRightGlow.png", "SlideShowButtonRightGrey.png" }, size,
        action(&QuickRollSlideViewController::nextAction));
    mDeleteButton_ = imageButton("Delete", { "Trash40.png", "TrashGlow40.png", "TrashGrey40.png" }, size,
        action(&QuickRollSlideViewController::deleteAction));

    const auto bounds = view()->bounds();
    mToolBar_ = platform::Toolbar::create({ 0, bounds.height() - toolbarHeight, bounds.width(), toolbarHeight });
    mToolBar_->setBarStyle(platform::BarStyle::Black);
    mToolBar_->setItems({ platform::BarButtonItem::withCustomView(mOptionsButton_),
        platform::BarButtonItem::flexibleSpace(), platform::BarButtonItem::withCustomView(mPreviousButton_),
        platform::BarButtonItem::flexibleSpace(), platform::BarButtonItem::withCustomView(mNextButton_),
        platform::BarButtonItem::flexibleSpace(), platform::BarButtonItem::withCustomView(mDeleteButton_) });
    view()->addSubview(mToolBar_);
}

void QuickRollSlideViewController::viewWillAppear(bool /*animated*/)
{
    // Reset on every appearance, so returning from the editor falls back to the normal path in
    // viewWillDisappear.
    mIsGoingToEdit_ = false;
    if (auto delegate = PelmoAppDelegate::appDelegate())
        glView_ = delegate->mGLView();
    CTextureManager::sharedManager()->setMIsContextActive(true);
    showNavigationBar();
    // Clears the still image that coverWithSnapshot left in the layer.
    view()->layer().setContents(std::nullopt);
    // The GL view is placed only if it activates. It goes in at index 0, behind the toolbar, and
    // its old textures are unloaded before the viewer becomes its renderer.
    if (glView_ && glView_->activate()) {
        mPhotoViewer_->unloadTextures();
        glView_->setMIsWhiteColor(false);
        glView_->setFrame(view()->bounds());
        view()->insertSubviewAtIndex(glView_, 0);
        glView_->setHidden(false);
        glView_->setMultipleTouchEnabled(true);
        glView_->setMRenderer(mPhotoViewer_);
        glView_->startAnimation();
    }
    view()->bringSubviewToFront(mToolBar_);
    mPhotoViewer_->setMViewerWidth(static_cast<float>(view()->bounds().width()));
    mPhotoViewer_->setMViewerHeight(static_cast<float>(view()->bounds().height()));
    reloadViewer();
    // A screen pushed with mUIControlsShown_ false starts with an invisible toolbar.
    mToolBar_->setAlpha(mUIControlsShown_ ? 1.0 : 0.0);
}

void QuickRollSlideViewController::showNavigationBar()
{
    auto navigation = navigationController();
    // Without a navigation controller the bar and layout are left as they are.
    if (!navigation)
        return;
    navigation->setNavigationBarHidden(false, false);
    auto& bar = navigation->navigationBar();
    bar.setBarStyle(platform::BarStyle::BlackTranslucent);
    bar.setAlpha(mUIControlsShown_ ? 1.0 : 0.0);
    // Under a translucent bar the picture takes the whole screen.
    if (auto container = view()->superview())
        view()->setFrame(container->bounds());
    // The view was just stretched, so the toolbar is moved to the new bottom edge.
    const auto bounds = view()->bounds();
    mToolBar_->setFrame({ 0, bounds.height() - toolbarHeight, bounds.width(), toolbarHeight });
}

void QuickRollSlideViewController::viewDidAppear(bool /*animated*/)
{
    validateButton();
    if (glView_)
        (void)glView_->activate();
    // The first auto-hide is kept apart from hideCalls_ so that singleTapped can cancel it.
    // Without a tap, the bars fade 4 seconds after appearing.
    firstHide_.after(autoHideDelay, action(&QuickRollSlideViewController::updateUIControlsForFirstTime));
}

void QuickRollSlideViewController::viewWillDisappear(bool /*animated*/)
{
    // Pending hides are cancelled so they cannot fire on a screen that is no longer showing.
    cancelHideControls();
    if (glView_) {
        glView_->setMultipleTouchEnabled(false);
        // When going to the editor, only the renderer is detached and animation and textures stay.
        // Otherwise drawing stops and the viewer's textures are unloaded while the context is
        // active.
        if (mIsGoingToEdit_) {
            // The editor draws with the same context and textures.
            glView_->setMRenderer(nullptr);
        } else {
            glView_->stopAnimation();
            if (glView_->activate())
                mPhotoViewer_->unloadTextures();
        }
    }
    // The bar's alpha goes back to 1 for the next screen, except when leaving for the editor.
    if (auto navigation = navigationController(); navigation && !mIsGoingToEdit_)
        navigation->navigationBar().setAlpha(1.0);
}

// Bars.

void QuickRollSlideViewController::updateUIControls()
{
    // Both bars fade together over barFadeDuration to the alpha that the flag gives, and hiding
    // also closes the option strip.
    auto navigation = navigationController();
    const double alpha = mUIControlsShown_ ? 1.0 : 0.0;
    platform::Animation::animate(barFadeDuration, 0, [&] {
        if (navigation)
            navigation->navigationBar().setAlpha(alpha);
        mToolBar_->setAlpha(alpha);
    });
    if (!mUIControlsShown_)
        closeOptionStrip();
}

void QuickRollSlideViewController::singleTapped()
{
    // Once the user taps, the first auto-hide no longer applies.
    firstHide_.cancelAll();
    mUIControlsShown_ = !mUIControlsShown_;
    updateUIControls();
    // Showing the bars restarts a 4-second countdown, while hiding cancels nothing.
    if (mUIControlsShown_)
        scheduleHideControls(autoHideDelay);
}

void QuickRollSlideViewController::hideControls()
{
    // When the bars are already hidden, the fade is not run again.
    if (!mUIControlsShown_)
        return;
    mUIControlsShown_ = false;
    updateUIControls();
}

void QuickRollSlideViewController::updateUIControlsForFirstTime()
{
    hideControls();
}

void QuickRollSlideViewController::scheduleHideControls(double seconds)
{
    // Keeps at most one pending hide. With a 3-second delay, pressing next at t=0 and again at t=2
    // hides the bars at t=5.
    hideCalls_.cancelAll();
    hideCalls_.after(seconds, action(&QuickRollSlideViewController::hideControls));
}

void QuickRollSlideViewController::cancelHideControls()
{
    firstHide_.cancelAll();
    hideCalls_.cancelAll();
}

void QuickRollSlideViewController::mediaChanged()
{
    // Called when the viewer moves on its own. It reads the medium at the viewer's new index, then
    // refreshes the lock icon and button states.
    mSelectedMedia_ = mediaAt(mPhotoViewer_->mImageIndex());
    setLockButtonImage();
    validateButton();
}

void QuickRollSlideViewController::validateButton()
{
    // Before the view loads, the buttons and the label do not exist yet.
    if (!isViewLoaded())
        return;
    const int index = mPhotoViewer_->mImageIndex();
    const int count = static_cast<int>(NXMediaBrowserDataSource::sharedMediaBrowserDataSource()->numberOfPhotos());
    // With 3 media at index 0, Previous is off, Next is on and the title reads "1 of 3". At index
    // 2, Next is off.
    mPreviousButton_->setEnabled(index > 0);
    mNextButton_->setEnabled(index < count - 1);
    // The strip actions and Delete need a selected medium that is unlocked. Strip buttons that are
    // still null because the strip is not built yet are skipped.
    const bool unlocked = mSelectedMedia_ && !mSelectedMedia_->getLockedState();
    for (const auto& button : { mShareButton_, mGeoTagButton_, mSyncButton_, mDeleteButton_ })
        if (button)
            button->setEnabled(unlocked);
    // The index is zero-based, so 1 is added for the title.
    mTitleLabel_->setText(localizedFormat("%d of %d", { std::int64_t { index + 1 }, std::int64_t { count } }));
}

void QuickRollSlideViewController::setLockButtonImage()
{
    // The lock button exists only after the strip is built.
    if (!mLockButton_)
        return;
    // A locked medium shows the unlock icon, since pressing it starts unlocking.
    const bool locked = mSelectedMedia_ && mSelectedMedia_->getLockedState();
    setImages(*mLockButton_,
        locked ? ButtonImages { "UnlockIcon.png", "UnlockIconGlow.png", "UnlockIconGrey.png" }
               : ButtonImages { "LockIcon.png", "LockIconGlow.png", "LockIconGrey.png" });
    mLockButton_->setAccessibilityLabel(locked ? "Unlock" : "Lock");
}

void QuickRollSlideViewController::reloadViewer()
{
    mPhotoViewer_->relaodData();
}

// Previous and next.

void QuickRollSlideViewController::previousAction()
{
    // The strip is closed first even when already at the first medium, and the index never goes
    // below 0.
    closeOptionStrip();
    if (mPhotoViewer_->mImageIndex() <= 0)
        return;
    mPhotoViewer_->setMImageIndex(mPhotoViewer_->mImageIndex() - 1);
    reloadViewer();
    validateButton();
    // After a move the bars stay for afterMoveHideDelay, 3 seconds, and then fade.
    scheduleHideControls(afterMoveHideDelay);
}

void QuickRollSlideViewController::nextAction()
{
    closeOptionStrip();
    // With an empty list, count - 1 is -1, so any index returns here.
    const int count = static_cast<int>(NXMediaBrowserDataSource::sharedMediaBrowserDataSource()->numberOfPhotos());
    if (mPhotoViewer_->mImageIndex() >= count - 1)
        return;
    mPhotoViewer_->setMImageIndex(mPhotoViewer_->mImageIndex() + 1);
    reloadViewer();
    validateButton();
    scheduleHideControls(afterMoveHideDelay);
}

// The option strip.

void QuickRollSlideViewController::showOptions()
{
    // The tag decides the branch. The strip opens only while the bars are visible, so it never
    // appears over hidden bars.
    if (mOptionsButton_->tag() == optionsOpen) {
        closeOptionStrip();
        scheduleHideControls(autoHideDelay);
    } else if (mUIControlsShown_) {
        openOptionStrip();
    }
}

void QuickRollSlideViewController::openOptionStrip()
{
    // The strip is built on first open, then its lock icon and enabled states are refreshed for
    // the current medium.
    if (!mOptionStrip_)
        buildOptionStrip();
    setLockButtonImage();
    validateButton();
    mOptionStrip_->setHidden(false);
    view()->bringSubviewToFront(mOptionStrip_);
    // The glow image is set as the normal image to mark the strip as open until closeOptionStrip
    // restores it.
    mOptionsButton_->setImage(platform::BundleImages::named("OptionsGlow40.png"), platform::ControlState::Normal);
    mOptionsButton_->setTag(optionsOpen);
    // The bars stay while the strip is open. No new hide is scheduled until showOptions closes the
    // strip.
    cancelHideControls();
}

void QuickRollSlideViewController::closeOptionStrip()
{
    // Returns unless the strip is open, so every action can call this without checking first.
    if (!mOptionsButton_ || mOptionsButton_->tag() != optionsOpen)
        return;
    if (mOptionStrip_)
        mOptionStrip_->setHidden(true);
    mOptionsButton_->setImage(platform::BundleImages::named("Options40.png"), platform::ControlState::Normal);
    mOptionsButton_->setTag(optionsClosed);
}

void QuickRollSlideViewController::buildOptionStrip()
{
    const double bottom = view()->bounds().height();
    auto strip = platform::ImageView::withImage(platform::BundleImages::named("OptionSlideshowVertStrip.png"));
    strip->setFrame({ { optionStripX, bottom - optionStripRise }, optionStripSize });
    // Lets the buttons inside the image view receive touches.
    strip->setUserInteractionEnabled(true);
    strip->setAccessibilityLabel("Options Strip");
    // Buttons are 175 by 40 and stacked from y 8 with 4-point gaps, at y 8, 52, 96 and 140. The
    // last one ends at 180, inside the 191-high strip.
    const platform::Size size { optionStripSize.width - 20, 40 };
    mLockButton_ = imageButton("Lock", { "LockIcon.png", "LockIconGlow.png", "LockIconGrey.png" }, size,
        action(&QuickRollSlideViewController::lockPhoto));
    mShareButton_ = imageButton("Share",
        { "ShareGlobe-Strip.png", "ShareGlobe-Strip-Glow.png", "ShareGlobe-Strip-Grey.png" }, size,
        action(&QuickRollSlideViewController::shareAction));
    mGeoTagButton_ = imageButton("Geotag", { "ViewGeotag.png", "ViewGeotagGlow.png", "ViewGeotagGrey.png" }, size,
        action(&QuickRollSlideViewController::geoTagAction));
    mSyncButton_ = imageButton("Sync", { "SyncIcon.png", "SyncIconGlow.png", "SyncIconGrey.png" }, size,
        action(&QuickRollSlideViewController::syncAction));
    double y = 8;
    for (const auto& button : { mLockButton_, mShareButton_, mGeoTagButton_, mSyncButton_ }) {
        button->setFrame({ { 10, y }, size });
        strip->addSubview(button);
        y += size.height + 4;
    }
    mOptionStrip_ = strip;
    view()->addSubview(mOptionStrip_);
}

// Lock and the password panel.

void QuickRollSlideViewController::lockPhoto()
{
    closeOptionStrip();
    if (!mSelectedMedia_)
        return;
    // Locking needs a password to exist, so without one only the hint is shown.
    if (!PasswordPanel::isPasswordSet()) {
        PasswordPanel::showSetPasswordHint();
        return;
    }
    // A locked medium goes to the password panel for unlocking only, so mIsForEditing_ is false.
    if (mSelectedMedia_->getLockedState()) {
        mIsForEditing_ = false;
        putUnlockPasswordscreen();
        return;
    }
    // The snapshot is taken before the state changes, so the old picture fades over the redrawn
    // locked one.
    startDissolveAnimation();
    mSelectedMedia_->setLockedState(true);
    setLockButtonImage();
    reloadViewer();
}

void QuickRollSlideViewController::editAction()
{
    closeOptionStrip();
    if (!mSelectedMedia_)
        return;
    // A locked medium needs the password first. mIsForEditing_ makes a correct unlock go straight
    // to the editor.
    if (mSelectedMedia_->getLockedState()) {
        mIsForEditing_ = true;
        putUnlockPasswordscreen();
        return;
    }
    presentEditViewController(mSelectedMedia_->getPrimaryID(), mSelectedMedia_->isVideo());
}

void QuickRollSlideViewController::putUnlockPasswordscreen()
{
    // The bars stay while the panel is up. Edit stays disabled until cancelButtonPressed
    // re-enables it.
    cancelHideControls();
    mUnlockPhotoView_ = std::make_unique<PasswordPanel>(view()->bounds(), navigationBarHeight);
    mUnlockPhotoView_->setActions(action(&QuickRollSlideViewController::unlockButtonPressed),
        action(&QuickRollSlideViewController::cancelButtonPressed));
    mUnlockPhotoView_->showInView(view());
    // The panel is shown over the view, and then the toolbar is raised above it.
    view()->bringSubviewToFront(mToolBar_);
    mEditButton_->setEnabled(false);
}

void QuickRollSlideViewController::unlockButtonPressed()
{
    // A wrong password, or a medium that is no longer locked, leaves the panel open and changes
    // nothing.
    if (!mUnlockPhotoView_ || !mSelectedMedia_)
        return;
    // The stored password is a hash compared in constant time; an empty text never unlocks.
    if (!mUnlockPhotoView_->checkPassword() || !mSelectedMedia_->getLockedState())
        return;
    // Closes the panel, re-enables Edit and restarts the hide countdown before the lock state
    // changes.
    cancelButtonPressed();
    startDissolveAnimation();
    mSelectedMedia_->setLockedState(false);
    // When unlocking for editing, the screen goes straight to the editor, and the lock icon is not
    // updated here.
    if (mIsForEditing_) {
        presentEditViewController(mSelectedMedia_->getPrimaryID(), mSelectedMedia_->isVideo());
        return;
    }
    setLockButtonImage();
    reloadViewer();
}

void QuickRollSlideViewController::cancelButtonPressed()
{
    // The panel is moved into a zero-delay call, so it is destroyed only after the current call,
    // possibly its own button handler, has returned.
    mEditButton_->setEnabled(true);
    if (mUnlockPhotoView_) {
        mUnlockPhotoView_->dismiss();
        // The panel's own button may be what calls: let it return first.
        laterCalls_.after(0, [panel = std::shared_ptr<PasswordPanel>(std::move(mUnlockPhotoView_))] {});
    }
    scheduleHideControls(afterMoveHideDelay);
}

void QuickRollSlideViewController::startDissolveAnimation()
{
    if (!glView_)
        return;
    // A still image of the GL view is placed below the toolbar, faded out over 0.5 s and removed
    // at 0.6 s. The delayed closure holds the snapshot until then.
    auto snapshot = platform::ImageView::withImage(PelmoAppDelegate::imageFromGLView());
    snapshot->setFrame(view()->bounds());
    view()->insertSubviewBelowSubview(snapshot, mToolBar_);
    platform::Animation::animate(dissolveDuration, 0, [&] { snapshot->setAlpha(0); });
    laterCalls_.after(dissolveRemoval, [snapshot] { snapshot->removeFromSuperview(); });
}

// Delete.

void QuickRollSlideViewController::deleteAction()
{
    closeOptionStrip();
    // The tag lets alertViewClickedButtonAtIndex tell this alert apart.
    auto alert = platform::AlertView::create("", deleteQuestion({ mSelectedMedia_ }), self(),
        platform::localizedString("Cancel"), { platform::localizedString("Delete") });
    alert->setTag(deleteAlertTag);
    alert->show();
}

void QuickRollSlideViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex)
{
    // Cancel is index 0, so only the Delete button at index 1 deletes.
    if (alert.tag() == deleteAlertTag && buttonIndex == 1)
        deleteSelectedMedium();
}

void QuickRollSlideViewController::deleteSelectedMedium()
{
    auto list = NXMediaBrowserDataSource::sharedMediaBrowserDataSource();
    const int index = mPhotoViewer_->mImageIndex();
    auto medium = mediaAt(index);
    // Nothing is deleted when no medium is found at the viewer's index.
    if (!medium)
        return;
    const int countBefore = static_cast<int>(list->numberOfPhotos());
    const auto mediaId = medium->getPrimaryID();
    // The medium is removed from the store and from the list's selection, then the list reloads,
    // so the count read later reflects the deletion.
    VKDataSource::sharedDataSource()->deleteMediaWithID(mediaId);
    list->deleteSelectedStates({ mediaId });
    list->reloadData();
    // When the deleted medium was the only one, the screen leaves.
    if (countBefore == 1) {
        goBack();
        return;
    }
    // With 5 media, deleting index 4 moves the viewer to 3 and the next picture slides in from the
    // left. Deleting index 2 keeps index 2, which now holds the following medium, and it slides in
    // from the right.
    const bool wasLast = index == countBefore - 1;
    if (wasLast)
        mPhotoViewer_->setMImageIndex(index - 1);
    reloadViewer();
    validateButton();
    showTransition(wasLast);
}

void QuickRollSlideViewController::showTransition(bool fromLeft)
{
    if (!glView_)
        return;
    // The next medium moves in over the deleted one from the side it lies on.
    platform::Animation::addTransition(*glView_,
        { platform::Transition::Type::MoveIn,
            fromLeft ? platform::Transition::Subtype::FromLeft : platform::Transition::Subtype::FromRight,
            transitionDuration, platform::AnimationCurve::EaseOut });
}

// Leaving for another screen.

void QuickRollSlideViewController::goBack()
{
    // The view is covered with the snapshot at once, and the pop runs on a later pass of the run
    // loop, after the current call returns.
    closeOptionStrip();
    coverWithSnapshot();
    laterCalls_.after(0, action(&QuickRollSlideViewController::popToBrowser));
}

void QuickRollSlideViewController::popToBrowser()
{
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

void QuickRollSlideViewController::coverWithSnapshot()
{
    if (!glView_)
        return;
    // The layer shows a still copy of the GL image while the GL view is hidden. viewWillAppear
    // clears it.
    view()->layer().setContents(PelmoAppDelegate::imageFromGLView());
    glView_->setHidden(true);
}

void QuickRollSlideViewController::presentEditViewController(std::int64_t mediaId, bool isVideo)
{
    // Tells viewWillDisappear to keep the GL animation and textures for the editor.
    mIsGoingToEdit_ = true;
    coverWithSnapshot();
    presentModalViewController(makeEditScreen(mediaId, isVideo), true);
}

void QuickRollSlideViewController::shareAction()
{
    closeOptionStrip();
    if (!mSelectedMedia_)
        return;
    coverWithSnapshot();
    // Videos get the video share screen and photos the photo share screen, both wrapped in a
    // navigation controller.
    std::shared_ptr<platform::ViewController> share;
    if (mSelectedMedia_->isVideo()) {
        auto videoShare = VKVideoShareController::create();
        videoShare->setMActivePhotoId(mSelectedMedia_->getPrimaryID());
        share = videoShare;
    } else {
        auto photoShare = ShareViewController::create();
        photoShare->sharePhotos({ mSelectedMedia_->getPrimaryID() });
        share = photoShare;
    }
    presentModalViewController(platform::NavigationController::create(share), true);
    // The GL view is unhidden right after presenting, while the snapshot stays in the layer until
    // viewWillAppear.
    if (glView_)
        glView_->setHidden(false);
}

void QuickRollSlideViewController::geoTagAction()
{
    closeOptionStrip();
    if (!mSelectedMedia_)
        return;
    coverWithSnapshot();
    auto map = VKGeoCodingViewController::initWithPhotoID(mSelectedMedia_->getPrimaryID());
    // The map opens read-only, without its navigation bar, and flips in.
    map->setMIsEditAllowed(false);
    auto navigation = platform::NavigationController::create(map);
    navigation->setNavigationBarHidden(true, false);
    navigation->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
    presentModalViewController(navigation, true);
}

void QuickRollSlideViewController::syncAction()
{
    closeOptionStrip();
    if (!mSelectedMedia_)
        return;
    // Drawing stops and the navigation buttons are disabled while SlideAlbumSync runs. It reports
    // the end through syncFinished.
    if (glView_)
        glView_->stopAnimation();
    setNavigationEnabled(false);
    mSyncProgressView_ = SlideAlbumSync::create();
    mSyncProgressView_->start(view(), mSelectedMedia_, action(&QuickRollSlideViewController::syncFinished));
}

void QuickRollSlideViewController::syncFinished()
{
    // The viewer was still while the album wrote; it draws again from here.
    if (glView_)
        glView_->startAnimation();
    // The options button is enabled here as well, although setNavigationEnabled does not cover it.
    mOptionsButton_->setEnabled(true);
    setNavigationEnabled(true);
    validateButton();
}

void QuickRollSlideViewController::setNavigationEnabled(bool enabled)
{
    for (const auto& button : { mPreviousButton_, mNextButton_, mQuickRollButton_, mEditButton_ })
        button->setEnabled(enabled);
}

// Video playback.

void QuickRollSlideViewController::playVideo()
{
    // Only a video at the viewer's current index plays.
    auto medium = mediaAt(mPhotoViewer_->mImageIndex());
    if (!medium || !medium->isVideo())
        return;
    if (isSystemVersion4OrLater())
        coverWithSnapshot();
    // The play-button callback holds the viewer weakly. On system 4 or later the button is shown
    // at once, and otherwise the playback calls the callback.
    std::weak_ptr<NXMediaViewer> viewer = mPhotoViewer_;
    auto showPlayButton = [viewer] {
        if (auto shown = viewer.lock())
            shown->setMDrawPlayButton(true);
    };
    mMoviePlayback_->play(*this, medium->getAbsouluteMediaPath(), showPlayButton);
    if (isSystemVersion4OrLater())
        showPlayButton();
}

// Rotation.

bool QuickRollSlideViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const
{
    return true;
}

void QuickRollSlideViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation, double)
{
    // Touches are ignored and drawing stops during the turn. didRotateFromInterfaceOrientation
    // undoes both.
    platform::Application::shared().beginIgnoringInteractionEvents();
    if (glView_)
        glView_->stopAnimation();
}

void QuickRollSlideViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation)
{
    platform::Application::shared().endIgnoringInteractionEvents();
    // The GL view, the viewer size, the password panel background and the toolbar all take the new
    // bounds before drawing starts again.
    const auto bounds = view()->bounds();
    if (glView_)
        glView_->setFrame(view()->bounds());
    mPhotoViewer_->setMViewerWidth(static_cast<float>(bounds.width()));
    mPhotoViewer_->setMViewerHeight(static_cast<float>(bounds.height()));
    mPhotoViewer_->doRoatateAnimation();
    if (mUnlockPhotoView_)
        mUnlockPhotoView_->mPasswordBg()->setFrame(bounds);
    mToolBar_->setFrame({ 0, bounds.height() - toolbarHeight, bounds.width(), toolbarHeight });
    if (glView_)
        glView_->startAnimation();
}
