/*
 * Runs the crop screen: the photo is shown in a CropView with its effects rendered, under one
 * rectangle or ellipse selection held by a VKOverlay. The selection moves, resizes and turns
 * through the touches and the rotation slider that this controller forwards. A double tap crops
 * both the shown picture and the full-size mCroppedImage_ to the selection, keeping the two in
 * step, and repeated taps crop further. Crop, after an alert, renders the effects into the
 * full-size crop, makes it the photo's original, clears the effects and leaves. Each crop or save
 * runs a moment after the indicator appears, with the bar disabled and input ignored until
 * endWork.
 */
#include "Classes/ImageEdit/VKCropViewController.h"

#include "Classes/ImageEdit/CropView.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/ImageEdit/VKOverlay.h"
#include "Classes/ImageEdit/VKShapeAnnotation.h"
#include "Classes/Model/LineSliderImages.h"
#include "Classes/Model/VKBitmapHelpers.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKPhoto.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// These sizes are in crop-view points. A new selection is centred at the initial size, and
// resizing never goes below the minimum.
constexpr platform::Size initialSelection { 180, 120 };
constexpr platform::Size minimumSelection { 60, 60 };
constexpr double dimmingAlpha = 0.6;
constexpr double startDelay = 0.1;
// The help image fades out over three seconds. Its tag and the animation ID let the stop handler
// find and remove it.
constexpr double helpFadeSeconds = 3.0;
constexpr int helpTag = 100;
constexpr const char* helpAnimation = "cropHelpAnimation";

// The help is shown on the first opening in a process run only.
bool helpShown = false;

// Within this much of a whole number a bounding box's edge counts as on it: the selection that
// covers a cropped picture maps back onto its pixels with rounding errors, and flooring those
// would lose a row or a column at every repeated crop.
constexpr double wholePixelTolerance = 1e-6;

// Example: 10.9999999 floors to 11 rather than 10, while 10.5 still floors to 10.
double floorPixel(double value)
{
    return std::floor(value + wholePixelTolerance);
}

// The path's bounding box with its edges on whole pixels, and the path shifted with it.
struct PixelBox {
    platform::Rect box;
    platform::Path path;
};

// Origin and size are floored separately, and the path is shifted by the origin's dropped
// fraction. A path spanning 10.5 to 30.5 thus becomes 10 to 30, inside a box at 10 of width 20.
PixelBox pixelBox(const platform::Path& path)
{
    const platform::Rect bounds = path.boundingBox();
    const double x = floorPixel(bounds.origin.x);
    const double y = floorPixel(bounds.origin.y);
    return { { x, y, floorPixel(bounds.size.width), floorPixel(bounds.size.height) },
        path.transformedBy(platform::AffineTransform::translation(x - bounds.origin.x, y - bounds.origin.y)) };
}

platform::Rect imageRect(const platform::Image& image)
{
    return { { 0, 0 }, image.size() };
}

// The box is clipped to the picture, so a selection partly outside it crops only the pixels it
// covers. Rounding makes the area whole, and an empty area means the selection covers no pixel.
platform::Rect cropArea(const platform::Image& image, const PixelBox& box)
{
    const platform::Rect area = box.box.intersection(imageRect(image));
    return { std::round(area.origin.x), std::round(area.origin.y), std::round(area.size.width),
        std::round(area.size.height) };
}

// The button shows the name's plain image, its Glow image when pressed or in activeState, and its
// Grey image when disabled.
std::shared_ptr<platform::Button> imageButton(
    const platform::Rect& frame, const std::string& name, const std::string& label, platform::ControlState activeState)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, frame);
    button->setAccessibilityLabel(label);
    button->setImage(platform::BundleImages::named(name + ".png"), platform::ControlState::Normal);
    button->setImage(platform::BundleImages::named(name + "Glow.png"), platform::ControlState::Highlighted);
    button->setImage(platform::BundleImages::named(name + "Glow.png"), activeState);
    button->setImage(platform::BundleImages::named(name + "Grey.png"), platform::ControlState::Disabled);
    return button;
}

}

// The nib name and bundle are ignored. The result must stay owned by a shared_ptr, since loadView,
// the slider, the help fade and beginWork call shared_from_this.
std::shared_ptr<VKCropViewController> VKCropViewController::initWithNibNameBundleAndPhoto(
    std::string /*nibName*/, const platform::Bundle& /*bundle*/, std::shared_ptr<VKPhoto> photo)
{
    return std::make_shared<VKCropViewController>(std::move(photo));
}

VKCropViewController::VKCropViewController(std::shared_ptr<VKPhoto> photo)
    : mPhoto_(std::move(photo))
{
    // A null photo leaves no full-size image, and performCrop then does nothing.
    if (mPhoto_)
        mCroppedImage_ = mPhoto_->generateImage();
}

VKCropViewController::~VKCropViewController()
{
    // viewDidLoad hands the crop view a plain pointer to this controller. Clearing it stops a crop
    // view that outlives the controller from calling back into it.
    if (mCropView_)
        mCropView_->setMDelegate(nullptr);
    // A step scheduled by beginWork holds only a weak pointer and is dropped once this controller
    // is gone, so its endWork never runs. Input is turned back on here instead.
    if (ignoringEvents_)
        platform::Application::shared().endIgnoringInteractionEvents();
}

std::optional<platform::Image> VKCropViewController::cropImageWithPath(
    const platform::Image& image, const platform::Path& path)
{
    // Example: inside the picture, pixel bounds of {10.5, 20.2, 100.7, 50.9} give a 100 by 50
    // bitmap taken from (10, 20).
    const PixelBox box = pixelBox(path);
    const platform::Rect area = cropArea(image, box);
    if (area.isEmpty())
        return std::nullopt;
    auto context = platform::BitmapContext::createImageContext(area.size, true, 1.0);
    if (!context)
        return std::nullopt;
    // Pixels outside the selection, such as an ellipse's corners, stay opaque black.
    context->setFillColor({ 0, 0, 0, 1 });
    context->fillRect({ { 0, 0 }, area.size });
    // This puts the area's origin at the bitmap's (0,0), so the image is drawn at its own full
    // rect and the clip path needs no further shift.
    context->translateCTM(-area.origin.x, -area.origin.y);
    context->clipToPath(box.path);
    context->drawImageInRect(image, imageRect(image));
    return context->makeImage();
}

// This uses the same box and rounding as cropImageWithPath, without drawing.
bool VKCropViewController::cropsAnything(const platform::Image& image, const platform::Path& path)
{
    return !cropArea(image, pixelBox(path)).isEmpty();
}

void VKCropViewController::loadView()
{
    ViewController::loadView();
    const auto root = view();
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });

    mCropView_ = CropView::initWithFrame(cropViewFrame);
    mCropView_->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    mCropView_->setAccessibilityLabel("Crop area");
    root->addSubview(mCropView_);

    auto bar = platform::ImageView::create({ 0, cropViewFrame.maxY(), 320, 70 });
    bar->setImage(platform::BundleImages::named("BottomStrip.png"));
    bar->setUserInteractionEnabled(true);
    root->addSubview(bar);
    const auto self = std::static_pointer_cast<VKCropViewController>(shared_from_this());
    // Each bar button is 44 points square, set 13 points down the 70-point strip at the given x.
    const auto place = [&](const std::string& name, const std::string& label, double x,
                           void (VKCropViewController::*action)(platform::Control&)) {
        auto button = imageButton({ x, 13, 44, 44 }, name, label, platform::ControlState::Selected);
        button->addTarget(self, action, platform::ControlEvents::TouchUpInside);
        bar->addSubview(button);
        return button;
    };
    mCancelButton_ = place("CropCancel", "Cancel", 14, &VKCropViewController::cancel);
    mShapeSelectorButton_ = place("CropShape", "Shape", 98, &VKCropViewController::selectShape);
    mRotateButton_ = place("CropRotate", "Rotate", 178, &VKCropViewController::rotateImage);
    mCropButton_ = place("CropApply", "Crop", 262, &VKCropViewController::crop);

    // The shape panel sits just above the bar and stays hidden until the Shape button opens it.
    mShapeSelectorView_ = platform::ImageView::withImage(platform::BundleImages::named("CropShapePanel.png"));
    mShapeSelectorView_->setFrame({ 60, cropViewFrame.maxY() - 68, 120, 64 });
    mShapeSelectorView_->setUserInteractionEnabled(true);
    root->addSubview(mShapeSelectorView_);
    mSquareShapeButton_ = imageButton({ 10, 10, 44, 44 }, "CropSquare", "Rectangle", platform::ControlState::Selected);
    mSquareShapeButton_->addTarget(self, &VKCropViewController::drawCropSquare, platform::ControlEvents::TouchUpInside);
    mShapeSelectorView_->addSubview(mSquareShapeButton_);
    mCircleShapeButton_ = imageButton({ 66, 10, 44, 44 }, "CropCircle", "Ellipse", platform::ControlState::Selected);
    mCircleShapeButton_->addTarget(self, &VKCropViewController::drawCropCircle, platform::ControlEvents::TouchUpInside);
    mShapeSelectorView_->addSubview(mCircleShapeButton_);

    mCropActivityIndicator_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    mCropActivityIndicator_->setCenter({ cropViewFrame.midX(), cropViewFrame.midY() });
    root->addSubview(mCropActivityIndicator_);
}

void VKCropViewController::viewDidLoad()
{
    // If no image manager has been set by now, the full-size generated image is shown instead.
    mCropView_->setMImage(editedPicture());
    mCropView_->setMDelegate(this);
    mShapeSelectorView_->setHidden(true);
    ViewController::viewDidLoad();
    mSquareShapeButton_->setSelected(true);
    showSelection(VKShapeAnnotation::kShapeRectangle);
    setupRotateSlider();
    // Crop stays grey until endWork re-enables every bar button after the first double tap's work,
    // whether or not it cropped.
    mCropButton_->setEnabled(false);
}

std::optional<platform::Image> VKCropViewController::editedPicture()
{
    // With no manager, the generated full-size image is shown as it is.
    if (!mImageManager_)
        return mCroppedImage_;
    const auto& original = mImageManager_->getOriginalImage();
    // With no effects, the manager's original needs no rendering.
    if (!mPhoto_ || mPhoto_->effectCount() <= 0)
        return original;
    const _Effects effects = mPhoto_->effectSet();
    const int width = static_cast<int>(mImageManager_->getImageWidth());
    const int height = static_cast<int>(mImageManager_->getImageHeight());
    // The manager's backup buffer is set from the original's data and then receives the render.
    // The manager also keeps this effect set.
    mImageManager_->setBackupData(mImageManager_->getOriginalImageData());
    mImageManager_->setEffectSet(effects);
    // Rendered from the original buffer rather than the backup itself: the engine reads its
    // source in tiles, and a tile written back would be read again by its neighbours.
    if (!mImageManager_->renderToBufferWidthHeightDstBufferEffectSetRenderMode(
            mImageManager_->getOriginalImageData(), width, height, mImageManager_->getBackupData(), effects, 0)) {
        platform::log("Crop: the effects could not be rendered; showing the photo without them");
        return original;
    }
    // A failed conversion also falls back to the unrendered original.
    if (auto picture = imageFromRGBABuffer(mImageManager_->getBackupData(), width, height))
        return picture;
    return original;
}

void VKCropViewController::showSelection(int shape)
{
    // A new annotation is made each time, so switching shape discards the old selection's place,
    // size and angle.
    const platform::Rect bounds = mCropView_->bounds();
    // Example: bounds of {0, 0, 320, 400} put the 180 by 120 selection at (70, 140).
    auto annotation = std::make_shared<VKShapeAnnotation>(platform::Rect { bounds.midX() - initialSelection.width / 2,
        bounds.midY() - initialSelection.height / 2, initialSelection.width, initialSelection.height });
    annotation->setView(mCropView_);
    annotation->setShapeType(shape);
    annotation->setMinSize(minimumSelection);
    annotation->setAngle(0);
    // The overlay is made once; later calls only give it the new annotation.
    if (!mOverlay_)
        mOverlay_ = VKOverlay::initwithViewAnnotations(mCropView_, { annotation });
    else
        mOverlay_->setViewAnnotations(mCropView_, { annotation });
    mOverlay_->setBackGroundColor(platform::Color { 0, 0, 0, dimmingAlpha });
    mCropView_->setNeedsDisplay();
}

void VKCropViewController::setupRotateSlider()
{
    // A second call keeps the existing slider.
    if (mRotateSlider_)
        return;
    mRotateSlider_ = platform::Slider::create({ 40, 370, 240, 31 });
    mRotateSlider_->setAccessibilityLabel("Rotation");
    // The range is in degrees, and rotate converts it to radians. The slider is continuous, so the
    // selection turns while the thumb moves.
    mRotateSlider_->setMinimumValue(-90.0f);
    mRotateSlider_->setMaximumValue(90.0f);
    mRotateSlider_->setContinuous(true);
    mRotateSlider_->setValue(0.0f);
    mRotateSlider_->addTarget(std::static_pointer_cast<VKCropViewController>(shared_from_this()),
        &VKCropViewController::rotate, platform::ControlEvents::ValueChanged);
    mRotateSlider_->setBackgroundColor(platform::Color::clear());
    applyLineSliderImages(*mRotateSlider_);
    mCropView_->addSubview(mRotateSlider_);
    mRotateSlider_->setHidden(true);
}

void VKCropViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // helpShown lasts for the process, so later crop screens skip the help.
    if (helpShown)
        return;
    helpShown = true;
    auto help = platform::ImageView::withImage(platform::BundleImages::named("DoubleTapToCrop.png"));
    help->setTag(helpTag);
    help->setUserInteractionEnabled(false);
    help->setCenter({ mCropView_->frame().midX(), mCropView_->frame().midY() });
    help->setAlpha(1.0);
    view()->addSubview(help);
    // The stop handler keeps only a weak pointer, so a running fade does not keep a closed screen
    // alive.
    std::weak_ptr<ViewController> weak = shared_from_this();
    platform::Animation::beginAnimations(helpAnimation);
    platform::Animation::setAnimationDuration(helpFadeSeconds);
    platform::Animation::setAnimationCurve(platform::AnimationCurve::Linear);
    platform::Animation::setAnimationDidStop([weak](const std::string& animationID, bool) {
        if (auto strong = weak.lock())
            std::static_pointer_cast<VKCropViewController>(strong)->animationDidStop(animationID);
    });
    help->setAlpha(0.0);
    platform::Animation::commitAnimations();
}

void VKCropViewController::animationDidStop(const std::string& animationID)
{
    // Other animations are ignored, and nothing is removed when the view is not loaded.
    if (animationID != helpAnimation || !isViewLoaded())
        return;
    if (auto help = view()->viewWithTag(helpTag))
        help->removeFromSuperview();
}

void VKCropViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // This posts only after a double-tap crop that Cancel has not undone. A save keeps the flag,
    // so it posts as the screen pops.
    if (mIsCropAppleid_)
        platform::NotificationCenter::defaultCenter().post(kCropAppliedNotification, this);
}

void VKCropViewController::selectShape(platform::Control&)
{
    // The Shape button's tag records whether the panel is open: 0 is closed, 1 is open.
    if (mShapeSelectorButton_->tag() == 0) {
        mRotateSlider_->setHidden(true);
        mShapeSelectorView_->setHidden(false);
        mShapeSelectorButton_->setTag(1);
    } else {
        // On closing, the slider comes back only if Rotate is on.
        mRotateSlider_->setHidden(!mRotateButton_->isSelected());
        mShapeSelectorView_->setHidden(true);
        mShapeSelectorButton_->setTag(0);
    }
}

void VKCropViewController::rotateImage(platform::Control&)
{
    // Rotate's tag holds the same open flag, and its selected state mirrors it.
    const bool opening = mRotateButton_->tag() == 0;
    mRotateButton_->setSelected(opening);
    mRotateSlider_->setHidden(!opening);
    mRotateButton_->setTag(opening ? 1 : 0);
    // This runs after Rotate's state is set, so closing the panel leaves the slider matching the
    // new state.
    closeShapePanel();
}

void VKCropViewController::closeShapePanel()
{
    // selectShape toggles, so it is called only while the panel is open.
    if (!mShapeSelectorView_->isHidden())
        selectShape(*mShapeSelectorButton_);
}

void VKCropViewController::drawCropSquare(platform::Control&)
{
    chooseShape(VKShapeAnnotation::kShapeRectangle);
}

void VKCropViewController::drawCropCircle(platform::Control&)
{
    chooseShape(VKShapeAnnotation::kShapeEllipse);
}

void VKCropViewController::chooseShape(int shape)
{
    const bool square = shape == VKShapeAnnotation::kShapeRectangle;
    const auto& chosen = square ? mSquareShapeButton_ : mCircleShapeButton_;
    // Tapping the shape already chosen changes nothing and leaves the panel open.
    if (chosen->isSelected())
        return;
    (square ? mCircleShapeButton_ : mSquareShapeButton_)->setSelected(false);
    chosen->setSelected(true);
    // This closes the panel; the shape buttons sit on it, so it is open here.
    selectShape(*mShapeSelectorButton_);
    // The slider goes back to 0 because the new selection starts unrotated.
    mRotateSlider_->setValue(0.0f);
    mCropView_->setNeedsDisplay();
    showSelection(shape);
}

void VKCropViewController::rotate(platform::Control&)
{
    // Degrees become radians: a slider at 45 sends about 0.785.
    const auto radians = static_cast<float>(static_cast<double>(mRotateSlider_->value()) * std::numbers::pi / 180.0);
    platform::Value::Dictionary info;
    info.set(VKOverlay::kRotationAngle, platform::Value(static_cast<double>(radians)));
    mOverlay_->executeActionWithInfo(VKOverlay::kActionRotate, info);
    mCropView_->setNeedsDisplay();
}

void VKCropViewController::touchBeganAtPoint(platform::Point point)
{
    // These rely on mOverlay_ being made in viewDidLoad, where the crop view's delegate is also
    // set.
    mOverlay_->touchBeganAtPoint(point);
}

void VKCropViewController::touchMovedAtPoint(platform::Point point)
{
    mOverlay_->touchMovedAtPoint(point);
}

void VKCropViewController::touchEndAtPoint(platform::Point point)
{
    mOverlay_->touchEndAtPoint(point);
}

void VKCropViewController::touchCancelAtPoint(platform::Point point)
{
    mOverlay_->touchCancelAtPoint(point);
}

void VKCropViewController::drawRect(const platform::Rect& rect, platform::BitmapContext& context)
{
    // Nothing is drawn until the first selection exists.
    if (mOverlay_)
        mOverlay_->drawRectInContext(rect, context);
}

void VKCropViewController::doubleTap()
{
    beginWork(&VKCropViewController::performCrop);
}

void VKCropViewController::beginWork(void (VKCropViewController::*step)())
{
    // The indicator is raised above anything added after it, such as the help image.
    view()->bringSubviewToFront(mCropActivityIndicator_);
    mCropActivityIndicator_->setHidden(false);
    mCropActivityIndicator_->startAnimating();
    enableControl(false);
    // The flag pairs each start of ignoring input with one end, made in endWork or in the
    // destructor.
    if (!ignoringEvents_) {
        platform::Application::shared().beginIgnoringInteractionEvents();
        ignoringEvents_ = true;
    }
    // A moment later, so that the indicator is on screen while the step runs.
    const std::weak_ptr<ViewController> weak = shared_from_this();
    delayedCalls_.after(startDelay, [weak, step] {
        if (auto strong = weak.lock())
            (std::static_pointer_cast<VKCropViewController>(strong).get()->*step)();
    });
}

void VKCropViewController::endWork()
{
    mCropActivityIndicator_->stopAnimating();
    // Every bar button comes back on, Crop included, whatever the step's outcome.
    enableControl(true);
    if (ignoringEvents_) {
        platform::Application::shared().endIgnoringInteractionEvents();
        ignoringEvents_ = false;
    }
}

void VKCropViewController::enableControl(bool enabled)
{
    for (const auto& button : { mCancelButton_, mCropButton_, mShapeSelectorButton_, mRotateButton_ })
        button->setEnabled(enabled);
}

void VKCropViewController::performCrop()
{
    // Only the first selected annotation is used. Without one, or without a shown picture or
    // full-size image, the step ends with no change.
    const auto& selected = mOverlay_->selectedAnnotations();
    const auto& picture = mCropView_->mImage();
    if (selected.empty() || !picture || !mCroppedImage_) {
        endWork();
        return;
    }
    const auto& annotation = selected.front();
    const platform::Rect frame = annotation->frame();
    const platform::Size size = picture->size();
    // This is the picture's on-screen rect inside the crop view, which maps view points to picture
    // pixels.
    const platform::Rect shown = aspectFitRect(size.width, size.height, mCropView_->frame());
    // Example: if shown is {0, 80, 320, 240} for a 640 by 480 picture, the view point (160, 200)
    // becomes pixel (320, 240).
    const platform::Path pixelPath = annotation->trasformedPath().transformedBy(
        platform::AffineTransform::translation(-shown.origin.x, -shown.origin.y)
            .concat(
                platform::AffineTransform::scaling(size.width / shown.size.width, size.height / shown.size.height)));
    // A selection off the picture, or one covering no whole pixel, ends the step without change or
    // alert.
    if (!shown.intersects(frame) || !cropsAnything(*picture, pixelPath)) {
        endWork();
        return;
    }
    const platform::Size fullSize = mCroppedImage_->size();
    // Picture pixels are scaled to full-size pixels: a 2560-wide image behind a 640-wide picture
    // multiplies x by 4.
    const platform::Path fullPath = pixelPath.transformedBy(
        platform::AffineTransform::scaling(fullSize.width / size.width, fullSize.height / size.height));
    // Both crops are made before either picture is replaced, so a failure leaves both as they were.
    auto croppedPicture = cropImageWithPath(*picture, pixelPath);
    auto croppedFull = croppedPicture ? cropImageWithPath(*mCroppedImage_, fullPath) : std::nullopt;
    if (!croppedPicture || !croppedFull) {
        endWork();
        showFailure();
        return;
    }
    // Only now, with both crops made, do the flag and both pictures change.
    mIsCropAppleid_ = true;
    mCroppedImage_ = std::move(croppedFull);
    mCropView_->setMImage(std::move(croppedPicture));
    mCropView_->setNeedsDisplay();
    // The selection moves to cover the new picture, unrotated and centred.
    resetSelectionToPicture();
    endWork();
}

void VKCropViewController::resetSelectionToPicture()
{
    const auto& selected = mOverlay_->selectedAnnotations();
    if (selected.empty() || !mCropView_->mImage())
        return;
    const platform::Rect frame = mCropView_->frame();
    const platform::Size pictureSize = mCropView_->mImage()->size();
    // The size is kept at least at the minimum selection size, the same limit that resizing keeps.
    platform::Size size = aspectFitSize(pictureSize.width, pictureSize.height, frame.size.width, frame.size.height);
    size.width = std::max(size.width, minimumSelection.width);
    size.height = std::max(size.height, minimumSelection.height);
    const auto& annotation = selected.front();
    annotation->setSize(size);
    annotation->setAngle(0);
    mRotateSlider_->setValue(0.0f);
    annotation->setLocation({ frame.midX(), frame.midY() });
    mCropView_->setNeedsDisplay();
}

void VKCropViewController::crop(platform::Control&)
{
    // Without a double-tap crop there is nothing to save, so the screen just closes.
    if (!mIsCropAppleid_) {
        pop();
        return;
    }
    const auto self = std::static_pointer_cast<VKCropViewController>(shared_from_this());
    platform::AlertView::create("", platform::localizedString("CROP_ALERT_BODY"), self,
        platform::localizedString("Cancel"), { platform::localizedString("OK") })
        ->show();
}

void VKCropViewController::alertViewClickedButtonAtIndex(platform::AlertView&, int buttonIndex)
{
    // Cancel is index 0 and OK, the first other button, is 1; only OK saves.
    if (buttonIndex == 1)
        beginWork(&VKCropViewController::saveCroppedImage);
}

void VKCropViewController::saveCroppedImage()
{
    auto result = bakedCroppedImage();
    // On failure the photo is left as it was, and the screen stays with its cropped picture.
    if (!result) {
        endWork();
        showFailure();
        return;
    }
    mCroppedImage_ = std::move(result);
    // The photo's original becomes the crop. The manager is set up from the shown picture, which
    // was drawn with the effects when there were any.
    mPhoto_->setMOriginialImage(mCroppedImage_);
    if (mImageManager_ && mCropView_->mImage())
        mImageManager_->setupImageManagerForImage(*mCropView_->mImage());
    // The effects now live in the saved pixels, so the photo drops them.
    mPhoto_->removeAllEffects();
    // The effects are in the pixels now; drawn again from the manager they would show twice.
    if (mImageManager_)
        mImageManager_->setEffectSet(mPhoto_->effectSet());
    endWork();
    pop();
}

std::optional<platform::Image> VKCropViewController::bakedCroppedImage()
{
    if (!mCroppedImage_ || !mPhoto_)
        return std::nullopt;
    // With no effects, the full-size crop is saved as it is.
    if (mPhoto_->effectCount() <= 0)
        return mCroppedImage_;
    // The crop is drawn into an ARGB bitmap to give the effect engine a raw source buffer.
    auto bitmap = createARGBBitmapContext(*mCroppedImage_);
    if (!bitmap)
        return std::nullopt;
    const int width = bitmap->context->width();
    const int height = bitmap->context->height();
    bitmap->context->drawImage({ 0, 0, static_cast<double>(width), static_cast<double>(height) }, *mCroppedImage_);
    // The buffer takes four bytes a pixel, so a 1000 by 800 crop needs 3,200,000 bytes.
    std::vector<std::uint8_t> rendered(static_cast<std::size_t>(width) * height * 4);
    // Without an image manager nothing renders, and the save fails.
    if (!mImageManager_
        || !mImageManager_->renderToBufferWidthHeightDstBufferEffectSetRenderMode(
            bitmap->data.get(), width, height, rendered.data(), mPhoto_->effectSet(), 1))
        return std::nullopt;
    return imageFromRGBABuffer(rendered.data(), width, height);
}

void VKCropViewController::showFailure()
{
    // The alert has no delegate, so it only informs.
    platform::AlertView::create(
        "", platform::localizedString("CROP_FAILED_ALERT_BODY"), {}, platform::localizedString("OK"))
        ->show();
}

void VKCropViewController::cancel(platform::Control&)
{
    closeShapePanel();
    // Clearing the flag makes viewWillDisappear post nothing. Double-tap crops are dropped, since
    // only saveCroppedImage writes to the photo.
    mIsCropAppleid_ = false;
    pop();
}

void VKCropViewController::pop()
{
    // Without a navigation controller the screen stays open.
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}
