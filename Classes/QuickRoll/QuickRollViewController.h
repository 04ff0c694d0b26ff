#pragma once

#include "Classes/MediaBrowser/NXPhotoBrowserEvents.h"
#include "Classes/Model/VKProcessPhoto.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EAGLView;
class NXMediaBrowser;
class NXMediaBrowserDataSource;
class PasswordPanel;
class QuickRollToolbar;
class SyncProgressOverlay;
class VKMedia;
class WiFiFTPSharing;

namespace platform {
class Button;
class Control;
class ImageView;
class Label;
class SegmentedControl;
}

// The media browser screen, "Vudod Uviz": the library in the OpenGL thumbnail grid of the
// shared GL view, filtered by kind and tag text, in one of three display modes: 0 reviews a
// burst's unsaved photos (save, camera, trash), 1 is the normal screen (options, WiFi/FTP, photo
// album import, camera, play), 2 the options screen pushed over a normal one, sharing its grid,
// with the selection actions (share, sync, lock, trash). The list and its selection are the
// process-wide browser list's. Main thread.
class QuickRollViewController : public platform::ViewController,
                                public VKProcessPhoto,
                                public NXPhotoBrowserEvents,
                                public platform::AlertViewDelegate,
                                public platform::ActionSheetDelegate,
                                public platform::ImagePickerControllerDelegate,
                                public platform::SearchBarDelegate {
public:
    static constexpr int deleteAlertTag = 0;
    static constexpr int blackBandTag = 888;

    // Normal mode; clears the list's selection.
    static std::shared_ptr<QuickRollViewController> create();
    ~QuickRollViewController() override;

    std::int32_t mDisplayMode() const { return mDisplayMode_; }
    void setMDisplayMode(std::int32_t mode) { mDisplayMode_ = mode; }
    float mScrollOffset() const { return mScrollOffset_; }
    void setMScrollOffset(float offset) { mScrollOffset_ = offset; }
    bool mSearchIsOn() const { return mSearchIsOn_; }
    void setMSearchIsOn(bool on) { mSearchIsOn_ = on; }
    const std::shared_ptr<NXMediaBrowser>& mMediaBrowser() const { return mMediaBrowser_; }
    void setMMediaBrowser(std::shared_ptr<NXMediaBrowser> browser) { mMediaBrowser_ = std::move(browser); }
    bool mIsLock() const { return mIsLock_; }
    bool mNeedToReleaseTexture() const { return mNeedToReleaseTexture_; }

    // A burst's new photo: its thumbnail is made in the background.
    void preProcessPhoto(std::int64_t mediaId) override;
    // The ids a burst handed over, in order.
    const std::vector<std::int64_t>& processedMediaIds() const { return processedMediaIds_; }

    void mediaClicked(const std::shared_ptr<NXMediaData>& media) override;
    void didUIEvent() override;
    void backgroundSaveCompleted();

    // Navigation and filters.
    void showquickRollOptions(platform::Control& sender);
    void goBack();
    void showSlideShow(platform::Control& sender);
    void goToCaptureView(platform::Control& sender);
    // The web image search is a later issue's: the button opens nothing yet.
    void bingSearch();
    void doSearch();
    void cancelSearch();
    void changeInOptions();
    void validateToolBarButtons();
    void updateOptionsControlTitles();
    void setLockButtonImage();

    // The selection and library actions.
    void lockPhotos(platform::Control& sender);
    void putUnlockPasswordscreen();
    void unlockButtonPressed();
    void cancelButtonPressed();
    void trashPhotos(platform::Control& sender);
    void syncPhotos(platform::Control& sender);
    void sharePhotos(platform::Control& sender);
    void savePhotos(platform::Control& sender);
    void goToPhotoLibrary();
    void enableDisableWifiFTP(platform::Control& sender);
    void presentEditViewControllerWithPhoto(std::int64_t mediaId, bool isVideo);
    // Pushes the single-medium screen at the list index, its bars shown or hidden.
    void showSingleMedium(long index, bool controlsShown);

    // Touches off, idle timer off and the shared view's redraw stopped; and back.
    void startBlockingOperation();
    void stopBlockingOperation();

    // Views the tests and the simulator reach.
    const std::shared_ptr<QuickRollToolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<platform::SegmentedControl>& mSelectOptins() const { return mSelectOptins_; }
    const std::shared_ptr<platform::SearchBar>& mSearchBar() const { return mSearchBar_; }
    const std::shared_ptr<platform::Label>& mTitleLabel() const { return mTitleLabel_; }
    const std::shared_ptr<PasswordPanel>& passwordPanel() const { return passwordPanel_; }
    const std::shared_ptr<SyncProgressOverlay>& syncProgress() const { return syncProgress_; }
    const std::shared_ptr<platform::ImageView>& mSavingIndicator() const { return mSavingIndicator_; }
    const std::shared_ptr<WiFiFTPSharing>& sharing() const { return sharing_; }
    // The segment titles as drawn.
    const std::vector<std::string>& filterTitles() const { return filterTitles_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ImagePickerController& picker, const platform::MediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    void searchBarTextDidChange(platform::SearchBar& bar, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;

private:
    QuickRollViewController();

    static std::shared_ptr<EAGLView> sharedGLView();
    std::shared_ptr<NXMediaBrowserDataSource> list() const;
    void buildSearchBar();
    void buildTitle();
    void buildFilter();
    void buildNavigationButtons();
    void configureGrid();
    void reloadAll();
    void setSearchText(const std::string& text);
    void closeWifiFTPPanel();
    void dismissBrowser();
    std::shared_ptr<platform::ViewController> presenter();
    void clearSelection();
    void deleteSelected();
    void syncPhotosWithPhotos(std::vector<std::shared_ptr<VKMedia>> remaining);
    void syncCompleted(std::vector<std::shared_ptr<VKMedia>> remaining, bool exported);
    void endSync();
    void setupSavingAnimation();
    void savePhotosAfterDelay();
    void coverWithSnapshot();
    void setSearchAndBackEnabled(bool enabled);
    template <typename Method> std::function<void(platform::Control&)> action(Method method);

    std::int32_t mDisplayMode_ = 1;
    bool mNeedToReleaseTexture_ = true;
    bool mSearchIsOn_ = false;
    bool mIsLock_ = true;
    float mScrollOffset_ = 0.0f;
    std::shared_ptr<NXMediaBrowser> mMediaBrowser_;
    std::shared_ptr<platform::Label> mTitleLabel_;
    std::shared_ptr<platform::Button> mQuickRollButton_;
    std::shared_ptr<platform::SegmentedControl> mSelectOptins_;
    std::shared_ptr<platform::ImageView> mSavingIndicator_;
    std::shared_ptr<platform::ImageView> mSavingTextImageView_;
    std::shared_ptr<platform::View> mSearchBarView_;
    std::shared_ptr<platform::SearchBar> mSearchBar_;
    std::shared_ptr<platform::Button> mSearchButton_;
    std::shared_ptr<platform::Button> mBingButton_;
    std::shared_ptr<QuickRollToolbar> toolbar_;
    std::shared_ptr<PasswordPanel> passwordPanel_;
    std::shared_ptr<SyncProgressOverlay> syncProgress_;
    std::shared_ptr<WiFiFTPSharing> sharing_;
    float mSyncProgressWidthPerMedia_ = 0.0f;
    std::int32_t mSyncCompletedPhotosCount_ = 0;
    bool syncFailed_ = false;
    std::vector<std::int64_t> processedMediaIds_;
    std::vector<std::string> filterTitles_;
    platform::NotificationToken saveObserver_;
    platform::DelayedCalls delayedCalls_;
    platform::DelayedCalls syncCalls_;
};
