/*
 * Runs the adjustment screen: a scrolling row of seven buttons, one per adjustment, a hidden
 * 0-to-2 slider and a Done button, over the shared edit view. Tapping a button makes its effect
 * the active one and shows the slider at that effect's stored value. Moving the slider writes the
 * value into the photo and redraws. A button's bits and picture change together: grey with neither
 * bit, glow while selected, plain once applied. Applied buttons carry a delete badge that removes
 * the effect. Every UI callback holds the controller weakly.
 */
#include "Classes/ImageEdit/VKAdjustController.h"

#include "Classes/ImageEdit/EditedPhotoRendering.h"
#include "Classes/ImageEdit/VKAdjustButton.h"
#include "Classes/Model/LineSliderImages.h"
#include "Classes/Model/VKPhoto.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Slider.h"

#include <algorithm>
#include <array>

namespace {

// The effect number also serves as the button's tag, which is how buttons are found again.
struct Adjustment {
    const char* name;
    int effect;
};

// Left to right; each button's pictures are "<name>.png" (applied), "<name>Glow.png" (selected)
// and "<name>Grey.png" (neither).
constexpr std::array<Adjustment, 7> adjustments { {
    { "Brightness", 7 },
    { "Saturation", 8 },
    { "Hue", 9 },
    { "Sharpness", 11 },
    { "Contrast", 10 },
    { "Tint", 12 },
    { "Temperature", 13 },
} };

constexpr double buttonSide = 50;
// Seven 50-point buttons from x 10 end at 10 + 6 x 64 + 50 = 444, inside the 462-point scroll
// content.
constexpr double buttonPitch = 64;
constexpr double sliderAnimation = 0.3;
constexpr double sliderHeight = 31;
// The top of the editor's bottom bar.
constexpr double editorBarTop = 410;
constexpr double sliderAboveStamp = 6;

// A linear search by effect; an effect missing from the table gives an empty name.
std::string pictureName(int effect, const char* suffix)
{
    for (const auto& adjustment : adjustments)
        if (adjustment.effect == effect)
            return std::string(adjustment.name) + suffix + ".png";
    return {};
}

// A photo saved with the copyright stamp keeps it in its preview picture, right-aligned just above
// the editor's bottom bar, at most as high as a stamp of the full-size font on a picture one
// point to the pixel. The slider sits clear above that, so that neither hides the other.
platform::Rect sliderFrame()
{
    const double stampTop = EditedPhotoRendering::copyrightRect({ 320, editorBarTop }, "\u00a9").minY();
    // The slider's top is stampTop - 6 - 31; a stamp starting at y 390 would put the slider at 353
    // to 384.
    return { 40, stampTop - sliderAboveStamp - sliderHeight, 240, sliderHeight };
}

}

std::shared_ptr<VKAdjustController> VKAdjustController::initWithNibNameBundleAndPhoto(
    const std::string& /*nibName*/, const platform::Bundle& /*bundle*/, std::shared_ptr<VKPhoto> photo)
{
    // The nib name and bundle are ignored; the screen is built in code.
    return std::make_shared<VKAdjustController>(std::move(photo));
}

VKAdjustController::VKAdjustController(std::shared_ptr<VKPhoto> photo)
    : mPhoto_(std::move(photo))
    , mEffectsList_(EffectsInfo::read())
{
}

std::weak_ptr<VKAdjustController> VKAdjustController::weakSelf()
{
    // Only valid once a shared pointer owns the controller, so it cannot be used from the
    // constructor.
    return std::static_pointer_cast<VKAdjustController>(shared_from_this());
}

void VKAdjustController::viewDidLoad()
{
    view()->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    setupDoneButton();
    // Buttons must exist before setupAdjustOptionsState looks them up by tag; otherwise every
    // lookup returns null and saved effects get no badge.
    setupAdjustOptions();
    setupAdjustSlider();
    setupAdjustOptionsState();
}

void VKAdjustController::setupDoneButton()
{
    auto button = platform::Button::create(platform::ButtonType::RoundedRect, { 230, 12, 80, 32 });
    const std::string title = platform::localizedString("Done");
    button->setTitle(title, platform::ControlState::Normal);
    button->setAccessibilityLabel(title);
    button->addAction(
        [weak = weakSelf()](platform::Control&) {
            if (auto self = weak.lock())
                self->done();
        },
        platform::ControlEvents::TouchUpInside);
    view()->addSubview(button);
}

void VKAdjustController::setupAdjustOptions()
{
    auto strip = platform::ImageView::create({ 0, 422, 320, 58 });
    strip->setImage(platform::BundleImages::named("BottomStrip.png"));
    strip->setUserInteractionEnabled(true);
    view()->addSubview(strip);
    mScrollView_ = platform::ScrollView::create({ 0, 0, 320, 58 });
    mScrollView_->setContentSize({ 462, 58 });
    mScrollView_->setBounces(true);
    strip->addSubview(mScrollView_);
    // Cleared so that a second call does not leave old buttons in the lookup list.
    mOptionList_.clear();
    for (std::size_t i = 0; i < adjustments.size(); ++i) {
        auto button = createButtonWithImageSelectorTag(
            pictureName(adjustments[i].effect, "Grey"), adjustments[i].effect);
        // Button i sits at x 10 + 64 i; the fourth (i = 3) is at 202.
        button->setFrame({ 10 + buttonPitch * static_cast<double>(i), 4, buttonSide, buttonSide });
        button->setAccessibilityLabel(platform::localizedString(adjustments[i].name));
        mScrollView_->addSubview(button);
        mOptionList_.push_back(std::move(button));
    }
}

std::shared_ptr<VKAdjustButton> VKAdjustController::createButtonWithImageSelectorTag(const std::string& image, int tag)
{
    auto button = VKAdjustButton::create({ 0, 0, buttonSide, buttonSide });
    button->setImage(platform::BundleImages::named(image), platform::ControlState::Normal);
    button->setTag(tag);
    button->addAction(
        [weak = weakSelf()](platform::Control& sender) {
            if (auto self = weak.lock())
                self->applyAdjustEffect(sender);
        },
        platform::ControlEvents::TouchUpInside);
    return button;
}

void VKAdjustController::setupAdjustSlider()
{
    // Prevents a second slider if the view loads again.
    if (mAdjustSlider_)
        return;
    mAdjustSlider_ = platform::Slider::create(sliderFrame());
    mAdjustSlider_->setMinimumValue(0.0f);
    // A value of 1.0 is neutral, and 0 to 2 brackets it; effects the photo lacks start there.
    mAdjustSlider_->setMaximumValue(2.0f);
    mAdjustSlider_->setValue(1.0f);
    mAdjustSlider_->setContinuous(true);
    applyLineSliderImages(*mAdjustSlider_);
    mAdjustSlider_->setAccessibilityLabel(platform::localizedString("Adjust"));
    mAdjustSlider_->setHidden(true);
    mAdjustSlider_->addAction(
        [weak = weakSelf()](platform::Control& sender) {
            if (auto self = weak.lock())
                self->sliderAction(sender);
        },
        platform::ControlEvents::ValueChanged);
    view()->addSubview(mAdjustSlider_);
}

void VKAdjustController::setupAdjustOptionsState()
{
    // Only listed effects that the photo already has are marked; an effect with no button is
    // skipped.
    for (int effect : mEffectsList_.adjustments) {
        if (!mPhoto_->effectExists(effect))
            continue;
        auto button = getAdjustButtonForType(effect);
        if (!button)
            continue;
        // Sets the applied bit alone, dropping any selection, so the plain picture is chosen
        // below.
        button->setMSelectedState(VKAdjustButton::appliedBit);
        addDeleteButton(*button);
        changeToPreviouslyAppliedAdjustImage(*button);
    }
}

void VKAdjustController::viewWillAppear(bool /*animated*/)
{
    mEditView_.showBehind(*view());
    // Draws the photo's current effects into the edit view each time the screen appears.
    applyFilter();
    // Reset so that the first slider move after appearing checks the button's applied bit again.
    mIsApplyingEffect_ = false;
    // Starts at the far end (462 - 320 = 142 points) so that viewDidAppear's animated return to 0
    // sweeps the row into view.
    const double end = std::max(0.0, mScrollView_->contentSize().width - mScrollView_->bounds().size.width);
    mScrollView_->setContentOffset({ end, 0 }, false);
}

void VKAdjustController::viewDidAppear(bool /*animated*/)
{
    mScrollView_->setContentOffset({ 0, 0 }, true);
}

void VKAdjustController::viewDidDisappear(bool /*animated*/)
{
    mEditView_.giveBack();
}

// A linear search by tag; gives null when no button matches, which includes -1.
std::shared_ptr<VKAdjustButton> VKAdjustController::getAdjustButtonForType(int effect) const
{
    for (const auto& button : mOptionList_)
        if (button->tag() == effect)
            return button;
    return nullptr;
}

void VKAdjustController::applyAdjustEffect(platform::Control& sender)
{
    auto button = getAdjustButtonForType(sender.tag());
    // Tapping the active button again does nothing, so the slider keeps its value.
    if (!button || button->tag() == mActiveEffect_)
        return;
    // The previously active button reverts. If applied, toggling clears its selected bit and it
    // gets its plain picture back. If it never got a value, it goes grey with both bits cleared.
    if (auto active = getAdjustButtonForType(mActiveEffect_); active && active->isSelectedAdjustment()) {
        if (active->isApplied()) {
            active->resetState(VKAdjustButton::selectedBit);
            changeToPreviouslyAppliedAdjustImage(*active);
        } else {
            changeToNoSelectedImageAndState(*active);
        }
    }
    button->setImage(platform::BundleImages::named(pictureName(button->tag(), "Glow")), platform::ControlState::Normal);
    button->setMSelectedState(button->mSelectedState() | VKAdjustButton::selectedBit);
    mActiveEffect_ = button->tag();
    // The slider starts at the stored value, or at the neutral 1.0 for an effect the photo lacks.
    const float value = mPhoto_->effectExists(mActiveEffect_) ? mPhoto_->getValueForEffect(mActiveEffect_) : 1.0f;
    platform::Animation::animate(sliderAnimation, 0, [&] { mAdjustSlider_->setValue(value); });
    mAdjustSlider_->setHidden(false);
    // Cleared so that the first slider move on this effect can add the badge and the applied bit.
    mIsApplyingEffect_ = false;
}

void VKAdjustController::sliderAction(platform::Control& /*sender*/)
{
    // -1 means no adjustment is selected, which is the case at first and after the active effect
    // is removed.
    if (mActiveEffect_ == -1)
        return;
    // This runs once per selection: the first move marks the button applied and adds its badge,
    // and later moves only update the value.
    if (!mIsApplyingEffect_) {
        auto button = getAdjustButtonForType(mActiveEffect_);
        if (button && !button->isApplied()) {
            addDeleteButton(*button);
            button->setMSelectedState(button->mSelectedState() | VKAdjustButton::appliedBit);
        }
        mIsApplyingEffect_ = true;
    }
    // The slider is continuous, so the value is written and the photo redrawn during the drag.
    mPhoto_->addEffectWithValues(mActiveEffect_, mAdjustSlider_->value());
    mPhoto_->setActiveEffect(mActiveEffect_);
    applyFilter();
}

void VKAdjustController::addDeleteButton(VKAdjustButton& button)
{
    // It spans x 30 to 60 on a 50-point button, overhanging 10 points to the right and 3 above.
    auto badge = platform::Button::create(platform::ButtonType::Custom, { 30, -3, 30, 30 });
    badge->setImage(platform::BundleImages::named("Delete_X.png"), platform::ControlState::Normal);
    // The badge carries the effect as its tag so that removeAdjustEffect can find the button from
    // it.
    badge->setTag(button.tag());
    // A touch on the badge is not shared with other controls at the same time.
    badge->setExclusiveTouch(true);
    badge->setAccessibilityLabel(platform::localizedString("Remove") + " " + button.accessibilityLabel());
    badge->addAction(
        [weak = weakSelf()](platform::Control& sender) {
            if (auto self = weak.lock())
                self->removeAdjustEffect(sender);
        },
        platform::ControlEvents::TouchUpInside);
    button.addSubview(badge);
}

void VKAdjustController::removeAdjustEffect(platform::Control& sender)
{
    const int effect = sender.tag();
    auto button = getAdjustButtonForType(effect);
    if (!button)
        return;
    // Removing the active effect also deselects it, so slider events are ignored until another
    // button is tapped.
    if (effect == mActiveEffect_) {
        mActiveEffect_ = -1;
        mAdjustSlider_->setHidden(true);
    }
    mPhoto_->removeEffect(effect);
    changeToNoSelectedImageAndState(*button);
    sender.removeFromSuperview();
    // The deletion mark is still set here, so the renderer redoes every pass.
    applyFilter();
    mPhoto_->resetDeletedEffect();
}

void VKAdjustController::changeToPreviouslyAppliedAdjustImage(VKAdjustButton& button)
{
    if (button.isApplied())
        button.setImage(platform::BundleImages::named(pictureName(button.tag(), "")), platform::ControlState::Normal);
}

void VKAdjustController::changeToNoSelectedImageAndState(VKAdjustButton& button)
{
    button.setImage(platform::BundleImages::named(pictureName(button.tag(), "Grey")), platform::ControlState::Normal);
    // Clears both the selected and the applied bit.
    button.setMSelectedState(0);
}

void VKAdjustController::done()
{
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

void VKAdjustController::applyFilter()
{
    // Redraws from the photo's whole current effect set.
    mEditView_.drawEffects(mPhoto_->effectSet());
}
