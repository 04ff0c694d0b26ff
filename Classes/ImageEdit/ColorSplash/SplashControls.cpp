/*
 * Builds the colour-splash controls from fixed frames: a 320-by-44 strip of six equal slots along
 * the bottom and, directly above it, a hidden panel with five tint buttons and three more. One
 * helper makes every button, styling its title for each state and asking the caller's actionFor
 * for its label's action once, when the button is created. Tint codes index a single table of
 * button images, so the panel's tags, tintCode and showTint always agree.
 */
#include "Classes/ImageEdit/ColorSplash/SplashControls.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"

#include <array>

namespace {

// The strip runs from y 436 to 480 and the panel from 236 to 436, so the panel sits flush on top
// of the strip.
const platform::Rect kStripFrame { 0, 436, 320, 44 };
const platform::Rect kSettingsFrame { 0, 236, 320, 200 };

struct TintButton {
    const char* label;
    const char* light;
    const char* dark;
};
// The index is both the panel button's tag and the tint code that showTint looks up.
constexpr std::array<TintButton, 5> kTints { {
    { "Red", "ColorButtonRed_Light.png", "ColorButtonRed_Dark.png" },
    { "Yellow", "ColorButtonYellow_Light.png", "ColorButtonYellow_Dark.png" },
    { "Green", "ColorButtonGreen_Light.png", "ColorButtonGreen_Dark.png" },
    { "Blue", "ColorButtonBlue_Light.png", "ColorButtonBlue_Dark.png" },
    { "Pink", "ColorButtonPink_Light.png", "ColorButtonPink_Dark.png" },
} };

// The title is localized, but the accessibility label keeps the raw label, so it is the same in
// every language.
std::shared_ptr<platform::Button> addButton(platform::View& parent, const platform::Rect& frame,
    const std::string& label, const std::function<SplashControls::Action(const std::string&)>& actionFor)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, frame);
    button->setTitle(platform::localizedString(label), platform::ControlState::Normal);
    button->setTitleColor(platform::Color { 1, 1, 1, 1 }, platform::ControlState::Normal);
    button->setTitleColor(platform::Color { 1, 0.8, 0.2, 1 }, platform::ControlState::Selected);
    button->setTitleColor(platform::Color { 0.45, 0.45, 0.45, 1 }, platform::ControlState::Disabled);
    button->setAccessibilityLabel(label);
    // actionFor is called here, once per button; the stored action receives the pressed control as
    // a pointer.
    button->addAction([action = actionFor(label)](platform::Control& sender) { action(&sender); },
        platform::ControlEvents::TouchUpInside);
    parent.addSubview(button);
    return button;
}

}

int SplashControls::tintCode(int tag)
{
    // Example: tag 3 gives 3, while 0, 5 or -1 give 0, so the result always indexes one of kTints'
    // five entries.
    return tag >= 1 && tag <= 4 ? tag : 0;
}

void SplashControls::showTint(platform::Button& button, int code)
{
    const TintButton& tint = kTints[static_cast<std::size_t>(tintCode(code))];
    button.setImage(platform::BundleImages::named(tint.light), platform::ControlState::Normal);
    button.setImage(platform::BundleImages::named(tint.dark), platform::ControlState::Selected);
}

SplashControls SplashControls::build(platform::View& root, const std::function<Action(const std::string&)>& actionFor)
{
    SplashControls controls;
    controls.strip = std::make_shared<platform::View>(kStripFrame);
    controls.strip->setBackgroundColor(platform::Color { 0.12, 0.12, 0.12, 1 });
    root.addSubview(controls.strip);
    // Six slots of 320 / 6, about 53.3 points each: slot 0 starts at x 0 and slot 5 at about
    // 266.7.
    const double slot = kStripFrame.size.width / 6;
    auto slotFrame = [&](int index) { return platform::Rect { slot * index, 0, slot, kStripFrame.size.height }; };
    auto& strip = *controls.strip;
    controls.settingsButton = addButton(strip, slotFrame(0), "Brush", actionFor);
    controls.colorBrushButton = addButton(strip, slotFrame(1), "Paint", actionFor);
    controls.greyBrushButton = addButton(strip, slotFrame(2), "Grey", actionFor);
    controls.panButton = addButton(strip, slotFrame(3), "Move", actionFor);
    controls.undoButton = addButton(strip, slotFrame(4), "Undo", actionFor);
    // Done is not kept in the struct, and neither is Close below; both act only through what
    // actionFor returns.
    addButton(strip, slotFrame(5), "Done", actionFor);

    controls.settings = std::make_shared<platform::View>(kSettingsFrame);
    controls.settings->setBackgroundColor(platform::Color { 0.15, 0.15, 0.15, 0.92 });
    controls.settings->setHidden(true);
    root.addSubview(controls.settings);
    controls.tintButtons = std::make_shared<platform::View>(platform::Rect { 35, 12, 250, 44 });
    controls.settings->addSubview(controls.tintButtons);
    for (int tag = 0; tag < static_cast<int>(kTints.size()); ++tag) {
        // The buttons are spaced 50 points apart starting at x 3, each 44 wide, so the fifth ends
        // at 247, inside the 250-wide row.
        auto button = addButton(*controls.tintButtons, { tag * 50.0 + 3, 0, 44, 44 },
            kTints[static_cast<std::size_t>(tag)].label, actionFor);
        // The title is removed after the button is made, so only the tint images show while the
        // accessibility label remains.
        button->setTitle(std::nullopt, platform::ControlState::Normal);
        showTint(*button, tag);
        button->setTag(tag);
        // Tag 0 starts selected, matching the Tint button below, which shows tint 0.
        button->setSelected(tag == 0);
    }
    controls.colorButton = addButton(*controls.settings, { 10, 62, 120, 36 }, "Tint", actionFor);
    showTint(*controls.colorButton, 0);
    controls.originalColorButton = addButton(*controls.settings, { 135, 62, 180, 36 }, "Original colours", actionFor);
    controls.originalColorButton->setSelected(true);
    addButton(*controls.settings, { 110, 150, 100, 36 }, "Close", actionFor);
    return controls;
}
