/*
 * Renders a one-line title, centred, into a fixed-size bitmap at the main screen's scale, filled
 * in the given colour.
 */
#include "Classes/QuickRoll/LabelImage.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Screen.h"

namespace {

constexpr platform::Size labelSize { 100, 24 };
constexpr double fontSize = 14;
constexpr double smallestFontSize = 10;

}

std::optional<platform::Image> imageFromLabel(std::string_view text, platform::Color color)
{
    auto context = platform::BitmapContext::createImageContext(
        labelSize, false, platform::Screen::mainScreen().scale());
    if (!context)
        return std::nullopt;
    const auto verdana = platform::Font::named("Verdana", fontSize);
    // The point size shrinks to fit the label's width, but not below 10. Text still too long is
    // cut at its tail.
    const auto font = verdana.withSize(verdana.fittingPointSize(text, labelSize.width, smallestFontSize));
    const double lineHeight = font.lineHeight();
    context->setFillColor(color);
    // The line is centred vertically: a line height of 17 puts its top at (24 - 17) / 2 = 3.5.
    context->drawTextInRect(text, { 0, (labelSize.height - lineHeight) / 2, labelSize.width, lineHeight }, font,
        platform::TextAlignment::Center, platform::LineBreakMode::TailTruncation);
    return context->makeImage();
}
