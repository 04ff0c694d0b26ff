/*
 * Draws a still activity spinner as twelve spokes whose opacity falls away from the first. The
 * start and stop calls only flip a flag and the view's hidden state. The view starts hidden and
 * ignores touches, and shows only once startAnimating is called.
 */
#include "Platform/UI/ActivityIndicatorView.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Path.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr int spokeCount = 12;

double sideFor(ActivityIndicatorViewStyle style)
{
    // WhiteLarge is 37 points square, White and Gray are 20.
    return style == ActivityIndicatorViewStyle::WhiteLarge ? 37.0 : 20.0;
}

}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(ActivityIndicatorViewStyle style)
{
    return std::make_shared<ActivityIndicatorView>(style);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View({ 0, 0, sideFor(style), sideFor(style) })
    , style_(style)
{
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicatorView::startAnimating()
{
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating()
{
    animating_ = false;
    // With hiding turned off the spinner stays on screen when stopped; turning hiding back on
    // hides it at once if it is not spinning.
    if (hidesWhenStopped_)
        setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    hidesWhenStopped_ = hides;
    if (hides && !animating_)
        setHidden(true);
}

void ActivityIndicatorView::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    const double radius = std::min(b.width(), b.height()) / 2.0;
    // Gray strokes mid-grey; both white styles stroke full white.
    const double level = style_ == ActivityIndicatorViewStyle::Gray ? 0.5 : 1.0;
    // For the 37-point large style the radius is 18.5, so lines are 3.7 wide and run from 8.3 to
    // 16.7 points from the centre.
    context.setLineWidth(radius / 5.0);
    for (int i = 0; i < spokeCount; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / spokeCount;
        const double dx = std::cos(angle);
        const double dy = std::sin(angle);
        // Each spoke fades a little more behind the leading one, as a still of the spin.
        context.setStrokeColor(Color::white(level, 1.0 - 0.7 * i / spokeCount));
        Path spoke;
        spoke.moveToPoint({ b.midX() + dx * radius * 0.45, b.midY() + dy * radius * 0.45 });
        spoke.addLineToPoint({ b.midX() + dx * radius * 0.9, b.midY() + dy * radius * 0.9 });
        context.strokePath(spoke);
    }
}

}
