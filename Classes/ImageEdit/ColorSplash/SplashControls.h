#pragma once

#include "Platform/UI/Control.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class View;
}

// The colour splash's controls: the strip along the bottom (brush panel, colour brush, grey
// brush, move, undo, done) and the brush panel over the picture (five tints, tint or the photo's
// own colours, close). Each is named by its label for people and the simulator; what it does
// comes from the screen.
struct SplashControls {
    using Action = std::function<void(platform::Control*)>;

    // The strip and the hidden panel, added to `root`; `actionFor` answers each label's action.
    static SplashControls build(platform::View& root, const std::function<Action(const std::string&)>& actionFor);
    // The tint a panel button's tag chooses: 1 to 4 as they are, any other tag 0.
    static int tintCode(int tag);
    // The tint's button images, light when normal and dark when chosen.
    static void showTint(platform::Button& button, int code);

    std::shared_ptr<platform::View> strip;
    std::shared_ptr<platform::Button> settingsButton;
    std::shared_ptr<platform::Button> colorBrushButton;
    std::shared_ptr<platform::Button> greyBrushButton;
    std::shared_ptr<platform::Button> panButton;
    std::shared_ptr<platform::Button> undoButton;
    std::shared_ptr<platform::View> settings;
    // The five tint buttons, tagged 0 to 4, and nothing else.
    std::shared_ptr<platform::View> tintButtons;
    std::shared_ptr<platform::Button> colorButton;
    std::shared_ptr<platform::Button> originalColorButton;
};
