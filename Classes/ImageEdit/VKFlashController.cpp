/*
 * Implements the fill-flash tool. The Low, Medium and High buttons each flash a fresh screen-sized
 * rendering of the photo and show it in the preview. Done asks for confirmation when a preview is
 * shown, then flashes the full-size picture, stores it as the photo's original, clears its effects
 * and leaves. flashPixels is the pixel core: it tags each pixel's largest and smallest channel and
 * counts dark pixels. It then either equalises every channel's histogram or lifts each pixel's
 * brightest channel while keeping its hue. Heavy work starts BusyDelay after the loader is shown
 * and the controls are disabled, and it re-enables them when done.
 */
#include "Classes/ImageEdit/VKFlashController.h"

#include "Classes/ImageEdit/EditedPictures.h"
#include "Classes/ImageEdit/ToolStrip.h"
#include "Classes/ImageEdit/VKEditPreview.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKBitmapHelpers.h"
#include "Classes/Model/VKPhoto.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"

#include <array>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// The work starts 0.1 s after the loader is shown and the controls are disabled.
constexpr double BusyDelay = 0.1;
const platform::Rect PreviewFrame { 0, 0, 320, 427 };
constexpr double IndicatorSide = 60;
constexpr double LoaderDuration = 0.8;
constexpr int LoaderFrames = 8;
// The confirmation alert in done lists Cancel first and then OK, so OK comes back as index 1.
constexpr int OKButton = 1;

// The new value of the largest channel at a strength; the lift is largest for the middle tones
// and vanishes at 0 and 255.
int liftedValue(int value, int flashState)
{
    // Take value 128: t = 128·128·223 = 3,653,632. t >> 17 = 27, so Low gives 155. Medium adds 13
    // + 27 and gives 168. t >> 16 = 55, so High gives 183.
    const int t = value * (256 - value) * (255 - value / 4);
    switch (flashState) {
    case VKFlashController::FlashLow:
        return value + (t >> 17);
    case VKFlashController::FlashMedium:
        return value + (t >> 18) + (t >> 17);
    case VKFlashController::FlashHigh:
        return value + (t >> 16);
    default:
        return value;
    }
}

void liftPixel(std::uint8_t* pixel, std::uint8_t maxMin, int flashState)
{
    const int red = pixel[0];
    const int green = pixel[1];
    const int blue = pixel[2];
    const std::array<int, 3> channels { red, green, blue };
    // The flags are read in the same priority order that classifyPixel sets them, so ties resolve
    // the same way.
    const int largest = (maxMin & VKFlashController::MaxRed) ? 0 : (maxMin & VKFlashController::MaxGreen) ? 1 : 2;
    const int smallest = (maxMin & VKFlashController::MinGreen) ? 1 : (maxMin & VKFlashController::MinRed) ? 0 : 2;
    const int value = channels[largest];
    const int minimum = channels[smallest];
    const int delta = value - minimum;
    const int lifted = liftedValue(value, flashState);
    // A grey or black pixel has no hue. It becomes grey at the lifted level, and the divisions by
    // delta and value below are never reached.
    if (delta == 0 || value == 0) {
        pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(lifted);
        return;
    }
    // Hue uses a 0–1535 scale with 256 steps per sixth of the colour wheel, and negative results
    // wrap around by adding 1536. Take (200, 100, 50): red is largest, delta is 150, so hue =
    // 50·256/150 = 85.
    int hue = largest == 0 ? (green - blue) * 256 / delta
        : largest == 1     ? 512 + (blue - red) * 256 / delta
                           : 1024 + (red - green) * 256 / delta;
    if (hue < 0)
        hue += 1536;
    // Chroma grows with the lift, so delta/value stays the same. In the example, Low lifts 200 to
    // 217, so chroma = 150·217/200 = 162 and low = 55.
    const int chroma = delta * lifted / value;
    const int low = lifted - chroma;
    // step = 85·162 >> 8 = 53, so rise is 108. Sector 0 then yields (217, 108, 55).
    const int step = (hue & 255) * chroma >> 8;
    const int rise = low + step;
    const int fall = lifted - step;
    std::array<int, 3> result;
    // hue >> 8 picks one of the six sectors, and the default covers sector 5.
    switch (hue >> 8) {
    case 0:
        result = { lifted, rise, low };
        break;
    case 1:
        result = { fall, lifted, low };
        break;
    case 2:
        result = { low, lifted, rise };
        break;
    case 3:
        result = { low, fall, lifted };
        break;
    case 4:
        result = { rise, low, lifted };
        break;
    default:
        result = { lifted, low, fall };
        break;
    }
    // Only bytes 0–2 are written, so alpha in byte 3 is unchanged.
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<std::uint8_t>(result[c]);
}

}

std::shared_ptr<VKFlashController> VKFlashController::initWithNibNameBundleAndPhoto(
    std::string /*nibName*/, const platform::Bundle& /*bundle*/, std::shared_ptr<VKPhoto> photo)
{
    return std::make_shared<VKFlashController>(std::move(photo));
}

VKFlashController::VKFlashController(std::shared_ptr<VKPhoto> photo)
    : mPhoto_(std::move(photo))
{
}

VKFlashController::~VKFlashController() = default;

std::shared_ptr<VKFlashController> VKFlashController::self()
{
    return std::static_pointer_cast<VKFlashController>(shared_from_this());
}

// Exactly one Max flag and one Min flag are always set. On ties, red wins the maximum and green
// wins the minimum, so grey (90, 90, 90) gives MaxRed|MinGreen.
std::uint8_t VKFlashController::classifyPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::uint8_t maxMin = 0;
    if (red >= green && red >= blue)
        maxMin |= MaxRed;
    else if (green >= blue)
        maxMin |= MaxGreen;
    else
        maxMin |= MaxBlue;
    if (green <= red && green <= blue)
        maxMin |= MinGreen;
    else if (red <= blue)
        maxMin |= MinRed;
    else
        maxMin |= MinBlue;
    return maxMin;
}

void VKFlashController::applyLuminanceForDataWidthHeightMaxMinFlashState(
    std::uint8_t* data, int width, int height, const std::uint8_t* maxMin, int flashState)
{
    // Each pixel is 4 bytes, and maxMin must hold one entry per pixel.
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i)
        liftPixel(data + i * 4, maxMin[i], flashState);
}

void VKFlashController::applyHistogramFordataWidthHeight(std::uint8_t* data, int width, int height)
{
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // A 12-megapixel picture's counts times 255 pass 32 bits.
    std::array<std::array<std::uint64_t, 256>, 3> cumulative {};
    // Counts are kept per colour channel, and alpha is not counted.
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            ++cumulative[c][data[i * 4 + c]];
    std::array<std::array<std::uint8_t, 256>, 3> mapping {};
    for (int c = 0; c < 3; ++c) {
        // The running sum turns the counts into cumulative counts. The mapping then spreads them
        // over 0–255: if half the pixels have red at or below 40, red 40 maps to 127. A zero
        // total, which happens only for an empty image, leaves the values unchanged.
        for (int value = 1; value < 256; ++value)
            cumulative[c][value] += cumulative[c][value - 1];
        const std::uint64_t total = cumulative[c][255];
        for (int value = 0; value < 256; ++value)
            mapping[c][value] = static_cast<std::uint8_t>(total ? cumulative[c][value] * 255 / total : value);
    }
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            data[i * 4 + c] = mapping[c][data[i * 4 + c]];
}

void VKFlashController::flashPixels(std::uint8_t* data, int width, int height, int flashState)
{
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> maxMin(count, 0);
    std::size_t dark = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* pixel = data + i * 4;
        maxMin[i] = classifyPixel(pixel[0], pixel[1], pixel[2]);
        // A pixel counts as dark when even its brightest channel is below DarkLimit.
        if (std::max({ pixel[0], pixel[1], pixel[2] }) < DarkLimit)
            ++dark;
    }
    const std::size_t bright = count - dark;
    // Only High on a mostly dark picture is equalised. With 10,000 pixels of which 6,000 are dark,
    // equalisation runs, while Low and Medium always lift.
    if (flashState == FlashHigh && dark > bright)
        applyHistogramFordataWidthHeight(data, width, height);
    else
        applyLuminanceForDataWidthHeightMaxMinFlashState(data, width, height, maxMin.data(), flashState);
}

std::optional<platform::Image> VKFlashController::applyNewFlashAlgorithm(const platform::Image& image) const
{
    // A picture that cannot be turned into a bitmap yields none, which callers report as a
    // failure.
    auto bitmap = bitmapOfImage(image);
    if (!bitmap)
        return std::nullopt;
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    flashPixels(bitmap->data.get(), width, height, mFlashState_);
    return imageFromRGBABuffer(bitmap->data.get(), width, height);
}

std::optional<platform::Image> VKFlashController::getImageToApplyFlash()
{
    // With no photo or image manager there is nothing to flash, and callers treat that like a
    // failure.
    if (!mPhoto_ || !mImageManager_)
        return std::nullopt;
    return renderedScreenPicture(*mPhoto_, *mImageManager_);
}

void VKFlashController::applyFlashToImage(const platform::Image& image)
{
    auto flashed = applyNewFlashAlgorithm(image);
    // The busy state ends before the result is checked, so the controls come back on the failure
    // path too.
    stopFlashAnimation();
    enableControl(true);
    if (!flashed) {
        showFailure();
        return;
    }
    mImageDisplayView_->setImage(std::move(flashed));
}

void VKFlashController::applyFlashToOriginalImage()
{
    auto flashed = [this]() -> std::optional<platform::Image> {
        auto full = mPhoto_->generateImage();
        if (!full)
            return std::nullopt;
        // A picture not stored upright is redrawn at its own size before the effects and the flash
        // are applied.
        if (full->orientation() != platform::ImageOrientation::Up)
            full = resizedImageInterpolationQuality(*full, full->size(), platform::InterpolationQuality::High);
        if (full)
            full = fullPictureWithEffects(*full, *mPhoto_, *mImageManager_);
        return full ? applyNewFlashAlgorithm(*full) : std::nullopt;
    }();
    stopFlashAnimation();
    enableControl(true);
    if (!flashed) {
        showFailure();
        return;
    }
    mPhoto_->setMOriginialImage(std::move(flashed));
    // The manager is set up from the preview image on screen, not from the full-size picture.
    if (auto shown = mImageDisplayView_->image())
        mImageManager_->setupImageManagerForImage(*shown);
    // The effects are removed only after fullPictureWithEffects has used them to build the picture
    // now stored as the original.
    mPhoto_->removeAllEffects();
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

// Nothing was changed: the picture goes back to the unflashed one, so that leaving posts nothing,
// and the user hears why.
void VKFlashController::showFailure()
{
    revertChanges(nullptr);
    platform::AlertView::create(
        "", platform::localizedString("FLASH_FAILED_ALERT_BODY"), {}, platform::localizedString("OK"))
        ->show();
}

void VKFlashController::previewStrength(int state, const std::shared_ptr<platform::Button>& pressed)
{
    // The buttons act as a radio group: only the pressed one stays selected.
    for (const auto& button : { mLowFlashButton_, mMediumFlashButton_, mHighFlashButton_ })
        button->setSelected(button == pressed);
    mRevertButton_->setEnabled(true);
    // This flag makes done ask for confirmation and viewDidDisappear post the notification. Revert
    // and failures clear it.
    mIsFlashAppleid_ = true;
    mFlashState_ = state;
    startFlashAnimation();
    enableControl(false);
    delayed_.after(BusyDelay, [this] {
        // Each preview starts from a fresh unflashed rendering, so switching strengths never
        // stacks one flash on another.
        if (auto picture = getImageToApplyFlash())
            applyFlashToImage(*picture);
        else {
            stopFlashAnimation();
            enableControl(true);
            showFailure();
        }
    });
}

void VKFlashController::applyLowFlash(platform::Control* /*sender*/)
{
    previewStrength(FlashLow, mLowFlashButton_);
}

void VKFlashController::applyMediumFlash(platform::Control* /*sender*/)
{
    previewStrength(FlashMedium, mMediumFlashButton_);
}

void VKFlashController::applyHighFlash(platform::Control* /*sender*/)
{
    previewStrength(FlashHigh, mHighFlashButton_);
}

void VKFlashController::revertChanges(platform::Control* /*sender*/)
{
    // The preview goes back to the unflashed rendering, or to no image if that cannot be produced.
    mImageDisplayView_->setImage(getImageToApplyFlash());
    mIsFlashAppleid_ = false;
    for (const auto& button : { mLowFlashButton_, mMediumFlashButton_, mHighFlashButton_ })
        button->setSelected(false);
    mRevertButton_->setEnabled(false);
}

void VKFlashController::done(platform::Control* /*sender*/)
{
    // With nothing applied, Done leaves at once without a prompt.
    if (!mIsFlashAppleid_) {
        if (auto navigation = navigationController())
            navigation->popViewController(true);
        return;
    }
    // The controller is the alert's delegate, so the answer arrives in
    // alertViewClickedButtonAtIndex.
    platform::AlertView::create("", platform::localizedString("FLASH_ALERT_BODY"), self(),
        platform::localizedString("Cancel"), { platform::localizedString("OK") })
        ->show();
}

void VKFlashController::alertViewClickedButtonAtIndex(platform::AlertView& /*alert*/, int buttonIndex)
{
    // Cancel leaves the preview and the controls as they are.
    if (buttonIndex != OKButton)
        return;
    startFlashAnimation();
    enableControl(false);
    delayed_.after(BusyDelay, [this] { applyFlashToOriginalImage(); });
}

void VKFlashController::enableControl(bool enable)
{
    for (const auto& button :
        { mRevertButton_, mDoneButton_, mLowFlashButton_, mMediumFlashButton_, mHighFlashButton_ })
        button->setEnabled(enable);
}

void VKFlashController::startFlashAnimation()
{
    mFlashImageIcon_->setHidden(false);
    mFlashActivityIndicator_->setHidden(false);
    mFlashActivityIndicator_->startAnimating();
}

void VKFlashController::stopFlashAnimation()
{
    mFlashActivityIndicator_->stopAnimating();
    mFlashActivityIndicator_->setHidden(true);
    mFlashImageIcon_->setHidden(true);
}

void VKFlashController::setUpFlashAnimation()
{
    // The icon and loader are built only once, and later calls do nothing.
    if (mFlashActivityIndicator_)
        return;
    const platform::Point centre = mImageDisplayView_->center();
    mFlashImageIcon_ = platform::ImageView::withImage(platform::BundleImages::named("FlashImage.png"));
    mFlashImageIcon_->setCenter(centre);
    mFlashImageIcon_->setHidden(true);
    view()->addSubview(mFlashImageIcon_);

    mFlashActivityIndicator_ = platform::ImageView::create(
        { centre.x - IndicatorSide / 2, centre.y - IndicatorSide / 2, IndicatorSide, IndicatorSide });
    std::vector<platform::Image> frames;
    // Frames Loader_1 to Loader_8 are loaded, skipping any that are missing. Eight frames over 0.8
    // s gives each one 0.1 s.
    for (int i = 1; i <= LoaderFrames; ++i)
        if (auto frame = platform::BundleImages::named("Loader_" + std::to_string(i) + ".png"))
            frames.push_back(*frame);
    mFlashActivityIndicator_->setAnimationImages(std::move(frames));
    mFlashActivityIndicator_->setAnimationDuration(LoaderDuration);
    mFlashActivityIndicator_->setHidden(true);
    view()->addSubview(mFlashActivityIndicator_);
}

void VKFlashController::loadView()
{
    auto root = platform::View::create({ 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    mImageDisplayView_ = VKEditPreview::initWithFrame(PreviewFrame);
    mImageDisplayView_->setAccessibilityLabel("Fill flash preview");
    root->addSubview(mImageDisplayView_);

    // self() needs the controller to be owned by a shared_ptr, which initWithNibNameBundleAndPhoto
    // provides. Each of the five strip slots binds one member action.
    auto me = self();
    ToolStrip strip(*root, 5);
    mRevertButton_ = strip.addButton(0, "Revert", "FlashRotateRevert", me, &VKFlashController::revertChanges);
    mLowFlashButton_ = strip.addButton(1, "Low", "FlashLow", me, &VKFlashController::applyLowFlash);
    mMediumFlashButton_ = strip.addButton(2, "Medium", "FlashMedium", me, &VKFlashController::applyMediumFlash);
    mHighFlashButton_ = strip.addButton(3, "High", "FlashHigh", me, &VKFlashController::applyHighFlash);
    mDoneButton_ = strip.addButton(4, "Done", "FlashRotateDone", me, &VKFlashController::done);
    setView(root);
}

void VKFlashController::viewDidLoad()
{
    // The loader has to exist before any preview work can show or hide it.
    setUpFlashAnimation();
    mImageDisplayView_->setImage(getImageToApplyFlash());
    mDoneButton_->setEnabled(true);
    mRevertButton_->setEnabled(false);
}

void VKFlashController::viewWillAppear(bool /*animated*/)
{
    for (const auto& button : { mLowFlashButton_, mMediumFlashButton_, mHighFlashButton_ })
        button->setSelected(false);
}

void VKFlashController::viewDidDisappear(bool /*animated*/)
{
    // The notification is posted, with this controller as its sender, only when a flash is still
    // in place on leaving. Leaving after a revert or failure posts nothing.
    if (mIsFlashAppleid_)
        platform::NotificationCenter::defaultCenter().post(FlashAppliedNotification, this);
}
