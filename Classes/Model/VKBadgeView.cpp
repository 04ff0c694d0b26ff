/*
 * Draws the camera's badge: a bundled red disc image stretched over the rect, with the
 * pending-save number drawn in white on top. setBageNumber stores the number and marks the view
 * for redraw. drawRect picks a font size that fits the number's text, and numberRect centres that
 * text.
 */
#include "Classes/Model/VKBadgeView.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/BundleImages.h"

#include <algorithm>
#include <string>

using platform::Font;
using platform::Rect;

namespace {

constexpr double largestFontSize = 16.0;
constexpr double smallestFontSize = 10.0;
constexpr double numberWidth = 16.0;

Font numberFont(const std::string& text)
{
    // The text is measured with the 16-point system font, then the font is rebuilt at whatever
    // size fittingPointSize returns.
    return Font::systemFont(Font::systemFont(largestFontSize).fittingPointSize(text, numberWidth, smallestFontSize));
}

// The number's line centred in the rect, one point lower from two digits on.
Rect numberRect(int number, const Rect& rect, const Font& font)
{
    auto size = font.sizeOfText(std::to_string(number));
    // The width is capped at 16, so text still too wide at 10 points is clipped, not centred
    // wider. For example, text 12 wide in a 24-wide rect starts at minX + 6.
    double width = std::min(size.width, numberWidth);
    // The drop applies from 10 upward; for example, 9 gets no drop and 10 is one point lower.
    double drop = number > 9 ? 1.0 : 0.0;
    return { rect.minX() + (rect.width() - width) / 2, rect.minY() + (rect.height() - size.height) / 2 + drop, width,
        size.height };
}

}

std::shared_ptr<VKBadgeView> VKBadgeView::initWithFrame(const Rect& frame)
{
    return std::make_shared<VKBadgeView>(frame);
}

VKBadgeView::VKBadgeView(const Rect& frame)
    : View(frame)
{
    // With no background colour, only the disc and the number are painted.
    setBackgroundColor(std::nullopt);
}

void VKBadgeView::setBageNumber(int number)
{
    mBadgeNumber_ = number;
    setNeedsDisplay();
}

void VKBadgeView::drawRect(platform::BitmapContext& context, const Rect& rect)
{
    // If the image cannot be loaded, only the number is drawn.
    if (const auto image = platform::BundleImages::named("RedCircle_For Numbers.png"))
        context.drawImageInRect(*image, rect);
    auto text = std::to_string(mBadgeNumber_);
    auto font = numberFont(text);
    context.setFillColor({ 1, 1, 1, 1 });
    context.drawTextInRect(text, numberRect(mBadgeNumber_, rect, font), font, platform::TextAlignment::Center,
        platform::LineBreakMode::Clip);
}
