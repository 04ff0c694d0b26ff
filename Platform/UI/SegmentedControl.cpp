/*
 * Draws a row of equal-width segments, each showing its image if it has one and its title
 * otherwise, and finds the segment a lifted finger lands on. Titles and images are kept in two
 * parallel vectors that creation and insertion grow together, so an index valid for one is valid
 * for the other. A selection change from code or from a touch redraws the control and sends
 * ValueChanged; a momentary control holds the touched segment as selected only while that message
 * is sent.
 */
#include "Platform/UI/SegmentedControl.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Touch.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

const Color titleColor { 1, 1, 1, 1 };
const Color dividerColor { 0, 0, 0, 0.5 };
constexpr double selectedShade = 0.5;

}

std::shared_ptr<SegmentedControl> SegmentedControl::create(std::vector<std::string> titles, const Rect& frame)
{
    auto control = std::make_shared<SegmentedControl>(frame);
    // images_ is sized from titles before titles is moved from; drawRect indexes both vectors with
    // the same index.
    control->images_.resize(titles.size());
    control->titles_ = std::move(titles);
    return control;
}

SegmentedControl::SegmentedControl(const Rect& frame)
    : Control(frame)
{
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const
{
    if (index < 0 || index >= numberOfSegments())
        return {};
    return titles_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setTitleForSegmentAtIndex(std::string title, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    titles_[static_cast<std::size_t>(index)] = std::move(title);
    setNeedsDisplay();
}

std::optional<Image> SegmentedControl::imageForSegmentAtIndex(int index) const
{
    if (index < 0 || index >= numberOfSegments())
        return std::nullopt;
    return images_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setImageForSegmentAtIndex(std::optional<Image> image, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    images_[static_cast<std::size_t>(index)] = std::move(image);
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitle(std::string title, int index)
{
    index = std::clamp(index, 0, numberOfSegments());
    titles_.insert(titles_.begin() + index, std::move(title));
    // Inserts an empty image slot at the same place, keeping images_ aligned with titles_.
    images_.emplace(images_.begin() + index);
    // Keeps the same segment selected after the shift: selected 2 with an insert at 1 becomes 3.
    // noSegment (−1) is never at or above a clamped index, so no selection stays none.
    if (selected_ >= index)
        ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // Any out-of-range index, noSegment included, maps to noSegment; reselecting the current
    // segment sends nothing.
    if (index < 0 || index >= numberOfSegments())
        index = noSegment;
    if (index == selected_)
        return;
    selected_ = index;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvents::ValueChanged);
}

void SegmentedControl::setSegmentedControlStyle(SegmentedControlStyle style)
{
    style_ = style;
    setNeedsDisplay();
}

void SegmentedControl::setTintColor(Color color)
{
    tintColor_ = color;
    setNeedsDisplay();
}

int SegmentedControl::segmentAtPoint(Point point) const
{
    if (!pointInside(point) || titles_.empty())
        return noSegment;
    // Each segment gets an equal share of the width: 300 points over 3 segments gives 100 each, so
    // x = 250 lands in segment 2. The clamp keeps an x on the right edge from becoming
    // numberOfSegments.
    const double width = bounds().size.width / numberOfSegments();
    return std::clamp(static_cast<int>(std::floor((point.x - bounds().minX()) / width)), 0, numberOfSegments() - 1);
}

Rect SegmentedControl::rectForSegmentAtIndex(int index) const
{
    const Rect b = bounds();
    const double width = titles_.empty() ? 0.0 : b.size.width / numberOfSegments();
    // The index is not checked, so one out of range gives a rect outside the control; with no
    // segments the width is 0.
    return { b.minX() + index * width, b.minY(), width, b.size.height };
}

void SegmentedControl::touchesEnded(const Touches& touches, const Event& event)
{
    // Only the first touch decides the segment; a lift outside the bounds selects nothing.
    const int segment = segmentAtPoint(touches.front()->locationInView(this));
    Control::touchesEnded(touches, event);
    if (segment == noSegment)
        return;
    if (!momentary_)
        return setSelectedSegmentIndex(segment);
    // The actions read the segment while it is selected, then it lets go.
    selected_ = segment;
    sendActionsForControlEvents(ControlEvents::ValueChanged);
    selected_ = noSegment;
}

void SegmentedControl::drawRect(BitmapContext& context, const Rect&)
{
    const Font font = Font::boldSystemFont(style_ == SegmentedControlStyle::Bar ? 12.0 : 14.0);
    for (int index = 0; index < numberOfSegments(); ++index) {
        const Rect segment = rectForSegmentAtIndex(index);
        // The selected segment is the tint at half brightness; the others use the tint as it is,
        // and alpha is never shaded.
        const double shade = index == selected_ ? selectedShade : 1.0;
        context.setFillColor(
            Color { tintColor_.red * shade, tintColor_.green * shade, tintColor_.blue * shade, tintColor_.alpha });
        context.fillRect(segment);
        // A one-point divider is drawn on the left edge of every segment but the first.
        if (index > 0) {
            context.setFillColor(dividerColor);
            context.fillRect({ segment.minX(), segment.minY(), 1, segment.size.height });
        }
        // An image, drawn centred at its own size, takes the title's place entirely.
        if (const auto& image = images_[static_cast<std::size_t>(index)]) {
            const Size size = image->size();
            context.drawImageInRect(
                *image, { segment.midX() - size.width / 2, segment.midY() - size.height / 2, size.width, size.height });
            continue;
        }
        const double lineHeight = font.lineHeight();
        context.setFillColor(titleColor);
        // The title is inset two points on each side and truncated at its tail when it is too
        // wide.
        context.drawTextInRect(titleForSegmentAtIndex(index),
            { segment.minX() + 2, segment.midY() - lineHeight / 2, segment.size.width - 4, lineHeight }, font,
            TextAlignment::Center, LineBreakMode::TailTruncation);
    }
}

}
