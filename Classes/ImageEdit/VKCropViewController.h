#pragma once

#include "Classes/ImageEdit/CropTouchProtocol.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ActivityIndicatorView;
class BitmapContext;
class Bundle;
class Button;
class Control;
class Slider;
class View;
}

class CropView;
class VKImageManager;
class VKOverlay;
class VKPhoto;

// The crop tool the photo editor pushes: the photo with the editor's effects under a rectangle
// or ellipse selection that the user drags, resizes and turns; a double tap crops both the
// picture on screen and the full-size picture held here, as often as the user likes. The crop
// button asks, then bakes the effects into the full-size result, hands it to the photo and its
// image manager with an empty effect set, and closes; the editor hears of it by
// "CropAppliedNotification". Main thread only.
class VKCropViewController : public platform::ViewController,
                             public CropTouchProtocol,
                             public platform::AlertViewDelegate {
public:
    static constexpr const char* kCropAppliedNotification = "CropAppliedNotification";

    // Takes the photo's full-size picture now; the editor then sets the image manager and pushes.
    static std::shared_ptr<VKCropViewController> initWithNibNameBundleAndPhoto(
        std::string nibName, const platform::Bundle& bundle, std::shared_ptr<VKPhoto> photo);
    explicit VKCropViewController(std::shared_ptr<VKPhoto> photo);
    ~VKCropViewController() override;

    const std::shared_ptr<VKImageManager>& mImageManager() const { return mImageManager_; }
    void setMImageManager(std::shared_ptr<VKImageManager> manager) { mImageManager_ = std::move(manager); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Actions of the layout.
    void crop(platform::Control& sender);
    void cancel(platform::Control& sender);
    void selectShape(platform::Control& sender);
    void drawCropSquare(platform::Control& sender);
    void drawCropCircle(platform::Control& sender);
    void rotateImage(platform::Control& sender);
    void rotate(platform::Control& sender);

    // CropTouchProtocol
    void touchBeganAtPoint(platform::Point point) override;
    void touchMovedAtPoint(platform::Point point) override;
    void touchEndAtPoint(platform::Point point) override;
    void touchCancelAtPoint(platform::Point point) override;
    void doubleTap() override;
    void drawRect(const platform::Rect& rect, platform::BitmapContext& context) override;

    // AlertViewDelegate
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    // Outlets, for the editor's tests and the simulator's screenshots.
    const std::shared_ptr<CropView>& mCropView() const { return mCropView_; }
    const std::shared_ptr<VKOverlay>& mOverlay() const { return mOverlay_; }
    const std::shared_ptr<platform::Button>& mCropButton() const { return mCropButton_; }
    const std::shared_ptr<platform::Button>& mCancelButton() const { return mCancelButton_; }
    const std::shared_ptr<platform::Button>& mShapeSelectorButton() const { return mShapeSelectorButton_; }
    const std::shared_ptr<platform::Button>& mRotateButton() const { return mRotateButton_; }
    const std::shared_ptr<platform::Button>& mSquareShapeButton() const { return mSquareShapeButton_; }
    const std::shared_ptr<platform::Button>& mCircleShapeButton() const { return mCircleShapeButton_; }
    const std::shared_ptr<platform::View>& mShapeSelectorView() const { return mShapeSelectorView_; }
    const std::shared_ptr<platform::Slider>& mRotateSlider() const { return mRotateSlider_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& mCropActivityIndicator() const
    {
        return mCropActivityIndicator_;
    }
    const std::optional<platform::Image>& mCroppedImage() const { return mCroppedImage_; }
    bool mIsCropAppleid() const { return mIsCropAppleid_; }

    // R, the path's bounding box on whole pixels within the image, black outside the shape; none
    // when R is empty or no bitmap can be made.
    static std::optional<platform::Image> cropImageWithPath(const platform::Image& image, const platform::Path& path);

private:
    // The layout's crop view: the screen above the bottom bar.
    static inline const platform::Rect cropViewFrame { 0, 0, 320, 410 };

    static bool cropsAnything(const platform::Image& image, const platform::Path& path);
    std::optional<platform::Image> editedPicture();
    void showSelection(int shape);
    void setupRotateSlider();
    void chooseShape(int shape);
    void closeShapePanel();
    void animationDidStop(const std::string& animationID);
    // The indicator on, the controls off and touches ignored, then the step after a moment;
    // endWork puts them back.
    void beginWork(void (VKCropViewController::*step)());
    void endWork();
    void enableControl(bool enabled);
    void performCrop();
    void resetSelectionToPicture();
    void saveCroppedImage();
    // The held full-size crop with the photo's effects rendered into its pixels.
    std::optional<platform::Image> bakedCroppedImage();
    void showFailure();
    void pop();

    std::shared_ptr<VKPhoto> mPhoto_;
    std::shared_ptr<VKImageManager> mImageManager_;
    std::shared_ptr<CropView> mCropView_;
    std::shared_ptr<VKOverlay> mOverlay_;
    std::shared_ptr<platform::Button> mCancelButton_;
    std::shared_ptr<platform::Button> mCropButton_;
    std::shared_ptr<platform::Button> mShapeSelectorButton_;
    std::shared_ptr<platform::Button> mRotateButton_;
    std::shared_ptr<platform::View> mShapeSelectorView_;
    std::shared_ptr<platform::Button> mSquareShapeButton_;
    std::shared_ptr<platform::Button> mCircleShapeButton_;
    std::shared_ptr<platform::Slider> mRotateSlider_;
    std::optional<platform::Image> mCroppedImage_;
    std::shared_ptr<platform::ActivityIndicatorView> mCropActivityIndicator_;
    bool mIsCropAppleid_ = false;
    bool ignoringEvents_ = false;
    platform::DelayedCalls delayedCalls_;
};
