/*
 * Builds a bottom bar with a background strip image and a set of image buttons chosen by
 * displayMode. Mode 0 gives save, camera and trash, mode 2 gives share, sync, lock and trash, and
 * any other value gives options, WiFi/FTP, photo album, camera and play. Each button runs the
 * matching entry of Actions on touch-up. layOut spreads the buttons over the width, and
 * setLockButtonImage switches the lock button between its two looks.
 */
#include "Classes/QuickRoll/QuickRollToolbar.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"

namespace {

constexpr platform::Size buttonSize { 60, 48 };
constexpr double buttonTop = 10;

// A null glow or grey name leaves that state's image unset.
void setImages(platform::Button& button, const char* normal, const char* glow, const char* grey)
{
    button.setImage(platform::BundleImages::named(normal), platform::ControlState::Normal);
    if (glow)
        button.setImage(platform::BundleImages::named(glow), platform::ControlState::Highlighted);
    if (grey)
        button.setImage(platform::BundleImages::named(grey), platform::ControlState::Disabled);
}

}

QuickRollToolbar::QuickRollToolbar(int displayMode, const platform::Rect& bounds, const Actions& actions)
{
    // The bar spans the full width and sits at the bottom of the given bounds. The strip image
    // fills the bar.
    view_ = platform::View::create({ { 0, bounds.size.height - height }, { bounds.size.width, height } });
    view_->setBackgroundColor(std::nullopt);
    auto strip = platform::ImageView::withImage(platform::BundleImages::named("BottomStrip.png"));
    strip->setFrame({ { 0, 0 }, view_->bounds().size });
    view_->addSubview(strip);
    switch (displayMode) {
    case 0:
        mSaveButton = addButton("Save", "SaveIcon.png", "SaveIconGlow.png", "SaveIconGrey.png", actions.save);
        mCameraButton = addButton("Camera", "CameraIconWithoutGlow.png", nullptr, nullptr, actions.camera);
        mTrashButton = addButton("Trash", "Trash.png", "TrashGlow.png", "TrashGrey.png", actions.trash);
        break;
    case 2:
        mShareButton = addButton("Share", "Share.png", "ShareGlow.png", "ShareGlobeGrey.png", actions.share);
        mSynchButton = addButton("Sync", "Sync.png", "SyncGlow.png", "SyncGrey.png", actions.sync);
        mLockButton = addButton(
            "Lock", "PasswordIcon.png", "PasswordIconGlow.png", "PasswordIconGrey.png", actions.lock);
        mTrashButton = addButton("Trash", "Trash.png", "TrashGlow.png", "TrashGrey.png", actions.trash);
        break;
    default:
        mQuickRollOptionButton = addButton(
            "Options", "OptionNew2.png", "OptionNew2Glow.png", "OptionNew2Grey.png", actions.options);
        mWifiFTPShareButton = addButton(
            "WiFi/FTP", "QuickrollShare.png", "QuickrollShareGlow.png", "QuickrollShareGrey.png", actions.wifiFTP);
        mWifiFTPShareButton->setTag(0);
        mGoToPhotoLibButton = addButton(
            "Photo Album", "CameraRollIcon.png", "CameraRollIconGlow.png", nullptr, actions.photoAlbum);
        mCameraButton = addButton("Camera", "CameraIconWithoutGlow.png", nullptr, nullptr, actions.camera);
        mSlideShow = addButton("Play", "Play.png", "PlayGlow.png", "PlayGrey.png", actions.play);
        break;
    }
    // Runs after every button is added, since the spacing depends on how many there are.
    layOut();
}

std::shared_ptr<platform::Button> QuickRollToolbar::addButton(
    const char* label, const char* normal, const char* glow, const char* grey, const Action& action)
{
    // Only the top is fixed here; layOut sets each button's x.
    auto button = platform::Button::create(platform::ButtonType::Custom, { { 0, buttonTop }, buttonSize });
    setImages(*button, normal, glow, grey);
    button->setAccessibilityLabel(platform::localizedString(label));
    button->addAction(action, platform::ControlEvents::TouchUpInside);
    view_->addSubview(button);
    return button;
}

// The buttons spread evenly over the bar's width.
void QuickRollToolbar::layOut()
{
    // Subview 0 is the strip and is skipped. At width 320 with 4 buttons the gap is 80, giving
    // centres 40, 120, 200 and 280 and x origins 10, 90, 170 and 250.
    const auto& subviews = view_->subviews();
    const auto count = static_cast<double>(subviews.size() - 1);
    const double gap = view_->bounds().size.width / count;
    for (std::size_t at = 1; at < subviews.size(); ++at) {
        const double centre = gap * (static_cast<double>(at) - 0.5);
        subviews[at]->setFrame({ { centre - buttonSize.width / 2, buttonTop }, buttonSize });
    }
}

// Does nothing outside mode 2, where no lock button exists. true shows the password icons labelled
// Lock, and false shows the unlock icons labelled Unlock.
void QuickRollToolbar::setLockButtonImage(bool isLock)
{
    if (!mLockButton)
        return;
    if (isLock)
        setImages(*mLockButton, "PasswordIcon.png", "PasswordIconGlow.png", "PasswordIconGrey.png");
    else
        setImages(*mLockButton, "Unlock.png", "unlockGlow.png", "UnlockGrey.png");
    mLockButton->setAccessibilityLabel(platform::localizedString(isLock ? "Lock" : "Unlock"));
}
