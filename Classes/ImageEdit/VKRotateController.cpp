/*
 * Runs the rotate screen. Each button composes a quarter turn or a mirror into mAffineTransform_
 * and animates the preview with it. Three flags record whether anything changed, whether an odd
 * number of turns has exchanged the sides, and whether an odd number of mirrors is in effect;
 * rotateBy and flipBy read the last two. Done, once confirmed, blocks input and then applies the
 * matrix to the screen picture and to the full-size photo.
 */
#include "Classes/ImageEdit/VKRotateController.h"

#include "Classes/ImageEdit/EditedPictures.h"
#include "Classes/ImageEdit/ToolStrip.h"
#include "Classes/ImageEdit/VKEditPreview.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/VKPhoto.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Seconds between starting the spinner and the render, which then runs on the main thread and
// holds it until done.
constexpr double BusyDelay = 0.1;
constexpr double StepDuration = 0.1;
// The preview's frame when the screen loads and after Revert.
const platform::Rect PreviewFrame { 0, 0, 320, 427 };
constexpr int OKButton = 1;
constexpr double QuarterTurn = std::numbers::pi / 2;

// Quarter turns and mirrors only ever give 0 and 1 in the matrix; the sine and cosine of pi/2 do
// not, and the stray 1e-16 would make every later drawing interpolate between pixels.
platform::AffineTransform snapped(platform::AffineTransform transform)
{
    // Only the four linear entries are rounded; the translation is left as it is. For example,
    // cos(pi/2) rounds to exactly 0.
    for (double* entry : { &transform.a, &transform.b, &transform.c, &transform.d })
        *entry = std::round(*entry);
    return transform;
}

bool isUnitEntry(double entry)
{
    return entry == 0.0 || entry == 1.0 || entry == -1.0;
}

// An opaque full-size photo under a quarter turn or mirror: every pixel lands on a pixel, so it
// is copied straight to its place, a square block at a time so that the source's rows and the
// target's columns both stay in the cache. Drawing the same through a general transform costs
// two whole-picture conversions and a slow sampling path on a 48 MB picture. Nothing when the
// picture or the transform is of another kind.
std::optional<platform::Image> turnedPixels(
    const platform::Image& image, const platform::AffineTransform& transform, platform::Size canvas)
{
    const platform::PixelBuffer& source = image.pixels();
    const int width = source.width();
    const int height = source.height();
    // A zero in a marks the sides as exchanged, so the canvas check compares width with the
    // source's height.
    const bool swapsSides = transform.a == 0.0;
    // Falls back on an image that is not upright, is scaled or has alpha, on any entry other than
    // 0 or ±1, on a determinant other than ±1, or on a canvas of another size.
    if (image.orientation() != platform::ImageOrientation::Up || image.scale() != 1.0 || source.hasAlpha()
        || !isUnitEntry(transform.a) || !isUnitEntry(transform.b) || !isUnitEntry(transform.c)
        || !isUnitEntry(transform.d) || std::abs(transform.a * transform.d - transform.b * transform.c) != 1.0
        || canvas.width != (swapsSides ? height : width) || canvas.height != (swapsSides ? width : height))
        return std::nullopt;
    auto target = platform::PixelBuffer::allocate(
        static_cast<int>(canvas.width), static_cast<int>(canvas.height), platform::PixelFormat::RGBX);
    if (!target)
        return std::nullopt;
    // The centre of source pixel (x, y), moved about the picture's centre onto the canvas's,
    // is the centre of target pixel (a x + c y + x0, b x + d y + y0).
    const auto a = static_cast<std::ptrdiff_t>(transform.a);
    const auto b = static_cast<std::ptrdiff_t>(transform.b);
    const auto c = static_cast<std::ptrdiff_t>(transform.c);
    const auto d = static_cast<std::ptrdiff_t>(transform.d);
    // Example: a 4×2 picture with a = 0, b = 1, c = -1, d = 0 goes onto a 2×4 canvas. Here x0 =
    // 0.5 + 0.5 = 1 and y0 = -1.5 + 1.5 = 0, so source (0, 0) lands on (1, 0) and source (3, 1) on
    // (0, 3).
    const auto x0 = std::lround(
        transform.a * (0.5 - width / 2.0) + transform.c * (0.5 - height / 2.0) + canvas.width / 2.0 - 0.5);
    const auto y0 = std::lround(
        transform.b * (0.5 - width / 2.0) + transform.d * (0.5 - height / 2.0) + canvas.height / 2.0 - 0.5);
    const auto stride = static_cast<std::ptrdiff_t>(target->bytesPerRow() / 4);
    // Bytes moved in the target per step right in the source: a columns and b rows, so one row
    // down in the example.
    const std::ptrdiff_t stepX = (b * stride + a) * 4;
    // Target address of source pixel (0, 0); every other pixel is reached by offsets from it.
    std::uint8_t* const origin = target->row(0) + (y0 * stride + x0) * 4;
    constexpr int Block = 64;
    // The alpha byte of a pixel read whole, on either byte order.
    constexpr std::uint32_t opaque = std::endian::native == std::endian::little ? 0xFF000000u : 0xFFu;
    for (int top = 0; top < height; top += Block) {
        for (int left = 0; left < width; left += Block) {
            const int right = std::min(left + Block, width);
            for (int y = top; y < std::min(top + Block, height); ++y) {
                const std::uint8_t* from = source.row(y) + left * 4;
                // Where row y's pixel at column left lands: each source row moves c columns and d
                // rows in the target.
                std::uint8_t* to = origin + ((d * stride + c) * y) * 4 + stepX * left;
                for (int x = left; x < right; ++x, from += 4, to += stepX) {
                    std::uint32_t pixel;
                    std::memcpy(&pixel, from, 4);
                    // Every pixel is written with its fourth byte set opaque, whatever the source
                    // held there.
                    pixel |= opaque;
                    std::memcpy(to, &pixel, 4);
                }
            }
        }
    }
    return platform::Image(std::move(target));
}

}

std::shared_ptr<VKRotateController> VKRotateController::initWithNibNameBundleAndPhoto(
    std::string /*nibName*/, const platform::Bundle& /*bundle*/, std::shared_ptr<VKPhoto> photo)
{
    return std::make_shared<VKRotateController>(std::move(photo));
}

VKRotateController::VKRotateController(std::shared_ptr<VKPhoto> photo)
    : mPhoto_(std::move(photo))
{
}

VKRotateController::~VKRotateController() = default;

std::shared_ptr<VKRotateController> VKRotateController::self()
{
    return std::static_pointer_cast<VKRotateController>(shared_from_this());
}

std::optional<platform::Image> VKRotateController::getImageToApplyFlash()
{
    // Without both the photo and the image manager there is no starting picture, and a later apply
    // reports failure.
    if (!mPhoto_ || !mImageManager_)
        return std::nullopt;
    return renderedScreenPicture(*mPhoto_, *mImageManager_);
}

std::optional<platform::Image> VKRotateController::applyRotationToImageWithTransformation(
    const platform::Image& image, const platform::AffineTransform& transform)
{
    const platform::Size size = image.size();
    const platform::Rect bounds { 0, 0, size.width, size.height };
    // The canvas takes the size of the transformed bounds, so a quarter turn of a 4000×3000
    // picture gives 3000×4000.
    const platform::Rect canvas = transform.apply(bounds);
    // On any mismatch the direct copy returns nothing and the drawing path below runs.
    if (auto turned = turnedPixels(image, transform, canvas.size))
        return turned;
    // Opaque when the source has no alpha; scale 1 keeps the canvas size in pixels.
    auto context = platform::BitmapContext::createImageContext(canvas.size, !image.pixels().hasAlpha(), 1.0);
    if (!context)
        return std::nullopt;
    // Quarter turns and mirrors put every pixel onto a pixel: the nearest one is exact, and far
    // cheaper on a full-size photo than interpolating between four.
    context->setInterpolationQuality(platform::InterpolationQuality::None);
    // Read from the last call back: the picture's centre goes to the origin, is turned and
    // mirrored there, then moves to the canvas centre, so the result fills the canvas.
    context->translateCTM(canvas.size.width / 2, canvas.size.height / 2);
    context->concatCTM(transform);
    context->translateCTM(-size.width / 2, -size.height / 2);
    context->drawImageInRect(image, bounds);
    return context->makeImage();
}

void VKRotateController::showTransform(const std::string& animationID, bool exchangeSides)
{
    platform::Animation::beginAnimations(animationID);
    platform::Animation::setAnimationDuration(StepDuration);
    std::weak_ptr<VKRotateController> weak = self();
    platform::Animation::setAnimationDidStop([weak](const std::string& id, bool finished) {
        if (auto strong = weak.lock())
            strong->animationDidStopFinished(id, finished);
    });
    mImageDisplayView_->setTransform(mAffineTransform_);
    if (exchangeSides) {
        // The frame at the origin with its sides exchanged: bounds are given before the turn.
        const platform::Rect frame = mImageDisplayView_->frame();
        const platform::Size turned { frame.size.height, frame.size.width };
        // While an odd number of turns is in effect, the bounds keep the frame's sides as they
        // stand; otherwise they take them exchanged. The centre puts the exchanged rectangle's
        // corner at the origin.
        const platform::Size bounds = mIsRotationApplied_ ? platform::Size { turned.height, turned.width } : turned;
        mImageDisplayView_->setBounds({ 0, 0, bounds.width, bounds.height });
        mImageDisplayView_->setCenter({ turned.width / 2, turned.height / 2 });
    }
    platform::Animation::commitAnimations();
    mRevertButton_->setEnabled(true);
}

void VKRotateController::rotateBy(double radians, const std::string& animationID)
{
    mIsTransformationApplied_ = true;
    // Under an odd number of mirrors the angle's sign is reversed before it is composed, and the
    // result is snapped to exact entries.
    mAffineTransform_ = snapped(mAffineTransform_.rotatedBy(mIsFlipApplied_ ? -radians : radians));
    // Flips on every quarter turn, so it is true exactly while the sides are exchanged.
    mIsRotationApplied_ = !mIsRotationApplied_;
    showTransform(animationID, true);
}

void VKRotateController::flipBy(double sx, double sy, const std::string& animationID)
{
    mIsTransformationApplied_ = true;
    // While the sides are exchanged the factors are passed in swapped order, so flipHorizontal's
    // (-1, 1) becomes scaledBy(1, -1).
    mAffineTransform_ = mIsRotationApplied_ ? mAffineTransform_.scaledBy(sy, sx) : mAffineTransform_.scaledBy(sx, sy);
    mIsFlipApplied_ = !mIsFlipApplied_;
    showTransform(animationID, false);
}

void VKRotateController::rotateClockWise(platform::Control* /*sender*/)
{
    rotateBy(QuarterTurn, "rotateClockWise");
}

void VKRotateController::rotateAntiClockWise(platform::Control* /*sender*/)
{
    rotateBy(-QuarterTurn, "rotateAntiClockWise");
}

void VKRotateController::flipHorizontal(platform::Control* /*sender*/)
{
    flipBy(-1, 1, "flipHorizontal");
}

void VKRotateController::flipVertical(platform::Control* /*sender*/)
{
    flipBy(1, -1, "flipVertical");
}

void VKRotateController::animationDidStopFinished(const std::string& /*animationID*/, bool /*finished*/)
{
    // The redraw is queued for a later call rather than run inside the animation's stop callback.
    delayed_.after(0, [this] { refresh(); });
}

void VKRotateController::refresh()
{
    mImageDisplayView_->setNeedsDisplay();
}

void VKRotateController::revertChanges(platform::Control* /*sender*/)
{
    // Cancels this tool's matrix out of the view's current transform, using identity if it cannot
    // be inverted. It then restores the frame, picture, matrix and flags.
    const auto inverse = mAffineTransform_.inverted().value_or(platform::AffineTransform());
    mImageDisplayView_->setTransform(inverse.concat(mImageDisplayView_->transform()));
    mImageDisplayView_->setFrame(PreviewFrame);
    mImageDisplayView_->setImage(mOriginalImage_);
    mAffineTransform_ = platform::AffineTransform();
    mIsTransformationApplied_ = false;
    mIsRotationApplied_ = false;
    mIsFlipApplied_ = false;
    mRevertButton_->setEnabled(false);
    refresh();
}

void VKRotateController::done(platform::Control* /*sender*/)
{
    // With nothing changed Done just leaves; otherwise the alert asks first, and this controller,
    // as its delegate, applies on OK.
    if (!mIsTransformationApplied_) {
        if (auto navigation = navigationController())
            navigation->popViewController(true);
        return;
    }
    platform::AlertView::create("", platform::localizedString("ROTATION_ALERT_BODY"), self(),
        platform::localizedString("Cancel"), { platform::localizedString("OK") })
        ->show();
}

void VKRotateController::alertViewClickedButtonAtIndex(platform::AlertView& /*alert*/, int buttonIndex)
{
    if (buttonIndex != OKButton)
        return;
    // Spinner shown, buttons off and the whole app ignoring input; applyRotationAndFlip undoes all
    // three before it returns, on success or on failure.
    view()->bringSubviewToFront(mActivityIndicator_);
    mActivityIndicator_->setHidden(false);
    mActivityIndicator_->startAnimating();
    enableControl(false);
    platform::Application::shared().beginIgnoringInteractionEvents();
    delayed_.after(BusyDelay, [this] { applyRotationAndFlip(); });
}

void VKRotateController::applyRotationAndFlip()
{
    // Each step runs only if the one before gave a picture: turn the screen picture, generate the
    // full-size one, turn it, render the effects in. Any failure leaves full empty and nothing is
    // stored.
    std::optional<platform::Image> preview;
    std::optional<platform::Image> full;
    if (mOriginalImage_)
        preview = applyRotationToImageWithTransformation(*mOriginalImage_, mAffineTransform_);
    if (preview)
        full = mPhoto_->generateImage();
    if (full)
        full = applyRotationToImageWithTransformation(*full, mAffineTransform_);
    if (full)
        full = fullPictureWithEffects(*full, *mPhoto_, *mImageManager_);

    mActivityIndicator_->stopAnimating();
    enableControl(true);
    platform::Application::shared().endIgnoringInteractionEvents();
    if (!full) {
        showFailure();
        return;
    }
    // preview is set whenever full is, since the full-size picture is only made after it. The
    // effects now live in the stored pixels, so the photo's effect list is cleared.
    mPhoto_->setMOriginialImage(std::move(full));
    mImageManager_->setupImageManagerForImage(*preview);
    mPhoto_->removeAllEffects();
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

// Nothing was changed: the preview goes back to the starting picture, so that leaving posts
// nothing, and the user hears why.
void VKRotateController::showFailure()
{
    revertChanges(nullptr);
    platform::AlertView::create(
        "", platform::localizedString("ROTATION_FAILED_ALERT_BODY"), {}, platform::localizedString("OK"))
        ->show();
}

void VKRotateController::enableControl(bool enable)
{
    for (const auto& button : { mVerticalFlipButton_, mHorizontalFlipButton_, mClockwiseRotationButton_,
             mAntiClockwiseRotationButton_, mRevertButton_, mDoneButton_ })
        button->setEnabled(enable);
}

void VKRotateController::loadView()
{
    auto root = platform::View::create({ 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    mImageDisplayView_ = VKEditPreview::initWithFrame(PreviewFrame);
    mImageDisplayView_->setAccessibilityLabel("Rotate preview");
    root->addSubview(mImageDisplayView_);

    auto me = self();
    ToolStrip strip(*root, 6);
    mRevertButton_ = strip.addButton(0, "Revert", "FlashRotateRevert", me, &VKRotateController::revertChanges);
    mAntiClockwiseRotationButton_ = strip.addButton(
        1, "Turn left", "RotateLeft", me, &VKRotateController::rotateAntiClockWise);
    mClockwiseRotationButton_ = strip.addButton(
        2, "Turn right", "RotateRight", me, &VKRotateController::rotateClockWise);
    mHorizontalFlipButton_ = strip.addButton(
        3, "Mirror left-right", "FlipHorizontal", me, &VKRotateController::flipHorizontal);
    mVerticalFlipButton_ = strip.addButton(
        4, "Mirror top-bottom", "FlipVertical", me, &VKRotateController::flipVertical);
    mDoneButton_ = strip.addButton(5, "Done", "FlashRotateDone", me, &VKRotateController::done);

    mActivityIndicator_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    mActivityIndicator_->setCenter(mImageDisplayView_->center());
    root->addSubview(mActivityIndicator_);

    setView(root);
}

void VKRotateController::viewDidLoad()
{
    mImageDisplayView_->setBackgroundColor(std::nullopt);
    // Needs the photo and the image manager already set, or the preview shows nothing.
    mOriginalImage_ = getImageToApplyFlash();
    mBaseTransform_ = mImageDisplayView_->transform();
    mImageDisplayView_->setImage(mOriginalImage_);
    // Redraw makes the preview draw again when showTransform changes its bounds.
    mImageDisplayView_->setContentMode(platform::ContentMode::Redraw);
    enableControl(true);
    mRevertButton_->setEnabled(false);
    mAffineTransform_ = platform::AffineTransform();
    mIsTransformationApplied_ = false;
    mIsRotationApplied_ = false;
    mIsFlipApplied_ = false;
}

void VKRotateController::viewDidDisappear(bool /*animated*/)
{
    // Posted only while the flag stands; Revert and a failed apply both clear it.
    if (mIsTransformationApplied_)
        platform::NotificationCenter::defaultCenter().post(RotationAppliedNotification, this);
}
