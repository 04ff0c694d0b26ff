/*
 * Pure geometry for the full-screen viewer. place fits a medium into the view and picks the part
 * of its texture to show, restOffset gives the move a rectangle needs to come to rest, and tripled
 * grows a rectangle by its own size on every side.
 */
#include "Classes/MediaBrowser/ViewerGeometry.h"

#include <algorithm>
#include <cmath>

namespace ViewerGeometry {

namespace {

// Above this share of the view a medium is large enough to be cropped to the view.
constexpr double largeShare = 0.75;
// Proportions this close to the view's are cropped rather than letterboxed.
constexpr double aspectTolerance = 0.2;

}

Placement place(platform::Size view, platform::Size medium, bool fit)
{
    // A medium of unknown size is taken as the view's.
    if (medium.width <= 0 || medium.height <= 0)
        medium = view;
    const platform::Size box = fit
        ? view
        : platform::Size { std::min(view.width, medium.width), std::min(view.height, medium.height) };
    const double viewAspect = view.width / view.height;
    const double mediumAspect = medium.width / medium.height;
    const bool large = medium.width > largeShare * view.width || medium.height > largeShare * view.height;
    // Example: view 320 x 480 (aspect 0.667) and medium 300 x 480 (0.625) is large and 0.042
    // apart, so it fills the view; since 0.667 > 0.625, share is 0.9375 and the texture shows y
    // 0.03125 to 0.96875.
    if (fit && large && std::fabs(viewAspect - mediumAspect) <= aspectTolerance) {
        Placement filled { { 0, 0, view.width, view.height } };
        if (viewAspect < mediumAspect) {
            const double share = viewAspect / mediumAspect;
            filled.texture = { (1 - share) / 2, 0, share, 1 };
        } else {
            const double share = mediumAspect / viewAspect;
            filled.texture = { 0, (1 - share) / 2, 1, share };
        }
        return filled;
    }
    platform::Size size;
    // A medium wider than the box takes the box's full width with its height from its aspect;
    // otherwise it takes the box's full height.
    if (mediumAspect > box.width / box.height)
        size = { box.width, box.width / mediumAspect };
    else
        size = { box.height * mediumAspect, box.height };
    return { { (view.width - size.width) / 2, (view.height - size.height) / 2, size.width, size.height } };
}

platform::Point restOffset(const platform::Rect& rect, platform::Size view)
{
    double x = rect.minX();
    // Clamping keeps the edges covering the view: view 320 and rect x 50 width 640 gives clamp(50,
    // -320, 0) = 0, a move of -50.
    if (rect.width() >= view.width)
        x = std::clamp(x, view.width - rect.width(), 0.0);
    else
        x = (view.width - rect.width()) / 2;
    double y = rect.minY();
    if (rect.height() >= view.height)
        y = std::clamp(y, view.height - rect.height(), 0.0);
    return { x - rect.minX(), y - rect.minY() };
}

platform::Rect tripled(const platform::Rect& rect)
{
    return rect.insetBy(-rect.width(), -rect.height());
}

}
