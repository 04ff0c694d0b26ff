/*
 * Paints a 9-point track across the full width, centred vertically, then a fill from its left edge
 * whose width is the progress fraction, in colours chosen by the style.
 */
#include "Platform/UI/ProgressView.h"

#include "Platform/Graphics/BitmapContext.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double trackThickness = 9.0;

}

std::shared_ptr<ProgressView> ProgressView::create(ProgressViewStyle style, const Rect& frame)
{
    return std::make_shared<ProgressView>(style, frame);
}

ProgressView::ProgressView(ProgressViewStyle style, const Rect& frame)
    : View(frame)
    , style_(style)
{
    // Clears the background colour so that only the track and fill are painted.
    setBackgroundColor(std::nullopt);
}

void ProgressView::setProgress(float progress)
{
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void ProgressView::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    const Rect track { b.minX(), b.midY() - trackThickness / 2, b.size.width, trackThickness };
    const bool bar = style_ == ProgressViewStyle::Bar;
    context.setFillColor(bar ? Color { 1, 1, 1, 0.9 } : Color { 0.85, 0.85, 0.85, 1 });
    context.fillRect(track);
    context.setFillColor(bar ? Color { 0.25, 0.45, 0.85, 1 } : Color { 0.2, 0.5, 1.0, 1 });
    // A width of 200 at progress 0.25 fills the left 50 points; at 0 the fill has no width.
    context.fillRect({ track.minX(), track.minY(), track.size.width * progress_, track.size.height });
}

}
