/*
 * Draws a centred row of dots, one per page, with the current page's dot lit, and moves one page
 * when a tap ends in the control's left or right half. The page count is kept at zero or more, and
 * the current page is re-clamped whenever the count changes. ValueChanged is sent only when the
 * page actually moves.
 */
#include "Platform/UI/PageControl.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/Touch.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double dotSide = 7.0;
constexpr double dotSpacing = 16.0;
constexpr Color litDot { 1.0, 1.0, 1.0, 1.0 };
constexpr Color dimDot { 1.0, 1.0, 1.0, 0.35 };

}

std::shared_ptr<PageControl> PageControl::create(const Rect& frame)
{
    return std::make_shared<PageControl>(frame);
}

PageControl::PageControl(const Rect& frame)
    : Control(frame)
{
}

void PageControl::setNumberOfPages(int pages)
{
    numberOfPages_ = std::max(pages, 0);
    setCurrentPage(currentPage_);
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page)
{
    // The range is 0 to pages−1, or just 0 when there are no pages. With 3 pages,
    // setCurrentPage(5) gives 2.
    currentPage_ = std::clamp(page, 0, std::max(numberOfPages_ - 1, 0));
    setNeedsDisplay();
}

void PageControl::touchesEnded(const Touches& touches, const Event& event)
{
    // The location is read before the base class handles the touch.
    const bool inside = !touches.empty() && bounds().containsPoint(touches.front()->locationInView(this));
    const double x = touches.empty() ? 0.0 : touches.front()->locationInView(this).x;
    Control::touchesEnded(touches, event);
    if (!inside || !isEnabled())
        return;
    const int before = currentPage_;
    // The right half steps forward and the left half back. In a 100-wide control, x 60 gives +1.
    // On the last page a right tap clamps back, so no event is sent.
    setCurrentPage(currentPage_ + (x >= bounds().midX() ? 1 : -1));
    if (currentPage_ != before)
        sendActionsForControlEvents(ControlEvents::ValueChanged);
}

void PageControl::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    // With 4 pages the row is 3×16+7 = 55 wide; centred in a 100-wide control, the first dot
    // starts at x 22.5.
    const double width = numberOfPages_ > 0 ? (numberOfPages_ - 1) * dotSpacing + dotSide : 0.0;
    double x = b.midX() - width / 2;
    for (int page = 0; page < numberOfPages_; ++page) {
        context.setFillColor(page == currentPage_ ? litDot : dimDot);
        context.fillEllipseInRect({ x, b.midY() - dotSide / 2, dotSide, dotSide });
        x += dotSpacing;
    }
}

}
