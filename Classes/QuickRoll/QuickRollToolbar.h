#pragma once

#include "Platform/Graphics/Geometry.h"

#include <functional>
#include <memory>

namespace platform {
class Button;
class Control;
class View;
}

// The browser's bottom bar for one display mode, on "BottomStrip.png": burst review has save,
// camera and trash; the normal screen options, WiFi/FTP, photo album, camera and play; the options
// screen share, sync, lock and trash. A button a mode does not have is null. Each button carries
// its normal, highlighted and disabled pictures and an accessibility label, by which people and
// tests find it. Main thread.
class QuickRollToolbar {
public:
    static constexpr double height = 62.0;

    using Action = std::function<void(platform::Control& sender)>;
    struct Actions {
        Action save, camera, trash, options, wifiFTP, photoAlbum, play, share, sync, lock;
    };

    // Along the bottom of a screen of the given bounds.
    QuickRollToolbar(int displayMode, const platform::Rect& bounds, const Actions& actions);

    const std::shared_ptr<platform::View>& view() const { return view_; }

    // The lock button's pictures and label: locking ("PasswordIcon.png") or unlocking ("Unlock.png").
    void setLockButtonImage(bool isLock);

    std::shared_ptr<platform::Button> mSaveButton, mTrashButton, mCameraButton, mQuickRollOptionButton,
        mWifiFTPShareButton, mGoToPhotoLibButton, mSlideShow, mShareButton, mSynchButton, mLockButton;

private:
    std::shared_ptr<platform::Button> addButton(
        const char* label, const char* normal, const char* glow, const char* grey, const Action& action);
    void layOut();

    std::shared_ptr<platform::View> view_;
};
