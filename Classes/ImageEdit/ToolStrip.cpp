/*
 * Lays a strip image across the bottom 53 points of a 320 x 480 screen and fills it with custom
 * buttons, one per equal slot. Each button's normal picture is looked up by name. The selected and
 * disabled pictures are set only when the bundle has them.
 */
#include "Classes/ImageEdit/ToolStrip.h"

#include "Platform/UI/BundleImages.h"
#include "Platform/UI/ImageView.h"

namespace {

const platform::Rect StripFrame { 0, 427, 320, 53 };

}

ToolStrip::ToolStrip(platform::View& root, int slots)
    : slotWidth_(StripFrame.size.width / slots)
{
    auto strip = platform::ImageView::withImage(platform::BundleImages::named("FlashRotateStrip.png"));
    strip->setFrame(StripFrame);
    // Enabled so that touches reach the buttons added as its subviews.
    strip->setUserInteractionEnabled(true);
    root.addSubview(strip);
    // Kept so that addButton can place buttons inside the strip.
    strip_ = strip;
}

std::shared_ptr<platform::Button> ToolStrip::addButton(
    int slot, std::string label, const std::string& image, std::function<void(platform::Control*)> action)
{
    // Slot 2 with 64-point slots spans x 128 to 192, over the full strip height.
    auto button = platform::Button::create(
        platform::ButtonType::Custom, { slot * slotWidth_, 0, slotWidth_, StripFrame.size.height });
    button->setAccessibilityLabel(std::move(label));
    button->setImage(platform::BundleImages::named(image + ".png"), platform::ControlState::Normal);
    if (auto selected = platform::BundleImages::named(image + "On.png"))
        button->setImage(selected, platform::ControlState::Selected);
    if (auto disabled = platform::BundleImages::named(image + "Grey.png"))
        button->setImage(disabled, platform::ControlState::Disabled);
    button->addAction([action = std::move(action)](platform::Control& sender) { action(&sender); },
        platform::ControlEvents::TouchUpInside);
    strip_->addSubview(button);
    return button;
}
