#pragma once

#include "Platform/Graphics/Geometry.h"

namespace platform {

// The handset's one screen: 320 x 480 points, at one or two pixels per point.
class Screen {
public:
    static Screen& mainScreen();

    Rect bounds() const { return { 0, 0, 320, 480 }; }
    // The whole screen: the application runs with the status bar hidden.
    Rect applicationFrame() const { return bounds(); }
    double scale() const;

private:
    Screen() = default;
};

}
