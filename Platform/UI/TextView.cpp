/*
 * A multi-line text field that keeps the text field's editing and delegate calls, but turns Return
 * into a newline and draws its text wrapped to the inset width, from the top down.
 */
#include "Platform/UI/TextView.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/TextWrapping.h"

namespace platform {

namespace {

constexpr double inset = 4;
const Color placeholderColour { 0.7, 0.7, 0.7, 1 };
const Color textColour { 0, 0, 0, 1 };

}

std::shared_ptr<TextView> TextView::create(const Rect& frame)
{
    return std::make_shared<TextView>(frame);
}

TextView::TextView(const Rect& frame)
    : TextField(frame)
{
}

void TextView::pressReturn()
{
    // Goes through insertText, so the delegate may still refuse the newline.
    insertText("\n");
}

void TextView::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    const bool showsPlaceholder = text().empty();
    const double lineHeight = font().lineHeight();
    const double width = b.size.width - 2 * inset;
    auto lines = wrapText(showsPlaceholder ? placeholder() : text(), font(), width);
    context.setFillColor(showsPlaceholder ? placeholderColour : textColour);
    double y = b.minY() + inset;
    for (const auto& line : lines) {
        // With height 50, inset 4 and line height 20, lines start at 4 and 24; the third would
        // span 44 to 64 and is dropped.
        if (y + lineHeight > b.maxY())
            break;
        context.drawTextInRect(line, { b.minX() + inset, y, width, lineHeight }, font(), TextAlignment::Left,
            LineBreakMode::TailTruncation);
        y += lineHeight;
    }
}

}
