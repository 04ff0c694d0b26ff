/*
 * Draws a page's checkbox or radio button as a custom button with no background colour of its own,
 * repainted on every state change. drawRect centres a square as large as the shorter side of the
 * bounds, outlines it as a circle or a rounded square, fills it with the tint when selected and
 * white otherwise, and when selected marks it with a white dot or a white tick sized from that
 * square.
 */
#include "Platform/UI/WebCheckButton.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Path.h"

#include <algorithm>

namespace platform {

namespace {

constexpr Color tint { 0.0, 0.48, 1.0, 1.0 };
constexpr Color edge { 0.46, 0.46, 0.46, 1.0 };
constexpr Color paper { 1.0, 1.0, 1.0, 1.0 };

}

std::shared_ptr<WebCheckButton> WebCheckButton::create(Shape shape, const Rect& frame)
{
    return std::make_shared<WebCheckButton>(shape, frame);
}

WebCheckButton::WebCheckButton(Shape shape, const Rect& frame)
    : Button(ButtonType::Custom, frame)
    , shape_(shape)
{
    setBackgroundColor(std::nullopt);
}

void WebCheckButton::stateDidChange()
{
    Button::stateDidChange();
    // drawRect reads the selection each time it runs, so a state change must ask for a redraw or
    // the old mark stays on screen.
    setNeedsDisplay();
}

void WebCheckButton::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    const double side = std::min(b.size.width, b.size.height);
    const Rect box { b.midX() - side / 2, b.midY() - side / 2, side, side };
    const bool selected = isSelected();
    Path outline;
    // Inset by half a pixel so the 1-pixel stroke, centred on the path, stays inside the square;
    // the corner radius is side/7 but at least 1, so a 14-point square gets 2.
    if (shape_ == Shape::Round)
        outline.addEllipseInRect(box.insetBy(0.5, 0.5));
    else
        outline.addRoundedRect(box.insetBy(0.5, 0.5), std::max(1.0, side / 7));
    context.setFillColor(selected ? tint : paper);
    context.fillPath(outline);
    context.setLineWidth(1);
    context.setStrokeColor(selected ? tint : edge);
    context.strokePath(outline);
    if (!selected)
        return;
    context.setFillColor(paper);
    context.setStrokeColor(paper);
    if (shape_ == Shape::Round) {
        context.fillEllipseInRect(box.insetBy(side * 0.3, side * 0.3));
        return;
    }
    Path tick;
    tick.moveToPoint({ box.minX() + side * 0.22, box.minY() + side * 0.52 });
    tick.addLineToPoint({ box.minX() + side * 0.42, box.minY() + side * 0.72 });
    tick.addLineToPoint({ box.minX() + side * 0.78, box.minY() + side * 0.3 });
    // The tick is side/7 wide but never under 1.5: a 14-point square gives 2, a 7-point one 1.5.
    context.setLineWidth(std::max(1.5, side / 7));
    context.strokePath(tick);
}

}
