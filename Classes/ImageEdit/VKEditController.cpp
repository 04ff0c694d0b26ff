/*
 * Runs the photo edit screen: a preview of the photo with its effects rendered, a bottom bar
 * (options, share, camera, reset, save), an options menu that pushes or presents the tools, and a
 * Done or Back button. Each appearance shows a loading indicator and freezes the bar, and a moment
 * later builds the image manager and renders the preview; the GL edit view and image manager live
 * until the user leaves for good. isPhotoDirty's level drives the Save and Reset buttons, the exit
 * question and the save. Every button, observer and delayed step goes through call(), so none of
 * them keeps the controller alive. Device turns rotate the preview.
 */
#include "Classes/ImageEdit/VKEditController.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/ImageEdit/ColorSplash/ColorSplashTestViewController.h"
#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/EditScreenFurniture.h"
#include "Classes/ImageEdit/EditedPhotoRendering.h"
#include "Classes/ImageEdit/EditedPhotoSaver.h"
#include "Classes/ImageEdit/EditedPictures.h"
#include "Classes/ImageEdit/VKAdjustController.h"
#include "Classes/ImageEdit/VKCropViewController.h"
#include "Classes/ImageEdit/VKEditPreview.h"
#include "Classes/ImageEdit/VKFilterController.h"
#include "Classes/ImageEdit/VKFlashController.h"
#include "Classes/ImageEdit/VKGeoCodingViewController.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/ImageEdit/VKRotateController.h"
#include "Classes/ImageEdit/VKTagsController.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Classes/Share/ShareViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"

#include <algorithm>
#include <filesystem>
#include <numbers>

namespace {

// The preview is 427 points tall but the bar starts at 410, so its last 17 points lie under the
// bar.
const platform::Rect previewFrame { 0, 0, 320, 427 };
const platform::Rect bottomBarFrame { 0, 410, 320, 70 };
// Marks the loading indicator so performViewDidLoad can find and remove it.
constexpr int loadingIndicatorTag = 999;
// The options button's tag doubles as the menu state: 12 when the menu is open, 0 when it is
// closed.
constexpr int menuOpenTag = 12;
// Lets alertViewClickedButtonAtIndex tell the reset alert apart from the save-failure alert, which
// has no delegate.
constexpr int resetAlertTag = 1;
// The slow steps are scheduled this many seconds later, so the indicator already shown is on
// screen before the work starts.
constexpr double slowStepDelay = 0.1;
constexpr double menuCloseDelay = 0.3;
constexpr double turnDuration = 0.5;

// The exit actions waiting for the user's answer.
enum ExitAction : int { ExitNone = 0, ExitToCamera = 2, ExitToQuickRoll = 3, ExitBack = 5, ExitBackToSearch = 6 };

// One opener for every edit controller; while it is empty, showNewQuickRoll does nothing.
VKEditController::QuickRollOpener& quickRollOpener()
{
    static VKEditController::QuickRollOpener opener;
    return opener;
}

bool isLandscape(platform::DeviceOrientation orientation)
{
    return orientation == platform::DeviceOrientation::LandscapeLeft
        || orientation == platform::DeviceOrientation::LandscapeRight;
}

// Unknown counts as flat, so an unread orientation never turns the preview.
bool isFlat(platform::DeviceOrientation orientation)
{
    return orientation == platform::DeviceOrientation::Unknown || orientation == platform::DeviceOrientation::FaceUp
        || orientation == platform::DeviceOrientation::FaceDown;
}

}

// The controller must be owned by a shared_ptr, because call(), manageTags, resetImage and the
// exit sheet all take shared_from_this().
std::shared_ptr<VKEditController> VKEditController::create()
{
    return std::make_shared<VKEditController>();
}

VKEditController::VKEditController() = default;

VKEditController::~VKEditController()
{
    // The engine's textures go with the GL view's context current.
    if (mGLEditView_)
        mGLEditView_->activate();
    // Released inside the body, while the context activated above is still current.
    mImageManager_.reset();
}

// Only the id is kept; photo() looks the record up afresh each time, so a deleted record reads as
// null.
void VKEditController::preProcessPhoto(std::int64_t mediaId)
{
    mActivePhotoId_ = mediaId;
}

// The closure holds only a weak pointer, so a delayed call, button or observer that fires after
// the controller is gone does nothing.
std::function<void()> VKEditController::call(void (VKEditController::*method)())
{
    std::weak_ptr<VKEditController> weak = std::static_pointer_cast<VKEditController>(shared_from_this());
    return [weak, method] {
        if (auto strong = weak.lock())
            (strong.get()->*method)();
    };
}

// Null when the id is unknown or its media is not a VKPhoto.
std::shared_ptr<VKPhoto> VKEditController::photo() const
{
    return std::dynamic_pointer_cast<VKPhoto>(VKDataSource::sharedDataSource()->getMediaforID(mActivePhotoId_));
}

// Screen life.

void VKEditController::loadView()
{
    ViewController::loadView();
    view()->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    mImagePreview_ = VKEditPreview::initWithFrame(previewFrame);
    mImagePreview_->setAccessibilityLabel("Photo");
    view()->addSubview(mImagePreview_);
    auto tool = [this](void (VKEditController::*action)()) { return call(action); };
    std::vector<std::shared_ptr<platform::Button>> buttons;
    // Fills buttons in entry order, one per menu entry.
    mEditOptionsMenu_ = EditScreenFurniture::optionsMenu(bottomBarFrame.origin.y,
        { { "Filters", tool(&VKEditController::displayFilters) }, { "Adjust", tool(&VKEditController::displayAdjust) },
            { "Fill Flash", tool(&VKEditController::controlFlash) }, { "Crop", tool(&VKEditController::cropImage) },
            { "Rotate", tool(&VKEditController::rotateAndFlip) },
            { "Colour Splash", tool(&VKEditController::displayColorDash) },
            { "Tags", tool(&VKEditController::manageTags) }, { "Geotag", tool(&VKEditController::displayGeoTags) },
            { "Stamp", tool(&VKEditController::toggleCopyright) } },
        buttons);
    // Depends on Stamp being the last entry above.
    mCopyrightButton_ = buttons.back();
    mEditOptionsMenu_->setHidden(true);
    view()->addSubview(mEditOptionsMenu_);
}

void VKEditController::viewDidLoad()
{
    // Taken before any turn, so rotatePortrait can go back to it.
    mImagePreviewTransform_ = mImagePreview_->transform();
    setupEditBottomBar();
    view()->bringSubviewToFront(mEditOptionsMenu_);
    mGLEditView_.reset();
    // Starts with no tool results; the handlers observed below set these flags again.
    mIsCropApplied_ = mIsFlashApplied_ = mIsRotationApplied_ = false;
    observeTools();
    mEditExitAction_ = ExitNone;
    updateSaveDeleteButtonStates();
    // Stays off until performViewDidLoad knows the dirty level.
    mResetButton_->setEnabled(false);
    setupSavingAnimation();
    // presentFlipped changes the modal style, and viewDidAppear puts this one back.
    mOriginalViewModalStyle_ = modalTransitionStyle();
    setupNavigationBarItems();
    mIsGoingBack_ = false;
}

void VKEditController::viewWillAppear(bool)
{
    CTextureManager::sharedManager()->setMIsContextActive(false);
    // Made once and kept while tools are pushed; it is dropped only when the screen is left for
    // good.
    if (!mGLEditView_)
        mGLEditView_ = EAGLEditView::initWithFrame(previewFrame, sharegroup());
    if (mGLEditView_)
        mGLEditView_->activate();
    platform::Device::current().beginGeneratingDeviceOrientationNotifications();
    auto indicator = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    indicator->setTag(loadingIndicatorTag);
    indicator->setCenter(view()->center());
    view()->addSubview(indicator);
    indicator->startAnimating();
    freezeEditUI(true);
    // Every bar button stays frozen until this delayed step builds the picture and unfreezes them.
    delayedCalls_.after(slowStepDelay, call(&VKEditController::performViewDidLoad));
    // Closes a menu left open when a tool was pushed from it.
    closeEditOptions();
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
    mEditExitAction_ = ExitNone;
    // Replaces the observer of the last appearance, and viewWillDisappear drops it, so only one
    // observer is active at a time.
    orientationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::DeviceOrientationDidChangeNotification, nullptr,
        [rotate = call(&VKEditController::receivedRotate)](const platform::Notification&) { rotate(); });
    // Undoes the last appearance's turn before the current orientation is applied. For example,
    // LandscapeLeft turns the preview +90° and centres it at (213.5, 160).
    mImagePreview_->setTransform(mImagePreviewTransform_);
    mImagePreview_->setFrame(previewFrame);
    mDeviceOrientation_ = static_cast<int>(platform::Device::current().orientation());
    const auto orientation = static_cast<platform::DeviceOrientation>(mDeviceOrientation_);
    if (orientation == platform::DeviceOrientation::LandscapeLeft)
        rotateLandscapeRight();
    else if (orientation == platform::DeviceOrientation::LandscapeRight)
        rotateLandscapeLeft();
    if (isLandscape(orientation))
        placePreviewAcross();
}

void VKEditController::performViewDidLoad()
{
    // A manager kept from an earlier appearance is reused, which keeps the state a pushed tool
    // left in it.
    if (!mImageManager_)
        mImageManager_ = makeImageManager();
    showEditImage();
    if (auto indicator = view()->viewWithTag(loadingIndicatorTag))
        indicator->removeFromSuperview();
    freezeEditUI(false);
    updateSaveDeleteButtonStates();
    // Reset only undoes effects and the stamp, so it is offered only at level 2.
    mResetButton_->setEnabled(isPhotoDirty() == 2);
}

// Prefers the stored medium image file. Otherwise the full image is resized to bounds of 427×320
// points for a wide image and 320×427 for any other, times the screen scale: a 3000×2000 photo on
// a scale-2 screen gets 854×640. The result is null when there is no record, no full image or no
// resized result.
std::shared_ptr<VKImageManager> VKEditController::makeImageManager()
{
    if (mGLEditView_)
        mGLEditView_->activate();
    auto record = photo();
    if (!record)
        return nullptr;
    const std::filesystem::path medium = record->getMediumImagePath();
    // The error_code overload makes a failed check count as a missing file instead of throwing.
    if (std::error_code error; std::filesystem::exists(medium, error))
        if (auto image = VKMediaBase::readImage(medium))
            return VKImageManager::initWithImage(*image);
    auto full = VKDataSource::sharedDataSource()->getImageforID(mActivePhotoId_);
    if (!full)
        return nullptr;
    const platform::Size size = full->size();
    const double scale = platform::Device::current().screenScale();
    const platform::Size bounds = size.width > size.height ? platform::Size { 427 * scale, 320 * scale }
                                                           : platform::Size { 320 * scale, 427 * scale };
    auto fitted = resizedImageWithAspectRatioBoundsInterpolationQuality(
        *full, bounds, platform::InterpolationQuality::High);
    return fitted ? VKImageManager::initWithImage(*fitted) : nullptr;
}

void VKEditController::viewDidAppear(bool)
{
    if (mGLEditView_)
        mGLEditView_->activate();
    setModalTransitionStyle(mOriginalViewModalStyle_);
}

void VKEditController::viewWillDisappear(bool)
{
    if (mGLEditView_)
        mGLEditView_->activate();
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    orientationObserver_.reset();
    platform::Device::current().endGeneratingDeviceOrientationNotifications();
    // Only exits that leave the editor set the flag; pushing a tool keeps the manager and GL view
    // for its return.
    if (mIsGoingBack_) {
        mImageManager_.reset();
        mGLEditView_.reset();
    }
}

void VKEditController::viewDidDisappear(bool)
{
    // The image is dropped while off screen, and the next appearance renders it again.
    mImagePreview_->setImage(std::nullopt);
}

std::shared_ptr<platform::GLSharegroup> VKEditController::sharegroup()
{
    auto delegate = PelmoAppDelegate::appDelegate();
    // Null when there is no app delegate or no GL view, and the edit view is then made with no
    // share group.
    return delegate && delegate->mGLView() ? delegate->mGLView()->shareGroup() : nullptr;
}

void VKEditController::observeTools()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    auto observe = [&](std::string_view name, void (VKEditController::*handler)()) {
        toolObservers_.push_back(
            center.addObserver(name, nullptr, [handle = call(handler)](const platform::Notification&) { handle(); }));
    };
    // Cleared first, so a second call does not add duplicate observers.
    toolObservers_.clear();
    observe(VKCropViewController::kCropAppliedNotification, &VKEditController::cropIsApplied);
    observe(VKFlashController::FlashAppliedNotification, &VKEditController::flashIsApplied);
    observe(VKRotateController::RotationAppliedNotification, &VKEditController::rotationIsApplied);
}

// Tags: the tags screen's changes go straight to the photo.

void VKEditController::addNewTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->addTagToMedia(tag, mActivePhotoId_);
}

void VKEditController::selectTag(const std::string& tag)
{
    addNewTag(tag);
}

void VKEditController::deSelectTag(const std::string& tag)
{
    removeSelectedTag(tag);
}

void VKEditController::removeSelectedTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->removeTagForMedia(tag, mActivePhotoId_);
}

// The dirty level and the buttons that follow it.

int VKEditController::isPhotoDirty() const
{
    auto record = photo();
    if ((record && record->effectCount() > 0) || mIsCopyrightShown_)
        return 2;
    if (mIsCropApplied_ || mIsFlashApplied_ || mIsRotationApplied_)
        return 3;
    return imageSavedAtAll() ? 0 : 1;
}

bool VKEditController::imageSavedAtAll() const
{
    auto record = photo();
    // A missing record counts as unsaved.
    return record && record->getMediaState(VKMediaStateSlotSaved) == VKMediaStateDone;
}

void VKEditController::updateSaveDeleteButtonStates()
{
    // Any level but 0 has something to save, even a never-saved photo with no edits (level 1).
    mSaveButton_->setEnabled(isPhotoDirty() != 0);
}

void VKEditController::freezeEditUI(bool freeze)
{
    // Null buttons are skipped, and the options menu and stamp button are not touched.
    for (const auto& button :
        { mEditOptionButton_, mShareButton_, mCameraButton_, mResetButton_, mSaveButton_, mBackButton_ })
        if (button)
            button->setEnabled(!freeze);
}

void VKEditController::updateMenuItemStates()
{
    mCopyrightButton_->setImage(
        platform::BundleImages::named(mIsCopyrightShown_ ? "Copyright.png" : "CopyrightGrey.png"),
        platform::ControlState::Normal);
}

// The rendered picture.

std::optional<platform::Image> VKEditController::getEditImage()
{
    // With no manager there is nothing to draw; without a record the plain original is shown.
    auto record = photo();
    if (!mImageManager_)
        return std::nullopt;
    if (!record)
        return mImageManager_->getOriginalImage();
    if (mGLEditView_)
        mGLEditView_->activate();
    return renderedScreenPicture(*record, *mImageManager_);
}

// The stamp is placed above the bar. For example, if the picture fills the preview's height, the
// 17 points under the bar are 17 × 960 / 427 ≈ 38 pixels of a 960-pixel-tall image, and the stamp
// is drawn that far up from the bottom.
std::optional<platform::Image> VKEditController::previewImage()
{
    auto image = getEditImage();
    if (!image || !mIsCopyrightShown_)
        return image;
    // The bottom bar covers the preview's last rows: the stamp shown must sit above it.
    const platform::Size size = image->size();
    const platform::Rect shown = aspectFitRect(size.width, size.height, { { 0, 0 }, previewFrame.size });
    const double hidden = std::max(0.0, shown.maxY() - bottomBarFrame.origin.y) * size.height / shown.size.height;
    return drawCopyrightOnImage(*image, hidden);
}

void VKEditController::showEditImage()
{
    mImagePreview_->setImage(previewImage());
}

std::optional<platform::Image> VKEditController::drawCopyrightOnImage(const platform::Image& image, double hiddenBottom)
{
    return EditedPhotoRendering::drawCopyrightOnImage(
        image, EditedPhotoRendering::copyrightText(), EditedPhotoRendering::copyrightColor(), hiddenBottom);
}

// The options menu and its tools.

void VKEditController::displayEditOptions()
{
    // Tag 0 means closed, so this opens the menu; the stamp icon is refreshed first to match the
    // current state.
    if (mEditOptionButton_->tag() == 0) {
        mEditOptionButton_->setImage(platform::BundleImages::named("OptionsGLow.png"), platform::ControlState::Normal);
        updateMenuItemStates();
        mEditOptionsMenu_->setHidden(false);
        mEditOptionButton_->setTag(menuOpenTag);
    } else {
        mEditOptionButton_->setImage(platform::BundleImages::named("Options.png"), platform::ControlState::Normal);
        mEditOptionsMenu_->setHidden(true);
        mEditOptionButton_->setTag(0);
    }
}

void VKEditController::closeEditOptions()
{
    // Does nothing when the menu is closed, so every action can call it.
    if (mEditOptionButton_ && mEditOptionButton_->tag() == menuOpenTag)
        displayEditOptions();
}

void VKEditController::toggleCopyright()
{
    // Turning the stamp off shows the plain rendering. Save goes off only at level 0, and Reset
    // stays on only at level 2, which effects alone still give.
    if (mIsCopyrightShown_) {
        mIsCopyrightShown_ = false;
        mImagePreview_->setImage(getEditImage());
        updateMenuItemStates();
        const int level = isPhotoDirty();
        if (level == 0)
            mSaveButton_->setEnabled(false);
        if (level != 2)
            mResetButton_->setEnabled(false);
    } else {
        // With the stamp on the level is 2, so both Save and Reset apply.
        mIsCopyrightShown_ = true;
        showEditImage();
        updateMenuItemStates();
        mSaveButton_->setEnabled(true);
        mResetButton_->setEnabled(true);
    }
    // The menu closes a moment later instead of at once.
    delayedCalls_.after(menuCloseDelay, call(&VKEditController::closeEditOptions));
}

void VKEditController::displayFilters()
{
    // Filters and adjust share the GL edit view and the image manager; each tool gets the manager
    // before it is pushed.
    auto filters = VKFilterController::initWithNibNameBundleAndPhoto(
        "VKFilterController", platform::Bundle::main(), photo());
    filters->setMImageManager(mImageManager_);
    filters->setMGLEditView(mGLEditView_);
    pushTool(filters);
}

void VKEditController::displayAdjust()
{
    auto adjust = VKAdjustController::initWithNibNameBundleAndPhoto(
        "VKAdjustController", platform::Bundle::main(), photo());
    adjust->setMImageManager(mImageManager_);
    adjust->setMGLEditView(mGLEditView_);
    pushTool(adjust);
}

void VKEditController::controlFlash()
{
    // Flash and crop need a manager, so one is built from the preview if the appearance step has
    // not made it yet.
    ensureImageManager();
    auto flash = VKFlashController::initWithNibNameBundleAndPhoto(
        "VKFlashController", platform::Bundle::main(), photo());
    flash->setMImageManager(mImageManager_);
    pushTool(flash);
}

void VKEditController::cropImage()
{
    ensureImageManager();
    auto crop = VKCropViewController::initWithNibNameBundleAndPhoto(
        "CropViewController", platform::Bundle::main(), photo());
    crop->setMImageManager(mImageManager_);
    pushTool(crop);
}

void VKEditController::rotateAndFlip()
{
    auto rotate = VKRotateController::initWithNibNameBundleAndPhoto(
        "VKRotateController", platform::Bundle::main(), photo());
    rotate->setMImageManager(mImageManager_);
    pushTool(rotate);
}

// Does nothing when a manager exists or the preview is empty.
void VKEditController::ensureImageManager()
{
    if (mImageManager_ || !mImagePreview_->image())
        return;
    if (mGLEditView_)
        mGLEditView_->activate();
    mImageManager_ = VKImageManager::initWithImage(*mImagePreview_->image());
}

void VKEditController::displayColorDash()
{
    auto splash = ColorSplashTestViewController::initWithPhoto(photo());
    splash->setMImageManager(mImageManager_);
    pushTool(splash);
}

void VKEditController::pushTool(const std::shared_ptr<platform::ViewController>& tool)
{
    // Without a navigation controller nothing is pushed, but the menu still closes.
    if (auto navigation = navigationController())
        navigation->pushViewController(tool, true);
    closeEditOptions();
}

void VKEditController::manageTags()
{
    // The tags screen reports back through the tag methods above, which write straight to the data
    // source.
    std::weak_ptr<VKTagUpdateProtocol> delegate = std::static_pointer_cast<VKEditController>(shared_from_this());
    auto tags = VKTagsController::initWithDelegatePhotoID(delegate, mActivePhotoId_);
    tags->setMIsEditingAllowed(false);
    presentFlipped(tags);
}

void VKEditController::displayGeoTags()
{
    // Writes a thumbnail from the current edits first when the photo has none.
    if (auto record = photo(); record && !record->isThumnailGenerated())
        writeThumbnailFromEdits();
    auto geotag = VKGeoCodingViewController::initWithPhotoID(mActivePhotoId_);
    geotag->setMIsEditAllowed(true);
    presentFlipped(geotag);
}

void VKEditController::presentFlipped(const std::shared_ptr<platform::ViewController>& screen)
{
    // The editor's own style changes too; viewDidAppear restores the saved one.
    setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
    screen->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
    presentModalViewController(screen, true);
    closeEditOptions();
}

// Nothing changes if the record, the picture or the write is missing or fails. The flag records
// that the thumbnail shows unsaved edits, so that discarding them can restore the stored
// thumbnail.
void VKEditController::writeThumbnailFromEdits()
{
    auto record = photo();
    auto image = getEditImage();
    if (!record || !image || !record->saveThumbImage(*image))
        return;
    if (isPhotoDirty() != 0)
        mThumbnailHasUnsavedEdits_ = true;
}

// Bottom-bar actions.

void VKEditController::shareImage()
{
    closeEditOptions();
    auto record = photo();
    const int level = isPhotoDirty();
    // The thumbnail is rewritten when it is missing or when edits are unsaved (level 2 or 3), so
    // sharing sees the edits.
    if (record && (!record->isThumnailGenerated() || level == 2 || level == 3))
        writeThumbnailFromEdits();
    auto share = ShareViewController::create();
    share->sharePhotos({ mActivePhotoId_ });
    presentModalViewController(platform::NavigationController::create(share), true);
}

void VKEditController::displayCameraScreen()
{
    closeEditOptions();
    alertForSaveBeforeExitAction(ExitToCamera);
}

void VKEditController::setQuickRollOpener(QuickRollOpener opener)
{
    quickRollOpener() = std::move(opener);
}

void VKEditController::displayQuickRoll()
{
    closeEditOptions();
    alertForSaveBeforeExitAction(ExitToQuickRoll);
}

void VKEditController::goBack()
{
    closeEditOptions();
    alertForSaveBeforeExitAction(ExitBack);
}

void VKEditController::goBackToBing()
{
    closeEditOptions();
    alertForSaveBeforeExitAction(ExitBackToSearch);
}

void VKEditController::resetImage()
{
    closeEditOptions();
    // Only effects and the stamp can be reset, which is level 2.
    if (isPhotoDirty() != 2)
        return;
    std::weak_ptr<platform::AlertViewDelegate> delegate = std::static_pointer_cast<VKEditController>(
        shared_from_this());
    auto alert = platform::AlertView::create("",
        platform::localizedString("All changes made to this photo will be lost"), delegate,
        platform::localizedString("Cancel"), { platform::localizedString("Reset") });
    alert->setTag(resetAlertTag);
    alert->show();
}

void VKEditController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex)
{
    // Index 0 is Cancel and 1 is Reset.
    if (alert.tag() != resetAlertTag || buttonIndex != 1)
        return;
    // Goes back to the manager's original image, or to none without a manager, and drops every
    // effect and the stamp.
    mImagePreview_->setImage(mImageManager_ ? mImageManager_->getOriginalImage() : std::nullopt);
    if (auto record = photo())
        record->removeAllEffects();
    mIsCopyrightShown_ = false;
    updateMenuItemStates();
    mResetButton_->setEnabled(false);
    updateSaveDeleteButtonStates();
}

// Leaving.

void VKEditController::alertForSaveBeforeExitAction(int action)
{
    mEditExitAction_ = action;
    const int level = isPhotoDirty();
    // With nothing unsaved the user is not asked.
    if (level == 0) {
        proceedNavigationWithAction(action);
        return;
    }
    // For a saved photo with edits the question is about the changes; otherwise, for example a
    // never-saved photo at level 1 or 2, it is about the photo.
    const bool changes = (level == 2 || level == 3) && imageSavedAtAll();
    std::weak_ptr<platform::ActionSheetDelegate> delegate = std::static_pointer_cast<VKEditController>(
        shared_from_this());
    auto sheet = platform::ActionSheet::create(platform::localizedString(changes ? "Proceed without saving the changes?"
                                                                                 : "Proceed without saving the photo?"),
        delegate, platform::localizedString("Cancel"), platform::localizedString("Proceed"));
    sheet->setActionSheetStyle(platform::ActionSheetStyle::BlackOpaque);
    sheet->setTag(0);
    sheet->showInView(view());
}

void VKEditController::actionSheetClickedButtonAtIndex(platform::ActionSheet&, int buttonIndex)
{
    // The pending action is read and cleared first, so any answer leaves no action behind.
    const int action = mEditExitAction_;
    mEditExitAction_ = ExitNone;
    // Index 0 is taken as Proceed; any other index keeps the user here.
    if (buttonIndex != 0)
        return;
    // Proceeding discards the edits. A photo never saved is deleted outright; a saved one gets
    // back its stored thumbnail if the edits had replaced it.
    if (auto record = photo()) {
        const bool saved = imageSavedAtAll();
        record->removeAllEffects();
        record->setMOriginialImage(std::nullopt);
        if (!saved)
            VKDataSource::sharedDataSource()->deleteMediaWithID(mActivePhotoId_);
        else if (mThumbnailHasUnsavedEdits_)
            restoreStoredThumbnail(*record);
    }
    proceedNavigationWithAction(action);
}

// The flag is cleared only when the stored medium image is read and written back.
void VKEditController::restoreStoredThumbnail(VKPhoto& record)
{
    if (auto medium = VKMediaBase::readImage(record.getMediumImagePath()); medium && record.saveThumbImage(*medium))
        mThumbnailHasUnsavedEdits_ = false;
}

void VKEditController::proceedNavigationWithAction(int action)
{
    switch (action) {
    case ExitToCamera: {
        mIsGoingBack_ = true;
        // Climbs to the top parent and dismisses the modal from there, closing every screen down
        // to the camera.
        std::shared_ptr<platform::ViewController> root = shared_from_this();
        while (auto parent = root->parentViewController())
            root = parent;
        root->dismissModalViewController(true);
        break;
    }
    // The editor stays under the browser, so its manager and GL view are kept.
    case ExitToQuickRoll:
        showNewQuickRoll();
        break;
    case ExitBack:
        mIsGoingBack_ = true;
        dismissModalViewController(true);
        break;
    case ExitBackToSearch:
        // Undoes the bar and status bar settings that setupNavigationBarItems made for search
        // before popping back.
        mIsGoingBack_ = true;
        if (auto navigation = navigationController()) {
            navigation->navigationBar().setBarStyle(platform::BarStyle::Default);
            navigation->setNavigationBarHidden(false, false);
            platform::Application::shared().setStatusBarHidden(false);
            navigation->popViewController(true);
        }
        break;
    default:
        break;
    }
}

void VKEditController::showNewQuickRoll()
{
    auto navigation = navigationController();
    const auto& opener = quickRollOpener();
    if (!navigation || !opener)
        return;
    // Clears the browser's tag filter so it opens unfiltered.
    NXMediaBrowserDataSource::sharedMediaBrowserDataSource()->setMTagString(std::nullopt);
    if (auto browser = opener())
        navigation->pushViewController(browser, true);
}

// Saving.

void VKEditController::savePhoto()
{
    closeEditOptions();
    freezeEditUI(true);
    mSavingIndicator_->setHidden(false);
    mSavingIndicator_->startAnimating();
    mSavingTextImageView_->setHidden(false);
    // The write runs a moment later, after the indicator and saving text show.
    delayedCalls_.after(slowStepDelay, call(&VKEditController::saveCurrentPhoto));
}

void VKEditController::saveCurrentPhoto()
{
    const bool saved = writeEditedPhoto();
    mSavingIndicator_->stopAnimating();
    mSavingIndicator_->setHidden(true);
    mSavingTextImageView_->setHidden(true);
    freezeEditUI(false);
    updateSaveDeleteButtonStates();
    // After a successful save the effects are gone, so Reset stays off; after a failure it follows
    // the level.
    mResetButton_->setEnabled(!saved && isPhotoDirty() == 2);
    if (!saved)
        platform::AlertView::create(platform::localizedString("Save Failed"),
            platform::localizedString("The photo could not be saved. Its changes are kept."), {},
            platform::localizedString("OK"))
            ->show();
}

bool VKEditController::writeEditedPhoto()
{
    auto record = photo();
    if (!record || !mImageManager_)
        return false;
    if (mGLEditView_)
        mGLEditView_->activate();
    EditedPhotoSaver saver(*record, *mImageManager_);
    // The saver gets the crop flag, the stamp flag and the dirty level, plus a callback that
    // renders the stamped preview.
    if (!saver.save({ mIsCropApplied_, mIsCopyrightShown_, isPhotoDirty() }, [this] { return previewImage(); }))
        return false;
    mThumbnailHasUnsavedEdits_ = false;
    // When the saver wrote a new medium image, it becomes the manager's base and every effect,
    // flag and the stamp is cleared, so the level then falls to 0.
    if (const auto& medium = saver.editedMedium()) {
        mImageManager_->setupImageManagerForImage(*medium);
        record->removeAllEffects();
        mIsCropApplied_ = mIsFlashApplied_ = mIsRotationApplied_ = false;
        if (mIsCopyrightShown_) {
            mIsCopyrightShown_ = false;
            updateMenuItemStates();
        }
        mImagePreview_->setImage(mImageManager_->getOriginalImage());
    }
    return true;
}

// Device orientation.

void VKEditController::receivedRotate()
{
    // Turns are ignored while the device, or the remembered orientation, is flat, and also upside
    // down.
    const auto orientation = platform::Device::current().orientation();
    const auto remembered = static_cast<platform::DeviceOrientation>(mDeviceOrientation_);
    if (isFlat(orientation) || orientation == platform::DeviceOrientation::PortraitUpsideDown || isFlat(remembered))
        return;
    platform::Animation::animate(turnDuration, 0.0, [&] {
        if (orientation == platform::DeviceOrientation::LandscapeLeft)
            rotateLandscapeRight();
        else if (orientation == platform::DeviceOrientation::LandscapeRight)
            rotateLandscapeLeft();
        else
            rotatePortrait();
        // Coming from portrait, the preview is moved to the landscape centre. Between the two
        // landscapes it is already there, so only the rotation changes.
        if (remembered == platform::DeviceOrientation::Portrait)
            placePreviewAcross();
        // Back upright, the preview goes back where it started: left across, it would stay off
        // centre, its frame at the origin with the sides exchanged.
        if (orientation == platform::DeviceOrientation::Portrait)
            mImagePreview_->setCenter({ previewFrame.midX(), previewFrame.midY() });
    });
    // Remembered only after a turn is handled, so an ignored reading leaves the last one in place.
    mDeviceOrientation_ = static_cast<int>(orientation);
    mImagePreview_->setNeedsDisplay();
}

void VKEditController::rotateLandscapeRight()
{
    // The device's LandscapeLeft turns the preview +90° and LandscapeRight turns it −90°, keeping
    // the picture upright.
    mImagePreview_->setTransform(platform::AffineTransform::rotation(std::numbers::pi / 2));
}

void VKEditController::rotateLandscapeLeft()
{
    mImagePreview_->setTransform(platform::AffineTransform::rotation(-std::numbers::pi / 2));
}

void VKEditController::rotatePortrait()
{
    mImagePreview_->setTransform(mImagePreviewTransform_);
}

// With the 320×427 preview that centre is (213.5, 160).
void VKEditController::placePreviewAcross()
{
    // Turned a quarter, the preview's frame is its bounds with the sides exchanged, at the origin.
    mImagePreview_->setCenter({ previewFrame.size.height / 2, previewFrame.size.width / 2 });
}

// Screen furniture.

void VKEditController::setupEditBottomBar()
{
    std::vector<std::shared_ptr<platform::Button>> buttons;
    mEditBottomBar_ = EditScreenFurniture::bottomBar(bottomBarFrame,
        { { { "Options.png", "OptionsGLow.png", "OptionsGrey.png" }, "Options",
              call(&VKEditController::displayEditOptions) },
            { { "Share.png", "ShareGlow.png", "ShareGlobeGrey.png" }, "Share", call(&VKEditController::shareImage) },
            { { "CameraIconWithoutGlow.png", "", "CameraIconDisable.png" }, "Camera",
                call(&VKEditController::displayCameraScreen) },
            { { "Reset.png", "ResetGlow.png", "ResetGrey.png" }, "Reset", call(&VKEditController::resetImage) },
            { { "SaveIcon.png", "SaveIconGlow.png", "SaveIconGrey.png" }, "Save",
                call(&VKEditController::savePhoto) } },
        buttons);
    mEditOptionButton_ = buttons[0];
    mShareButton_ = buttons[1];
    mCameraButton_ = buttons[2];
    mResetButton_ = buttons[3];
    mSaveButton_ = buttons[4];
    view()->addSubview(mEditBottomBar_);
}

void VKEditController::setupNavigationBarItems()
{
    // From web search the button is Back on the left with the status bar hidden; otherwise it is
    // Done on the right. Either way it fills mBackButton_, which freezeEditUI covers.
    const bool fromSearch = mParentNavigator_ == VKEditParentWebSearch;
    auto container = EditScreenFurniture::barButtonContainer(fromSearch ? "BackButton.png" : "Done.png",
        fromSearch ? "Back" : "Done", call(fromSearch ? &VKEditController::goBackToBing : &VKEditController::goBack),
        mBackButton_);
    if (fromSearch) {
        platform::Application::shared().setStatusBarHidden(true);
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, false);
        navigationItem().leftBarButtonItem = platform::BarButtonItem::withCustomView(container);
    } else {
        navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(container);
    }
    navigationItem().titleView = EditScreenFurniture::titleView("Edit");
    if (auto navigation = navigationController())
        navigation->navigationBar().setBarStyle(platform::BarStyle::BlackTranslucent);
}

void VKEditController::setupSavingAnimation()
{
    // Runs once per view; later calls keep the views already added.
    if (mSavingIndicator_)
        return;
    mSavingIndicator_ = EditScreenFurniture::savingIndicator(view()->bounds().size.width);
    mSavingTextImageView_ = EditScreenFurniture::savingText(view()->bounds().size.width);
    view()->addSubview(mSavingIndicator_);
    view()->addSubview(mSavingTextImageView_);
}
