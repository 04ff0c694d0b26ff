/*
 * Runs the filter screen's life cycle. loadView builds the Revert and Done buttons and the
 * spinner. viewDidLoad makes seven thumbnails, renders their pictures and puts them in a
 * horizontal scroll view. viewWillAppear shows the borrowed editor view, redraws it and raises the
 * thumbnail of a filter the photo already has. A tap reaches animateThumbView, which swaps the
 * effect in the photo, animates the thumbnails and redraws. mIsAnimating_ and mIsApplyingFilter_
 * turn taps away until the animation stops and the redraw has finished.
 */
#include "Classes/ImageEdit/VKFilterController.h"

#include "Classes/ImageEdit/VKFIlterThumbnailView.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKBitmapHelpers.h"
#include "Classes/Model/VKPhoto.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScrollView.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int thumbnailCount = 7;
constexpr double thumbnailSide = 80;
// The number of points a chosen thumbnail sits above the others.
constexpr double raise = 10;
constexpr double moveDuration = 0.3;
// The side of the square the photo is scaled into for each thumbnail. It matches the 50×50 inner
// box of the thumbnail view, which is 80 points minus 15 on each side.
constexpr double thumbnailPictureSide = 50;

// The title goes through localizedString once, and the result serves as both the visible title and
// the accessibility label.
std::shared_ptr<platform::Button> barButton(const platform::Rect& frame, const char* title)
{
    auto button = platform::Button::create(platform::ButtonType::RoundedRect, frame);
    const std::string text = platform::localizedString(title);
    button->setTitle(text, platform::ControlState::Normal);
    button->setAccessibilityLabel(text);
    return button;
}

}

std::shared_ptr<VKFilterController> VKFilterController::initWithNibNameBundleAndPhoto(
    const std::string& /*nibName*/, const platform::Bundle& /*bundle*/, std::shared_ptr<VKPhoto> photo)
{
    return std::make_shared<VKFilterController>(std::move(photo));
}

VKFilterController::VKFilterController(std::shared_ptr<VKPhoto> photo)
    : mPhoto_(std::move(photo))
    , mEffectsList_(EffectsInfo::read())
{
}

// This only works once the controller is owned by a shared_ptr, which
// initWithNibNameBundleAndPhoto ensures. The button and animation callbacks hold this weak
// pointer, so a control owned by the controller does not keep the controller alive.
std::weak_ptr<VKFilterController> VKFilterController::weakSelf()
{
    return std::static_pointer_cast<VKFilterController>(shared_from_this());
}

void VKFilterController::loadView()
{
    // The base class creates the root view; this method only adds the buttons and the spinner to
    // it.
    platform::ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    mRevertButton_ = barButton({ 10, 12, 80, 32 }, "Revert");
    mRevertButton_->addAction(
        [weak = weakSelf()](platform::Control&) {
            if (auto self = weak.lock())
                self->revert();
        },
        platform::ControlEvents::TouchUpInside);
    root->addSubview(mRevertButton_);
    mDoneButton_ = barButton({ 230, 12, 80, 32 }, "Done");
    mDoneButton_->addAction(
        [weak = weakSelf()](platform::Control&) {
            if (auto self = weak.lock())
                self->done();
        },
        platform::ControlEvents::TouchUpInside);
    root->addSubview(mDoneButton_);
    mActivityIndicatorView_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    mActivityIndicatorView_->setCenter({ 160, 213.5 });
    // With this set, the stopAnimating call in refreshScreen also hides the spinner.
    mActivityIndicatorView_->setHidesWhenStopped(true);
    root->addSubview(mActivityIndicatorView_);
}

void VKFilterController::viewDidLoad()
{
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    // Revert starts disabled. viewWillAppear enables it only if the photo already carries one of
    // the listed filters.
    mDoneButton_->setEnabled(true);
    mRevertButton_->setEnabled(false);
    // The order matters: createThumbnails writes into the views that createFilterOptions made, and
    // addFilterOptions puts those same views into the scroll view.
    createFilterOptions();
    createThumbnails();
    addFilterOptions();
}

void VKFilterController::createFilterOptions()
{
    mOptionList_.clear();
    for (int i = 0; i < thumbnailCount; ++i) {
        // Thumbnails sit side by side at x = 80·i. For example, i = 3 gives x = 240, and the seven
        // together span 560 points.
        auto thumbnail = VKFIlterThumbnailView::initWithFrame({ thumbnailSide * i, 10, thumbnailSide, thumbnailSide });
        // The thumbnails keep a plain pointer. The controller owns them through mOptionList_, so
        // it outlives them.
        thumbnail->setMDelegate(this);
        // getOptionForEffect looks thumbnails up by this number, so thumbnail i stands for effect
        // id i.
        thumbnail->setMEffectType(i);
        thumbnail->setAccessibilityLabel("Filter " + std::to_string(i));
        mOptionList_.push_back(std::move(thumbnail));
    }
}

// Each thumbnail is a small copy of the picture with the photo's adjustments and its own filter,
// rendered by the same engine that draws the editor, so that it shows what a tap will give.
void VKFilterController::createThumbnails()
{
    const auto& manager = mEditView_.manager();
    // Without an image manager or an original image, the thumbnails keep no picture and draw only
    // their frame.
    if (!manager || !manager->getOriginalImage())
        return;
    mEditView_.activate();
    // The effect set is a local copy, so the photo is not changed. Ids 0 to 6 are switched off so
    // that exactly one is on during each render below.
    _Effects effects = mPhoto_->effectSet();
    for (int filter = 0; filter < thumbnailCount; ++filter)
        effects.bEffectsList[static_cast<std::size_t>(filter)] = false;
    const auto small = resizedImageWithContentModeBoundsInterpolationQuality(*manager->getOriginalImage(), 2,
        { thumbnailPictureSide, thumbnailPictureSide }, platform::InterpolationQuality::High);
    if (!small)
        return;
    // The scaled picture is drawn into an ARGB bitmap, which becomes the source buffer for the
    // renderer.
    auto bitmap = createARGBBitmapContext(*small);
    if (!bitmap)
        return;
    const int width = small->pixelWidth();
    const int height = small->pixelHeight();
    bitmap->context->drawImage({ 0, 0, static_cast<double>(width), static_cast<double>(height) }, *small);
    // One output buffer of 4 bytes per pixel is reused for every filter. A 50×50 picture needs
    // 10,000 bytes.
    std::vector<std::uint8_t> rendered(static_cast<std::size_t>(width) * height * 4);
    // Taking the shorter of the two lists keeps the index inside both mOptionList_ and the filter
    // list.
    const std::size_t count = std::min(mOptionList_.size(), mEffectsList_.filters.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int filter = mEffectsList_.filters[i];
        if (!_Effects::isEffectID(filter))
            continue;
        // The filter is switched on only for this render and switched off again right after, even
        // if the render fails. This way the next iteration again starts with every filter off.
        effects.bEffectsList[static_cast<std::size_t>(filter)] = true;
        const bool drawn = manager->renderToBufferWidthHeightDstBufferEffectSetRenderMode(
            bitmap->data.get(), width, height, rendered.data(), effects, 0);
        effects.bEffectsList[static_cast<std::size_t>(filter)] = false;
        if (!drawn)
            continue;
        // If the buffer cannot be turned into an image, that thumbnail keeps whatever it showed
        // before.
        if (auto picture = imageFromRGBABuffer(rendered.data(), width, height))
            mOptionList_[i]->didCreateThumbnail(*picture);
    }
}

void VKFilterController::addFilterOptions()
{
    // The strip is 320 points wide, while its content is 7 × 80 = 560, so it scrolls horizontally.
    mScrollView_ = platform::ScrollView::create({ 0, 410, 320, 70 });
    mScrollView_->setContentSize({ thumbnailSide * thumbnailCount, 70 });
    mScrollView_->setBounces(true);
    mScrollView_->setShowsHorizontalScrollIndicator(true);
    for (const auto& thumbnail : mOptionList_)
        mScrollView_->addSubview(thumbnail);
    view()->addSubview(mScrollView_);
}

void VKFilterController::viewWillAppear(bool /*animated*/)
{
    // The effect set is drawn before the loop below, so the view shows whatever filter the photo
    // already carries.
    mEditView_.showBehind(*view());
    applyFilter();
    mRevertButton_->setEnabled(false);
    // The first listed filter that the photo already has becomes the active one. Its thumbnail is
    // lifted without animation, and the break ignores any later match.
    for (int filter : mEffectsList_.filters) {
        if (!mPhoto_->effectExists(filter))
            continue;
        mActiveEffect_ = filter;
        mPhoto_->setActiveEffect(filter);
        if (auto thumbnail = getOptionForEffect(filter))
            thumbnail->setFrame(thumbnail->frame().offsetBy(0, -raise));
        mRevertButton_->setEnabled(true);
        break;
    }
    // This jumps to the right end: 560 − 320 = 240. The max with 0 covers content narrower than
    // the strip.
    const double end = std::max(0.0, mScrollView_->contentSize().width - mScrollView_->bounds().size.width);
    mScrollView_->setContentOffset({ end, 0 }, false);
}

void VKFilterController::viewDidAppear(bool /*animated*/)
{
    double offset = 0;
    if (auto thumbnail = getOptionForEffect(mActiveEffect_)) {
        const platform::Rect frame = thumbnail->frame();
        const double width = mScrollView_->bounds().size.width;
        // The clamp scrolls only as far as needed to bring the active thumbnail into view. From
        // the offset of 240 set earlier, a thumbnail at 80–160 gives clamp(240, 160 − 320, 80) =
        // 80. With no active filter, the strip slides back to 0.
        offset = std::clamp(mScrollView_->contentOffset().x, frame.maxX() - width, frame.minX());
    }
    mScrollView_->setContentOffset({ offset, 0 }, true);
}

void VKFilterController::viewDidDisappear(bool /*animated*/)
{
    mEditView_.giveBack();
}

// This is a linear search by effect type, so -1, meaning no active filter, always yields null.
std::shared_ptr<VKFIlterThumbnailView> VKFilterController::getOptionForEffect(int effect) const
{
    for (const auto& thumbnail : mOptionList_)
        if (thumbnail->mEffectType() == effect)
            return thumbnail;
    return nullptr;
}

void VKFilterController::animateThumbView(VKFIlterThumbnailView& tapped)
{
    // Taps that arrive while a move or a redraw is in progress are dropped, not queued.
    if (mIsAnimating_ || mIsApplyingFilter_)
        return;
    enableButton(false);
    mIsAnimating_ = true;
    mIsApplyingFilter_ = true;
    std::shared_ptr<VKFIlterThumbnailView> previous;
    // This must be read before mActiveEffect_ changes below. It records whether the tap was on the
    // thumbnail that is already chosen.
    const bool wasActive = mActiveEffect_ == tapped.mEffectType();
    if (mActiveEffect_ != -1) {
        mPhoto_->removeEffect(mActiveEffect_);
        mPhoto_->resetDeletedEffect();
        // The old thumbnail is looked up while mActiveEffect_ still holds the old id, so that it
        // can be lowered.
        previous = getOptionForEffect(mActiveEffect_);
    }
    mActiveEffect_ = tapped.mEffectType();
    if (wasActive) {
        // A tap on the chosen thumbnail hands off to revert. revert lowers the thumbnail and calls
        // refreshScreen, which clears mIsApplyingFilter_ and re-enables the buttons.
        revert();
        return;
    }
    mActivityIndicatorView_->startAnimating();
    // A new filter always goes on at full strength, 1.0.
    mPhoto_->addEffectWithValues(mActiveEffect_, 1.0f);
    mPhoto_->setActiveEffect(mActiveEffect_);
    // The tapped thumbnail rises. previous is null when no filter was active, and then nothing
    // sinks.
    moveThumbnails(&tapped, previous.get());
    // The redraw runs right after the animation is committed. refreshScreen then ends the busy
    // state, while mIsAnimating_ stays set until the animation stops.
    applyFilter();
    refreshScreen();
}

void VKFilterController::revert()
{
    if (mActiveEffect_ != -1) {
        // Only mIsAnimating_ is set here, so taps wait for the animation's stop callback.
        mIsAnimating_ = true;
        mPhoto_->removeEffect(mActiveEffect_);
        mPhoto_->resetDeletedEffect();
        auto thumbnail = getOptionForEffect(mActiveEffect_);
        // The id is cleared before the move, so -1 means that no filter is chosen.
        mActiveEffect_ = -1;
        moveThumbnails(nullptr, thumbnail.get());
    }
    applyFilter();
    refreshScreen();
    // This runs after refreshScreen has enabled both buttons, because nothing is left to revert.
    mRevertButton_->setEnabled(false);
}

// Over 0.3 s the chosen thumbnail rises and the one it replaces sinks back; taps wait for the end.
void VKFilterController::moveThumbnails(VKFIlterThumbnailView* raised, VKFIlterThumbnailView* lowered)
{
    // Frame changes made between beginAnimations and commitAnimations are animated. The stop
    // callback clears mIsAnimating_, which lets taps through again.
    platform::Animation::beginAnimations("ThumbMove");
    platform::Animation::setAnimationDuration(moveDuration);
    platform::Animation::setAnimationDidStop([weak = weakSelf()](const std::string& animationID, bool finished) {
        if (auto self = weak.lock())
            self->animationDidStopFinished(animationID, finished);
    });
    if (raised)
        raised->setFrame(raised->frame().offsetBy(0, -raise));
    if (lowered)
        lowered->setFrame(lowered->frame().offsetBy(0, raise));
    platform::Animation::commitAnimations();
}

void VKFilterController::done()
{
    // The choice is already in the photo's effect set, so Done only leaves the screen.
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

void VKFilterController::applyFilter()
{
    mEditView_.drawEffects(mPhoto_->effectSet());
}

void VKFilterController::refreshScreen()
{
    // This ends the apply phase, and the spinner hides because hidesWhenStopped is set.
    mIsApplyingFilter_ = false;
    enableButton(true);
    mActivityIndicatorView_->stopAnimating();
}

void VKFilterController::enableButton(bool enabled)
{
    mRevertButton_->setEnabled(enabled);
    mDoneButton_->setEnabled(enabled);
}

void VKFilterController::animationDidStopFinished(const std::string& /*animationID*/, bool /*finished*/)
{
    // finished is ignored, so an interrupted animation unblocks taps too.
    mIsAnimating_ = false;
}
