/*
 * Builds two overlay screens into a container it holds only weakly, both hidden until asked for.
 * The display and remove calls fade them through one helper that blocks touches for the fade's
 * length and runs a finishing step only while the object still exists. The saving screen's label
 * is refreshed from the global pending-save count, and a flag stops a second fade-out from
 * starting while one runs.
 */
#include "Classes/CaptureController/CaptureSaveScreens.h"

#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKBGOperations.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScreenGrab.h"
#include "Platform/UI/Toolbar.h"

#include <algorithm>

namespace {

constexpr double fadeDuration = 0.5;
// Height of the manual save screen's picture view; the 44-point toolbar at y 436 sits right below
// it, filling the 480-point screen.
constexpr double pictureViewHeight = 436;

// The localised "Saving %d of %d" with its two numbers; the text from the table is never used
// as a format of its own.
std::string savingProgressText(int pending, int limit)
{
    // Each %d is replaced in turn, the first by `pending`, the second by `limit`, e.g. 9 and 10
    // give "Saving 9 of 10"; if the translation has fewer markers, the numbers left over are
    // dropped and any other % text stays as written.
    std::string text = platform::localizedString("Saving %d of %d");
    for (int number : { pending, limit }) {
        const auto at = text.find("%d");
        if (at == std::string::npos)
            break;
        // Two characters: the length of "%d".
        text.replace(at, 2, std::to_string(number));
    }
    return text;
}

std::shared_ptr<platform::Button> toolbarButton(
    const char* label, const char* image, CaptureSaveScreens::ButtonAction action)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, { 0, 0, 81, 28 });
    button->setAccessibilityLabel(label);
    button->setImage(platform::BundleImages::named(image), platform::ControlState::Normal);
    // The control reaches the action as a pointer; each button's handler owns the action moved
    // into it.
    button->addAction([action = std::move(action)](platform::Control& sender) { action(&sender); },
        platform::ControlEvents::TouchUpInside);
    return button;
}

}

std::shared_ptr<CaptureSaveScreens> CaptureSaveScreens::create(
    const std::shared_ptr<platform::View>& container, ButtonAction save, ButtonAction discard)
{
    // Built with new because the constructor is private, which make_shared cannot call.
    std::shared_ptr<CaptureSaveScreens> screens(new CaptureSaveScreens(container));
    // The saving screen is added first, so the manual save screen lies above it until
    // bringSubviewToFront reorders them.
    screens->makeSavingScreen();
    screens->makeManualSaveScreen(std::move(save), std::move(discard));
    return screens;
}

CaptureSaveScreens::CaptureSaveScreens(const std::shared_ptr<platform::View>& container)
    : container_(container)
{
}

std::optional<platform::Image> CaptureSaveScreens::screenGrab(double heightInPoints)
{
    const double scale = platform::Screen::mainScreen().scale();
    auto screen = platform::ScreenGrab::frame();
    if (!screen)
        return std::nullopt;
    // The grab is in pixels, so the rectangle is scaled: at scale 2 and 418 points it is 640 by
    // 836 pixels.
    auto cropped = croppedImage(*screen, { 0, 0, 320 * scale, heightInPoints * scale });
    if (!cropped || scale == 1.0)
        return cropped;
    // Tagging the crop with the scale makes it measure 320 by 418 points again; at scale 1 the
    // crop is returned as is.
    return cropped->withScale(scale);
}

void CaptureSaveScreens::makeSavingScreen()
{
    auto container = container_.lock();
    mBGSavingView_ = platform::View::create({ 0, 0, 320, 480 });
    mBGSavingView_->setBackgroundColor(platform::Color::white(0.0, 0.8));
    mBGSavingView_->setHidden(true);
    container->addSubview(mBGSavingView_);
    mBGProgressView_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    mBGProgressView_->setCenter({ mBGSavingView_->bounds().midX(), mBGSavingView_->bounds().midY() });
    mBGSavingView_->addSubview(mBGProgressView_);
    // Full width, 5 points below the centred spinner.
    mBGSavingProgressLabel_ = platform::Label::create({ 0, mBGProgressView_->frame().maxY() + 5.0, 320, 35 });
    mBGSavingProgressLabel_->setNumberOfLines(1);
    mBGSavingProgressLabel_->setTextColor({ 0.0, 0.89, 1.0, 1.0 });
    mBGSavingProgressLabel_->setTextAlignment(platform::TextAlignment::Center);
    mBGSavingProgressLabel_->setLineBreakMode(platform::LineBreakMode::TailTruncation);
    mBGSavingProgressLabel_->setFont(platform::Font::named("Verdana", 18.0));
    mBGSavingProgressLabel_->setBackgroundColor(platform::Color::clear());
    mBGSavingView_->addSubview(mBGSavingProgressLabel_);
}

void CaptureSaveScreens::makeManualSaveScreen(ButtonAction save, ButtonAction discard)
{
    auto container = container_.lock();
    mBGContainerView_ = platform::View::create({ 0, 0, 320, 480 });
    mBGContainerView_->setBackgroundColor(platform::Color::white(0.0, 1.0));
    mBGContainerView_->setHidden(true);
    container->addSubview(mBGContainerView_);
    // With ContentMode::Center the 418-point grab is not stretched but centred in this 436-point
    // view, leaving 9 points above and below.
    mBGScreenImageView_ = platform::ImageView::create({ 0, 0, 320, pictureViewHeight });
    mBGScreenImageView_->setContentMode(platform::ContentMode::Center);
    mBGContainerView_->addSubview(mBGScreenImageView_);
    // Empty frame until coverCameraControlsFrom sets one.
    controlsCover_ = platform::View::create({});
    controlsCover_->setBackgroundColor(platform::Color::white(0.0, 1.0));
    controlsCover_->setHidden(true);
    mBGContainerView_->addSubview(controlsCover_);

    auto toolbar = platform::Toolbar::create({ 0, 436, 320, 44 });
    toolbar->setBarStyle(platform::BarStyle::Black);
    auto saveButton = toolbarButton("Save", "SaveButton.png", std::move(save));
    saveButton->setImage(platform::BundleImages::named("SaveButtonGrey.png"), platform::ControlState::Disabled);
    auto deleteButton = toolbarButton("Delete", "DeleteButton.png", std::move(discard));
    // Fixed 24-point margins at both ends, with the flexible space pushing Save to the left and
    // Delete to the right.
    toolbar->setItems({ platform::BarButtonItem::fixedSpace(24), platform::BarButtonItem::withCustomView(saveButton),
        platform::BarButtonItem::flexibleSpace(), platform::BarButtonItem::withCustomView(deleteButton),
        platform::BarButtonItem::fixedSpace(24) });
    mBGContainerView_->addSubview(toolbar);
}

// Touches are ignored while a screen fades; they come back at the end of the fade even when the
// screens are gone by then, so that the application never stays deaf.
void CaptureSaveScreens::fade(const std::shared_ptr<platform::View>& view, const char* animation, double from,
    double to, std::function<void(CaptureSaveScreens&)> end)
{
    platform::Application::shared().beginIgnoringInteractionEvents();
    // The start alpha is set before the animation block so only the change to `to` is animated.
    view->setAlpha(from);
    platform::Animation::beginAnimations(animation);
    platform::Animation::setAnimationDuration(fadeDuration);
    platform::Animation::setAnimationCurve(platform::AnimationCurve::EaseInOut);
    // The handler holds only a weak pointer, so a running fade does not keep the screens alive,
    // and `end` runs only while they still exist.
    platform::Animation::setAnimationDidStop([weak = weak_from_this(), end = std::move(end)](const std::string&, bool) {
        platform::Application::shared().endIgnoringInteractionEvents();
        if (auto self = weak.lock(); self && end)
            end(*self);
    });
    view->setAlpha(to);
    platform::Animation::commitAnimations();
}

void CaptureSaveScreens::coverCameraControlsFrom(double top)
{
    // The grab is centred, so it shows from y 9; with top 400 the cover starts at 409 and is 27
    // high, reaching the view's bottom.
    const double shownFrom = top + (pictureViewHeight - grabHeight) / 2;
    // max keeps the height from going negative, e.g. top 430 gives a start of 439 and a height of
    // 0.
    controlsCover_->setFrame({ 0, shownFrom, 320, std::max(0.0, pictureViewHeight - shownFrom) });
    controlsCover_->setHidden(top >= grabHeight);
}

void CaptureSaveScreens::displayPhotoSaveScreen()
{
    auto container = container_.lock();
    // Nothing is shown once the container is gone.
    if (!container)
        return;
    mBGContainerView_->setHidden(false);
    mBGScreenImageView_->setHidden(false);
    mBGScreenImageView_->setImage(screenGrab(grabHeight));
    fade(mBGContainerView_, "AddManualScreenAnimation", 0.0, 1.0, {});
    container->bringSubviewToFront(mBGContainerView_);
}

void CaptureSaveScreens::startRemoveManualSaveScreenAnimation()
{
    // After fading out the screen is hidden and its alpha set back to 1, so the next fade-in
    // starts from a known state; the photo is cleared.
    fade(mBGContainerView_, "RemoveManualSaveScreenAnimation", 1.0, 0.0, [](CaptureSaveScreens& self) {
        self.mBGContainerView_->setHidden(true);
        self.mBGContainerView_->setAlpha(1.0);
        self.mBGScreenImageView_->setImage(std::nullopt);
    });
}

void CaptureSaveScreens::showSavingProgress()
{
    mBGSavingProgressLabel_->setText(savingProgressText(VKBGOperations::pendingBackgroundSaveCount(), bgProgressLimit));
}

void CaptureSaveScreens::displayBGSavingScreen()
{
    auto container = container_.lock();
    if (!container)
        return;
    // The spinner starts before the screen is unhidden, so it is already turning when the fade
    // begins.
    mBGProgressView_->startAnimating();
    showSavingProgress();
    mBGSavingView_->setHidden(false);
    container->bringSubviewToFront(mBGSavingView_);
    fade(mBGSavingView_, "AddBGProgressScreenAnimation", 0.0, 1.0, {});
}

// The screen leaves at seven pending or fewer: a count that skips past seven must not leave it up.
void CaptureSaveScreens::backgroundSaveCompleted()
{
    // Returns while hidden or during a fade-out, so the count is frozen and a second fade-out
    // never starts over the first.
    if (mBGSavingView_->isHidden() || removingSavingScreen_)
        return;
    showSavingProgress();
    // E.g. 8 pending keeps the screen up showing the new count; 7 or fewer starts the fade-out.
    if (VKBGOperations::pendingBackgroundSaveCount() > bgProgressReleaseCount)
        return;
    removingSavingScreen_ = true;
    fade(mBGSavingView_, "RemoveBGProgressScreenAnimation", 1.0, 0.0, [](CaptureSaveScreens& self) {
        self.removingSavingScreen_ = false;
        // Checked so the spinner is stopped only if it is turning.
        if (self.mBGProgressView_->isAnimating())
            self.mBGProgressView_->stopAnimating();
        self.mBGSavingView_->setHidden(true);
        self.mBGSavingView_->setAlpha(1.0);
    });
}

void CaptureSaveScreens::removeFromSuperview()
{
    // Only the two top-level screens are detached; their subviews go with them.
    mBGSavingView_->removeFromSuperview();
    mBGContainerView_->removeFromSuperview();
}
