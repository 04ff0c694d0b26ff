#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/Control.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Button;
class ImageView;
class View;
}

// The pieces of the photo editor's screen that are the same whatever the photo: image buttons
// named for people and tests by their label, the options menu's grid of tools, the title view
// and the saving animation.
namespace EditScreenFurniture {

struct ButtonImages {
    std::string_view normal;
    std::string_view highlighted;
    std::string_view disabled;
};

// A button showing the bundle pictures for its states, running `action` on touch-up inside.
std::shared_ptr<platform::Button> imageButton(
    const platform::Rect& frame, const ButtonImages& images, const std::string& label, std::function<void()> action);

struct BarItem {
    ButtonImages images;
    std::string label;
    std::function<void()> action;
};
// The strip "BottomStrip.png" with the items' buttons side by side, in the items' order.
std::shared_ptr<platform::View> bottomBar(const platform::Rect& frame, const std::vector<BarItem>& items,
    std::vector<std::shared_ptr<platform::Button>>& buttons);

// A 60 x 44 view for a navigation-bar item holding the picture's button, centred.
std::shared_ptr<platform::View> barButtonContainer(std::string_view image, const std::string& label,
    std::function<void()> action, std::shared_ptr<platform::Button>& button);

struct MenuItem {
    std::string title;
    std::function<void()> action;
};
// The tools in a grid of three columns over a dark panel whose bottom edge is at `bottom`; the
// buttons come back in the items' order.
std::shared_ptr<platform::View> optionsMenu(
    double bottom, const std::vector<MenuItem>& items, std::vector<std::shared_ptr<platform::Button>>& buttons);

// The localised title in the editor's own face and colour.
std::shared_ptr<platform::View> titleView(const std::string& title);

// The 60 x 60 loader turning through "Loader_1.png" to "Loader_8.png" in 0.8 s, and the saving
// text under it, both centred horizontally in a view of that width and hidden.
std::shared_ptr<platform::ImageView> savingIndicator(double width);
std::shared_ptr<platform::ImageView> savingText(double width);

}
