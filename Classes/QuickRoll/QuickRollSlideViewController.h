#pragma once

#include "Classes/MediaBrowser/NXMediaViewerEvents.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>

class EAGLView;
class NXMediaViewer;
class PasswordPanel;
class SlideMoviePlayback;
class SlideAlbumSync;
class VKMedia;

namespace platform {
class Button;
class Label;
class Toolbar;
class View;
}

// One medium of the browser list at a time in the full-screen viewer on the shared GL view, with
// previous and next, edit, delete, lock and unlock, share, the geotag map, export to the photo
// album and video playback. Its bars fade out on their own and come back with a tap. Main thread
// only; every delay is a delayed call on the main run loop.
class QuickRollSlideViewController : public platform::ViewController,
                                     public NXMediaViewerEvents,
                                     public platform::AlertViewDelegate {
public:
    static constexpr double autoHideDelay = 4.0;
    static constexpr double afterMoveHideDelay = 3.0;
    static constexpr double barFadeDuration = 0.25;
    static constexpr int deleteAlertTag = 1;

    // The viewer over the shared browser list at `index`, bars shown.
    static std::shared_ptr<QuickRollSlideViewController> initWithMediaIndex(int index);
    ~QuickRollSlideViewController() override;

    bool mUIControlsShown() const { return mUIControlsShown_; }
    // Before pushing: the browser's play button starts with the bars hidden.
    void setMUIControlsShown(bool shown) { mUIControlsShown_ = shown; }
    const std::shared_ptr<VKMedia>& mSelectedMedia() const { return mSelectedMedia_; }
    const std::shared_ptr<NXMediaViewer>& mPhotoViewer() const { return mPhotoViewer_; }
    bool mIsForEditing() const { return mIsForEditing_; }
    const std::shared_ptr<platform::Toolbar>& mToolBar() const { return mToolBar_; }

    // The viewer's events.
    void mediaChanged() override;
    void singleTapped() override;
    void hideControls() override;
    void playVideo() override;

    // Actions.
    void goBack();
    void editAction();
    void previousAction();
    void nextAction();
    void deleteAction();
    void showOptions();
    void lockPhoto();
    void shareAction();
    void geoTagAction();
    void syncAction();
    void putUnlockPasswordscreen();
    void unlockButtonPressed();
    void cancelButtonPressed();

    // Every orientation; called by the platform when the handset turns.
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    // After the view took its new size.
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

private:
    explicit QuickRollSlideViewController(int index);

    std::shared_ptr<QuickRollSlideViewController> self();
    // Runs the action on this screen while it lives.
    std::function<void()> action(void (QuickRollSlideViewController::*method)());
    void buildNavigationItems();
    void buildToolbar();
    void showNavigationBar();
    void updateUIControls();
    void updateUIControlsForFirstTime();
    void scheduleHideControls(double seconds);
    void cancelHideControls();
    void validateButton();
    void setLockButtonImage();
    void closeOptionStrip();
    void openOptionStrip();
    void buildOptionStrip();
    void startDissolveAnimation();
    void coverWithSnapshot();
    void popToBrowser();
    void showGLView();
    void reloadViewer();
    void presentEditViewController(std::int64_t mediaId, bool isVideo);
    void deleteSelectedMedium();
    void showTransition(bool fromLeft);
    void syncFinished();
    void setNavigationEnabled(bool enabled);

    std::shared_ptr<NXMediaViewer> mPhotoViewer_;
    bool mUIControlsShown_ = true;
    std::shared_ptr<platform::Label> mTitleLabel_;
    std::unique_ptr<PasswordPanel> mUnlockPhotoView_;
    std::shared_ptr<platform::Button> mEditButton_;
    std::shared_ptr<platform::Button> mQuickRollButton_;
    std::shared_ptr<platform::Toolbar> mToolBar_;
    std::shared_ptr<platform::Button> mPreviousButton_;
    std::shared_ptr<platform::Button> mNextButton_;
    std::shared_ptr<platform::Button> mLockButton_;
    std::shared_ptr<platform::Button> mShareButton_;
    std::shared_ptr<platform::Button> mOptionsButton_;
    std::shared_ptr<platform::Button> mGeoTagButton_;
    std::shared_ptr<platform::Button> mSyncButton_;
    std::shared_ptr<platform::Button> mDeleteButton_;
    std::shared_ptr<VKMedia> mSelectedMedia_;
    bool mIsForEditing_ = false;
    std::shared_ptr<platform::View> mOptionStrip_;
    std::shared_ptr<SlideAlbumSync> mSyncProgressView_;
    bool mIsGoingToEdit_ = false;

    std::shared_ptr<EAGLView> glView_;
    std::unique_ptr<SlideMoviePlayback> mMoviePlayback_;
    platform::DelayedCalls firstHide_;
    platform::DelayedCalls hideCalls_;
    platform::DelayedCalls laterCalls_;
};
