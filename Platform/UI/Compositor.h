#pragma once

#include "Platform/Graphics/Image.h"

#include <optional>

namespace platform {

class View;

// Renders a view tree as a person would see it, where animations have it at this moment (the
// presentation values): backgrounds, pictures fitted by content mode,
// drawn views, text, borders and rounded corners, alpha, transforms, clipping, and the last
// frame each GL view presented. One call serves screenshots and the screen grabs of the
// camera and the recorder, so it is kept cheap: pictures are converted once and cached.
// Main thread only, like every other use of views.
class Compositor {
public:
    // The key window at the screen's scale with the status bar over it, as the screen shows
    // them; empty when there is no key window.
    static std::optional<Image> renderKeyWindow();
    // The view and everything in it, over black, at `scale` pixels per point.
    static std::optional<Image> renderView(View& view, double scale);

private:
    // `overlay`, when given, is drawn over the view in the view's coordinates.
    static std::optional<Image> render(View& view, double scale, View* overlay);
};

}
