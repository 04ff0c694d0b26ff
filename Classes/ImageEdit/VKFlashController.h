#pragma once

#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class VKEditPreview;
class VKImageManager;
class VKPhoto;

namespace platform {
class Bundle;
class Button;
class Control;
class ImageView;
}

// The fill-flash tool: brightens the photo as a fill flash would have, at one of three strengths.
// Strengths are previewed on the editor's screen-sized picture; Done and confirmation flash the
// full-size photo, which replaces the photo's picture in memory (the editor saves it). Pushed by
// the editor, which then hands it its image manager; posts FlashAppliedNotification when it goes
// after applying. Main thread only; slow steps start 0.1 s late so that the busy animation shows.
class VKFlashController : public platform::ViewController, public platform::AlertViewDelegate {
public:
    static constexpr std::string_view FlashAppliedNotification = "FlashAppliedNotification";

    // Strengths, as mFlashState holds them.
    static constexpr int FlashNone = 0;
    static constexpr int FlashLow = 1;
    static constexpr int FlashMedium = 2;
    static constexpr int FlashHigh = 3;

    // Pixels whose largest channel is below this count as dark.
    static constexpr int DarkLimit = 52;

    // Classification bits: the largest channel in the high nibble, the smallest in the low one.
    static constexpr std::uint8_t MaxRed = 0x40;
    static constexpr std::uint8_t MaxGreen = 0x20;
    static constexpr std::uint8_t MaxBlue = 0x10;
    static constexpr std::uint8_t MinRed = 0x04;
    static constexpr std::uint8_t MinGreen = 0x02;
    static constexpr std::uint8_t MinBlue = 0x01;

    // The nib name is kept for the record; the layout is built in code.
    static std::shared_ptr<VKFlashController> initWithNibNameBundleAndPhoto(
        std::string nibName, const platform::Bundle& bundle, std::shared_ptr<VKPhoto> photo);
    explicit VKFlashController(std::shared_ptr<VKPhoto> photo);
    ~VKFlashController() override;

    const std::shared_ptr<VKImageManager>& mImageManager() const { return mImageManager_; }
    void setMImageManager(std::shared_ptr<VKImageManager> manager) { mImageManager_ = std::move(manager); }

    // Actions.
    void applyLowFlash(platform::Control* sender);
    void applyMediumFlash(platform::Control* sender);
    void applyHighFlash(platform::Control* sender);
    void revertChanges(platform::Control* sender);
    void done(platform::Control* sender);

    // The picture the tool starts from: the editor's picture with the photo's effects rendered.
    std::optional<platform::Image> getImageToApplyFlash();
    // The flashed picture at the current strength; nothing when no bitmap can be made.
    std::optional<platform::Image> applyNewFlashAlgorithm(const platform::Image& image) const;
    void applyFlashToImage(const platform::Image& image);
    void applyFlashToOriginalImage();
    void enableControl(bool enable);
    void startFlashAnimation();
    void stopFlashAnimation();
    void setUpFlashAnimation();

    // The two pixel operations over R, G, B, A rows of width x 4 bytes. The classification byte of
    // a pixel (see classifyPixel) is read from `maxMin`.
    static std::uint8_t classifyPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    static void applyLuminanceForDataWidthHeightMaxMinFlashState(
        std::uint8_t* data, int width, int height, const std::uint8_t* maxMin, int flashState);
    static void applyHistogramFordataWidthHeight(std::uint8_t* data, int width, int height);
    // The classification and the chosen operation on one bitmap, in place.
    static void flashPixels(std::uint8_t* data, int width, int height, int flashState);

    // The life of the screen.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // AlertViewDelegate
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    // The views, for the editor and for tests.
    const std::shared_ptr<VKEditPreview>& mImageDisplayView() const { return mImageDisplayView_; }
    const std::shared_ptr<platform::Button>& mRevertButton() const { return mRevertButton_; }
    const std::shared_ptr<platform::Button>& mDoneButton() const { return mDoneButton_; }
    const std::shared_ptr<platform::Button>& mLowFlashButton() const { return mLowFlashButton_; }
    const std::shared_ptr<platform::Button>& mMediumFlashButton() const { return mMediumFlashButton_; }
    const std::shared_ptr<platform::Button>& mHighFlashButton() const { return mHighFlashButton_; }
    const std::shared_ptr<platform::ImageView>& mFlashActivityIndicator() const { return mFlashActivityIndicator_; }
    const std::shared_ptr<platform::ImageView>& mFlashImageIcon() const { return mFlashImageIcon_; }
    bool mIsFlashAppleid() const { return mIsFlashAppleid_; }
    int mFlashState() const { return mFlashState_; }

private:
    void previewStrength(int state, const std::shared_ptr<platform::Button>& pressed);
    void showFailure();
    std::shared_ptr<VKFlashController> self();

    std::shared_ptr<VKEditPreview> mImageDisplayView_;
    std::shared_ptr<platform::Button> mRevertButton_;
    std::shared_ptr<platform::Button> mDoneButton_;
    std::shared_ptr<VKPhoto> mPhoto_;
    std::shared_ptr<VKImageManager> mImageManager_;
    std::shared_ptr<platform::Button> mLowFlashButton_;
    std::shared_ptr<platform::Button> mMediumFlashButton_;
    std::shared_ptr<platform::Button> mHighFlashButton_;
    std::shared_ptr<platform::ImageView> mFlashActivityIndicator_;
    std::shared_ptr<platform::ImageView> mFlashImageIcon_;
    bool mIsFlashAppleid_ = false;
    int mFlashState_ = FlashNone;
    platform::DelayedCalls delayed_;
};
