/*
 * Draws the pin at fixed spots in its 32 x 39 bounds around tipInBounds() and colours the head by
 * pinColor_. When a finger lifts, it hands its annotation to the nearest enclosing MapView for
 * selection.
 */
#include "Platform/UI/PinAnnotationView.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/MapView.h"

namespace platform {

namespace {

Color headColour(PinAnnotationColor color)
{
    // Red, and any value not listed, falls through to the red return below.
    switch (color) {
    case PinAnnotationColor::Green:
        return { 0.2, 0.75, 0.25, 1 };
    case PinAnnotationColor::Purple:
        return { 0.6, 0.3, 0.8, 1 };
    case PinAnnotationColor::Red:
        break;
    }
    return { 0.85, 0.1, 0.1, 1 };
}

}

std::shared_ptr<PinAnnotationView> PinAnnotationView::create(
    std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
{
    return std::make_shared<PinAnnotationView>(std::move(annotation), std::move(reuseIdentifier));
}

PinAnnotationView::PinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : View({ 0, 0, width, height })
    , annotation_(std::move(annotation))
    , reuseIdentifier_(std::move(reuseIdentifier))
{
    setAccessibilityLabel("Pin");
}

void PinAnnotationView::setPinColor(PinAnnotationColor color)
{
    pinColor_ = color;
    // The head colour is painted in drawRect, so a new colour needs a redraw.
    setNeedsDisplay();
}

void PinAnnotationView::drawRect(BitmapContext& context, const Rect&)
{
    const Point tip = tipInBounds();
    // The shadow falls to the right of the needle, as on a map lit from the top left.
    context.setFillColor({ 0, 0, 0, 0.25 });
    // With the tip at (10, 38) the shadow is the ellipse at (8, 35), 14 wide and 4 high, reaching
    // 12 points right of the tip.
    context.fillEllipseInRect({ tip.x - 2, tip.y - 3, 14, 4 });
    context.setStrokeColor({ 0.45, 0.45, 0.45, 1 });
    context.setLineWidth(2);
    Path needle;
    // The needle runs straight down from inside the head (y 12) to the tip.
    needle.moveToPoint({ tip.x, 12 });
    needle.addLineToPoint(tip);
    context.strokePath(needle);
    context.setFillColor(headColour(pinColor_));
    // A 14-point head centred on the needle at (10, 8).
    context.fillEllipseInRect({ tip.x - 7, 1, 14, 14 });
    context.setFillColor({ 1, 1, 1, 0.7 });
    // A small light spot up and left of the head's centre.
    context.fillEllipseInRect({ tip.x - 4, 4, 4, 4 });
}

void PinAnnotationView::touchesEnded(const Touches&, const Event&)
{
    // Walks up the superviews to the first MapView; with none, the touch is not passed on to any
    // responder.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto map = std::dynamic_pointer_cast<MapView>(view)) {
            map->selectAnnotation(annotation_, true);
            return;
        }
    }
}

}
