/*
 * Gathers the pieces the photo and video overlays share as free functions that keep no state of
 * their own. The slider and focus box are built once and returned for the caller to place; the
 * box's animation is then driven by animateTapToFocusBox. The presenting functions work on
 * whatever camera screen is passed in.
 */
#include "Classes/CaptureController/CaptureOverlayParts.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/AppShell/VKInfoController.h"
#include "Classes/Model/LineSliderImages.h"
#include "Classes/Settings/Screens/VKSettingsController.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Slider.h"

#include <vector>

namespace CaptureOverlayParts {

std::shared_ptr<platform::Slider> makeZoomSlider()
{
    auto slider = platform::Slider::create({ 40, 370, 240, 31 });
    slider->setAccessibilityLabel("Zoom");
    slider->setBackgroundColor(platform::Color::clear());
    slider->setMinimumValue(1.0F);
    slider->setMaximumValue(platform::Screen::mainScreen().scale() > 1.0 ? 5.0F : 4.0F);
    slider->setContinuous(true);
    slider->setValue(1.0F);
    applyLineSliderImages(*slider);
    return slider;
}

std::shared_ptr<platform::ImageView> makeTapToFocusBox()
{
    auto box = platform::ImageView::create({ 0, 0, 73, 73 });
    std::vector<platform::Image> frames;
    // An image that cannot be loaded is skipped, so the animation may have one frame or none.
    for (const char* name : { "TargetboxGlow.png", "Targetbox.png" }) {
        if (auto image = platform::BundleImages::named(name))
            frames.push_back(*image);
    }
    box->setAnimationImages(std::move(frames));
    box->setHidden(true);
    return box;
}

void animateTapToFocusBox(
    platform::ImageView& box, platform::View& container, platform::Point point, double duration, int repeats)
{
    // Stopping first makes a new tap restart the blink at the new point with the new duration and
    // count.
    box.stopAnimating();
    box.setAnimationDuration(duration);
    box.setAnimationRepeatCount(repeats);
    box.setCenter(point);
    box.setHidden(false);
    // Moved in front so views added to the container after the box cannot hide it.
    container.bringSubviewToFront(box.shared_from_this());
    box.startAnimating();
}

bool startGeoTaggingIfReachable()
{
    // Returns before touching the app delegate, so no timer starts while offline; with no app
    // delegate it still returns true.
    if (platform::Reachability::shared().internetConnectionStatus() == platform::NetworkStatus::NotReachable)
        return false;
    if (auto appDelegate = PelmoAppDelegate::appDelegate())
        appDelegate->startGeoTagTimer();
    return true;
}

void presentSettings(platform::ViewController& cameraScreen)
{
    auto stack = VKSettingsController::settingsStack();
    stack->navigationBar().setBarStyle(platform::BarStyle::Black);
    stack->navigationBar().setTintColor(platform::Color { 0, 0, 0, 1 });
    cameraScreen.presentModalViewController(stack, true);
}

void presentInfo(platform::ViewController& cameraScreen)
{
    // A new controller is made on each call; this function keeps no reference to it.
    cameraScreen.presentModalViewController(std::make_shared<VKInfoController>(), true);
}

}
