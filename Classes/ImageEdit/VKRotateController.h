#pragma once

#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class VKEditPreview;
class VKImageManager;
class VKPhoto;

namespace platform {
class ActivityIndicatorView;
class Bundle;
class Button;
class Control;
}

// The rotate tool: turns the photo by quarter turns either way and mirrors it left-right or
// top-bottom. The change is composed on an animated preview; Done and confirmation apply it to
// the screen-sized picture and to the full-size photo (after the photo's effects are rendered
// into its pixels). Pushed by the editor, which then hands it its image manager; posts
// RotationAppliedNotification when it goes after applying. Main thread only.
class VKRotateController : public platform::ViewController, public platform::AlertViewDelegate {
public:
    static constexpr std::string_view RotationAppliedNotification = "RotationAppliedNotification";

    // The nib name is kept for the record; the layout is built in code.
    static std::shared_ptr<VKRotateController> initWithNibNameBundleAndPhoto(
        std::string nibName, const platform::Bundle& bundle, std::shared_ptr<VKPhoto> photo);
    explicit VKRotateController(std::shared_ptr<VKPhoto> photo);
    ~VKRotateController() override;

    const std::shared_ptr<VKImageManager>& mImageManager() const { return mImageManager_; }
    void setMImageManager(std::shared_ptr<VKImageManager> manager) { mImageManager_ = std::move(manager); }

    // Actions.
    void rotateClockWise(platform::Control* sender);
    void rotateAntiClockWise(platform::Control* sender);
    void flipHorizontal(platform::Control* sender);
    void flipVertical(platform::Control* sender);
    void revertChanges(platform::Control* sender);
    void done(platform::Control* sender);

    // The picture the tool starts from: the editor's picture with the photo's effects rendered.
    std::optional<platform::Image> getImageToApplyFlash();
    // The image turned and mirrored on a canvas of its transformed bounds; nothing when no
    // image context can be made.
    static std::optional<platform::Image> applyRotationToImageWithTransformation(
        const platform::Image& image, const platform::AffineTransform& transform);
    void applyRotationAndFlip();
    void enableControl(bool enable);
    void refresh();
    void animationDidStopFinished(const std::string& animationID, bool finished);

    // The life of the screen.
    void loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // AlertViewDelegate
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    // The views and state, for the editor and for tests.
    const std::shared_ptr<VKEditPreview>& mImageDisplayView() const { return mImageDisplayView_; }
    const std::shared_ptr<platform::Button>& mRevertButton() const { return mRevertButton_; }
    const std::shared_ptr<platform::Button>& mDoneButton() const { return mDoneButton_; }
    const std::shared_ptr<platform::Button>& mVerticalFlipButton() const { return mVerticalFlipButton_; }
    const std::shared_ptr<platform::Button>& mHorizontalFlipButton() const { return mHorizontalFlipButton_; }
    const std::shared_ptr<platform::Button>& mClockwiseRotationButton() const { return mClockwiseRotationButton_; }
    const std::shared_ptr<platform::Button>& mAntiClockwiseRotationButton() const
    {
        return mAntiClockwiseRotationButton_;
    }
    const std::shared_ptr<platform::ActivityIndicatorView>& mActivityIndicator() const { return mActivityIndicator_; }
    const platform::AffineTransform& mAffineTransform() const { return mAffineTransform_; }
    const std::optional<platform::Image>& mOriginalImage() const { return mOriginalImage_; }
    bool mIsTransformationApplied() const { return mIsTransformationApplied_; }
    bool mIsRotationApplied() const { return mIsRotationApplied_; }
    bool mIsFlipApplied() const { return mIsFlipApplied_; }

private:
    void rotateBy(double radians, const std::string& animationID);
    void flipBy(double sx, double sy, const std::string& animationID);
    void showTransform(const std::string& animationID, bool exchangeSides);
    void showFailure();
    std::shared_ptr<VKRotateController> self();

    std::shared_ptr<VKEditPreview> mImageDisplayView_;
    std::shared_ptr<platform::Button> mRevertButton_;
    std::shared_ptr<platform::Button> mDoneButton_;
    std::shared_ptr<platform::Button> mVerticalFlipButton_;
    std::shared_ptr<platform::Button> mHorizontalFlipButton_;
    std::shared_ptr<platform::Button> mClockwiseRotationButton_;
    std::shared_ptr<platform::Button> mAntiClockwiseRotationButton_;
    std::shared_ptr<platform::ActivityIndicatorView> mActivityIndicator_;
    std::shared_ptr<VKPhoto> mPhoto_;
    std::shared_ptr<VKImageManager> mImageManager_;
    platform::AffineTransform mAffineTransform_;
    platform::AffineTransform mBaseTransform_;
    std::optional<platform::Image> mOriginalImage_;
    bool mIsTransformationApplied_ = false;
    bool mIsRotationApplied_ = false;
    bool mIsFlipApplied_ = false;
    platform::DelayedCalls delayed_;
};
