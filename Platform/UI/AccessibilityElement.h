#pragma once

#include "Platform/Graphics/Geometry.h"

#include <string>

namespace platform {

// A part of a view that a person tells apart and touches, though no view of its own stands for it
// (a thumbnail that a GL grid draws): its name, where it lies in the view's bounds, and its state
// in a few words ("photo, selected").
struct AccessibilityElement {
    std::string label;
    Rect frame;
    std::string value;
};

}
