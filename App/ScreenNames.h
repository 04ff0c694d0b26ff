#pragma once

#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class View;
}

// The names a person calls what the key window shows by, and where the things so named are: a
// view's accessibility label or identifier, a button's title, a label's text, a text field's
// placeholder, a segment's title, the text of a page's link, and the parts a view draws itself
// (the thumbnails of a GL grid). Only what is shown counts: a hidden view, or one at alpha 0,
// hides its subviews too. Later subviews lie above earlier ones, and the topmost match wins.
class ScreenNames {
public:
    // What a command acts on.
    enum class Kind { Anything, TextField, Slider };

    // The topmost shown view of that kind with that name.
    static std::shared_ptr<platform::View> findView(const std::string& name, Kind kind = Kind::Anything);
    // Where a finger goes to touch what has that name, in window points.
    static std::optional<platform::Point> findTapPoint(const std::string& name);
    // Every name of that kind on the screen, in the order of the tree, each once, as typed.
    static std::vector<std::string> names(Kind kind);
    // A name as a person types it: between double quotes when it has blanks or is empty.
    static std::string typed(const std::string& name);
};
