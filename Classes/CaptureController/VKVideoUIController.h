#pragma once

#include "Classes/CaptureController/VKFilterSelectionProtocol.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ScrollView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MediaUICallBackDelegate;
class RootViewController;
class VKFilterView;

namespace platform {
class ActivityIndicatorView;
class Button;
class Control;
class ImageView;
class Label;
class PageControl;
class Slider;
class Timer;
class View;
}

// The video mode's overlay: the views over the live preview while the video capture controller is
// current. It owns the option strip (filters, time lapse, tags, geotag, settings, information),
// the zoom slider, the filter window with its pager of tiles, the short messages naming the filter
// and announcing time lapse, the pause message, the elapsed time, and what shows while a recording
// is finished (the saving text with its indicator, the first frame at the memory limit). It reports
// to its capture controller and drives the camera screen's top controls. Main thread only.
//
// Its timers and delayed calls end with it (tear-down or destruction).
class VKVideoUIController : public VKFilterSelectionProtocol,
                            public platform::ScrollViewDelegate,
                            public platform::AlertViewDelegate,
                            public std::enable_shared_from_this<VKVideoUIController> {
public:
    static std::shared_ptr<VKVideoUIController> initWithViewDelegate(
        const std::shared_ptr<platform::View>& view, std::weak_ptr<MediaUICallBackDelegate> delegate);
    ~VKVideoUIController() override;

    // Sent by the video capture controller.
    void setupZoomSlider();
    void showFeatures(bool show);
    // Whether the filter-name message shows.
    bool isAnyTopBarViewPresent() const;
    void updateUICaptureState(std::int32_t state);
    void updateZoomSliderFrameForCaptureState(std::int32_t state);
    void setupUIForCapture();
    void displayPauseMessageForState(std::int32_t state);
    void UIUpdateAfterCapture();
    void recordingLimitReachedFirstFrameImage(bool limit, const std::optional<platform::Image>& image);
    void updateVideoRecordTimerForCustomCamera(std::uint32_t seconds);
    void updateVideoRecordTimerForDefaultCamera(std::uint32_t seconds);
    void updateVideoSaveImageText(const std::string& imageName);
    void tapToFocusAnimation(platform::Point point);
    void tapToExposeAnimation(platform::Point point);
    void tearDown();

    // Option strip buttons, the filter window and the zoom slider.
    void showVideoFilters(platform::Control& sender);
    void setTimeLapseON(platform::Control& sender);
    void showTags(platform::Control& sender);
    void toggleGeoTags(platform::Control& sender);
    void showSettings(platform::Control& sender);
    void showInfo(platform::Control& sender);
    // A null sender closes the window without bringing the follow prompt back.
    void closeVideoFilterWindow(platform::Control* sender);
    void changePage(platform::Control& sender);
    void zoomPhoto(platform::Control& sender);
    void filterTagSelectStatus(std::int32_t tag, bool selected) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void geoTagInfoRecieved();

    // Read by the capture controller.
    bool mIsGeoTagOn() const { return mIsGeoTagOn_; }
    bool mIsTagOn() const { return mIsTagOn_; }
    std::int32_t mSelectedVideoFilter() const { return mSelectedVideoFilter_; }

    // What tests and the simulator look at.
    bool mIsTimeLapseOn() const { return mIsTimeLapseOn_; }
    const std::shared_ptr<platform::Slider>& mZoomSlider() const { return mZoomSlider_; }
    const std::shared_ptr<platform::View>& mOptionMenu() const { return mOptionMenu_; }
    const std::shared_ptr<platform::View>& mVideoFilterView() const { return mVideoFilterView_; }
    const std::shared_ptr<platform::ScrollView>& mFiltersContainerView() const { return mFiltersContainerView_; }
    const std::shared_ptr<platform::PageControl>& mPageControl() const { return mPageControl_; }
    const std::shared_ptr<platform::Button>& mFiltersCloseButton() const { return mFiltersCloseButton_; }
    const std::shared_ptr<platform::ImageView>& mDisplayMessageView() const { return mDisplayMessageView_; }
    const std::shared_ptr<platform::ImageView>& mTimeLapseMessageView() const { return mTimeLapseMessageView_; }
    const std::shared_ptr<platform::View>& mVideoPauseMessage() const { return mVideoPauseMessage_; }
    const std::shared_ptr<platform::ImageView>& mVideoSavingLabel() const { return mVideoSavingLabel_; }
    const std::shared_ptr<platform::ImageView>& mVideoOneFrameImage() const { return mVideoOneFrameImage_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& mVideoSavingIndicator() const
    {
        return mVideoSavingIndicator_;
    }
    const std::shared_ptr<platform::ImageView>& mVideoRecordingTimeBar() const { return mVideoRecordingTimeBar_; }
    const std::shared_ptr<platform::Label>& mTimeElapsedLabel() const { return mTimeElapsedLabel_; }
    // The tile of a filter while the window is open.
    std::shared_ptr<VKFilterView> filterTile(std::int32_t tag) const;
    // The bundle image name the saving label shows, empty when none.
    const std::string& savingImageName() const { return savingImageName_; }

private:
    VKVideoUIController(const std::shared_ptr<platform::View>& view, std::weak_ptr<MediaUICallBackDelegate> delegate);
    std::shared_ptr<platform::View> containerView() const { return mContainerView_.lock(); }
    std::shared_ptr<RootViewController> cameraScreen() const;
    std::shared_ptr<MediaUICallBackDelegate> captureDelegate() const { return mMediaUICallBackDelegate_.lock(); }

    void observeGeoTagDenial();
    void setupOptionButtonsState();
    void createVideoControls();
    void loadFilterNib();
    void displayFilterMessage();
    void removeFilterMessage();
    void displayTimeLapseMessage();
    void removeTimeLapseMessage();
    void removeBothMessages();
    void createVideoPauseMessage();
    void setupTaptoFocusAnimation();
    void customCameraFeatures();
    void featuresForDefaultCameraSDK4();
    void addFilterContentsToTable();
    void scrollToPage(int page);
    bool loadFiltersList();
    void showRecordTime(std::uint32_t seconds, double y);
    void setOptionImage(platform::Control& sender, const char* onImage, const char* offImage, bool on);
    void closeOptionStripSoon();
    void alertUserWithString(const std::string& message);
    void tapAnimationAtPoint(platform::Point point, double duration, int repeats);
    void showZoomSlider(bool show);

    std::weak_ptr<platform::View> mContainerView_;
    std::shared_ptr<platform::View> mOptionMenu_;
    std::shared_ptr<platform::Slider> mZoomSlider_;
    bool mIsTagOn_ = false;
    bool mIsGeoTagOn_ = false;
    bool mIsTimeLapseOn_ = false;
    std::weak_ptr<MediaUICallBackDelegate> mMediaUICallBackDelegate_;
    std::shared_ptr<platform::ImageView> mVideoSavingLabel_;
    std::shared_ptr<platform::ImageView> mVideoOneFrameImage_;
    std::shared_ptr<platform::ActivityIndicatorView> mVideoSavingIndicator_;
    std::shared_ptr<platform::ImageView> mVideoRecordingTimeBar_;
    std::shared_ptr<platform::Label> mTimeElapsedLabel_;
    std::optional<std::vector<platform::Value>> mFiltersList_;
    std::shared_ptr<platform::ScrollView> mFiltersContainerView_;
    std::shared_ptr<platform::View> mVideoFilterView_;
    std::shared_ptr<platform::Button> mFiltersCloseButton_;
    std::shared_ptr<platform::PageControl> mPageControl_;
    bool mIsPageControlUsed_ = false;
    std::int32_t mSelectedVideoFilter_ = 0;
    std::shared_ptr<platform::ImageView> mDisplayMessageView_;
    std::unique_ptr<platform::Timer> mFilterTextTimer_;
    std::shared_ptr<platform::ImageView> mTimeLapseMessageView_;
    std::unique_ptr<platform::Timer> mTimeLapseDisplayTimer_;
    std::shared_ptr<platform::View> mVideoPauseMessage_;
    std::shared_ptr<platform::ImageView> mTapToFocusImageView_;

    std::string savingImageName_;
    platform::NotificationToken geoTagObservation_;
    platform::DelayedCalls optionStripCalls_;
};
