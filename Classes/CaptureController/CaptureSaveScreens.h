#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class ActivityIndicatorView;
class Control;
class Image;
class ImageView;
class Label;
class View;
}

// The photo overlay's two save screens. The manual save screen shows the photo just taken with
// a Save and a Delete button while automatic saving is off; the saving screen covers the camera
// while ten background saves are pending and counts them down until seven remain. Both fade in
// and out over half a second, ignoring touches only while they fade. Main thread only.
class CaptureSaveScreens : public std::enable_shared_from_this<CaptureSaveScreens> {
public:
    static constexpr int bgProgressLimit = 10;
    static constexpr int bgProgressReleaseCount = 7;
    // The manual save screen shows the top of the screen grab, centred in a taller view.
    static constexpr double grabHeight = 418;

    using ButtonAction = std::function<void(platform::Control* sender)>;

    // Both screens, hidden, on top of the container's views.
    static std::shared_ptr<CaptureSaveScreens> create(
        const std::shared_ptr<platform::View>& container, ButtonAction save, ButtonAction discard);

    // The key window as it is now, cut to the top `heightInPoints` of its full width, at the
    // screen's scale.
    static std::optional<platform::Image> screenGrab(double heightInPoints);

    // The camera screen's bottom bar begins at `top` (container's points) and its shutter reaches
    // a little above the grabbed rows' end: the manual save screen covers the grab from there in
    // black, so that only the photo shows above its toolbar. Nothing is covered from `grabHeight`.
    void coverCameraControlsFrom(double top);
    void displayPhotoSaveScreen();
    void startRemoveManualSaveScreenAnimation();
    void displayBGSavingScreen();
    // After each completed save: the new count, and the fade-out at seven or fewer.
    void backgroundSaveCompleted();
    void removeFromSuperview();

    const std::shared_ptr<platform::View>& mBGContainerView() const { return mBGContainerView_; }
    const std::shared_ptr<platform::ImageView>& mBGScreenImageView() const { return mBGScreenImageView_; }
    const std::shared_ptr<platform::View>& mBGSavingView() const { return mBGSavingView_; }
    const std::shared_ptr<platform::Label>& mBGSavingProgressLabel() const { return mBGSavingProgressLabel_; }

private:
    explicit CaptureSaveScreens(const std::shared_ptr<platform::View>& container);
    void makeManualSaveScreen(ButtonAction save, ButtonAction discard);
    void makeSavingScreen();
    void showSavingProgress();
    void fade(const std::shared_ptr<platform::View>& view, const char* animation, double from, double to,
        std::function<void(CaptureSaveScreens&)> end);

    std::weak_ptr<platform::View> container_;
    std::shared_ptr<platform::View> mBGContainerView_;
    std::shared_ptr<platform::ImageView> mBGScreenImageView_;
    std::shared_ptr<platform::View> controlsCover_;
    std::shared_ptr<platform::View> mBGSavingView_;
    std::shared_ptr<platform::ActivityIndicatorView> mBGProgressView_;
    std::shared_ptr<platform::Label> mBGSavingProgressLabel_;
    bool removingSavingScreen_ = false;
};
