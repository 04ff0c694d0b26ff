/*
 * Builds the pictures the editor saves, each on its own bitmap context. The stamp's text and
 * colour come from user defaults, and its band and font size come from the picture's size. The
 * resolution index picks a scale for the full picture. Each drawing function answers nothing when
 * its context cannot be made.
 */
#include "Classes/ImageEdit/EditedPhotoRendering.h"

#include "Classes/Model/ImageResize.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"

namespace EditedPhotoRendering {

namespace {

// Point sizes the stamp font may take: fitting starts at the first and stops shrinking at the
// second, after which the text is cut at its tail when drawn.
constexpr double stampStartSize = 20.0;
constexpr double stampSmallestSize = 5.0;
// The stamp's top sits this many text heights above the bottom edge.
constexpr double stampLift = 1.3;
// Of the picture's width, kept clear right of the stamp.
constexpr double stampRightMargin = 0.02;

platform::Font stampFont(const std::string& text, double width)
{
    const platform::Font start = platform::Font::systemFont(stampStartSize);
    return start.withSize(start.fittingPointSize(text, width, stampSmallestSize));
}

// A channel missing from the saved dictionary reads as 0, so a colour with only red set draws pure
// red.
double component(const platform::Value::Dictionary& colour, std::string_view key)
{
    const platform::Value* value = colour.find(key);
    return value ? value->doubleValue() : 0.0;
}

}

std::string copyrightText()
{
    const auto text = platform::UserDefaults::standard().stringForKey(VKSettingsKeys::CopyrightText);
    if (text && !text->empty())
        return *text;
    return platform::localizedString("Copyright");
}

platform::Color copyrightColor()
{
    // With no saved colour the stamp is opaque black; no alpha is read from the setting, so both
    // paths give alpha 1.
    const auto colour = platform::UserDefaults::standard().dictionaryForKey(VKSettingsKeys::CopyrightColor);
    if (!colour)
        return { 0.0, 0.0, 0.0, 1.0 };
    return { component(*colour, VKSettingsKeys::CopyrightRed), component(*colour, VKSettingsKeys::CopyrightGreen),
        component(*colour, VKSettingsKeys::CopyrightBlue), 1.0 };
}

platform::Rect copyrightRect(const platform::Size& size, const std::string& text, double hiddenBottom)
{
    // Example: a 1000 × 800 picture with a 24-point line height and no hidden bottom gives width
    // 980 and a band at y = 800 − 1.3 × 24 = 768.8, 24 high, so 7.2 points stay clear below it.
    const double width = size.width * (1 - stampRightMargin);
    const double textHeight = stampFont(text, width).lineHeight();
    return { 0, size.height - hiddenBottom - stampLift * textHeight, width, textHeight };
}

std::optional<platform::Image> drawCopyrightOnImage(
    const platform::Image& image, const std::string& text, const platform::Color& color, double hiddenBottom)
{
    const platform::Size size = image.size();
    auto context = platform::BitmapContext::createImageContext(size, true, 1.0);
    if (!context)
        return std::nullopt;
    context->drawImageInRect(image, { 0, 0, size.width, size.height });
    context->setFillColor(color);
    const platform::Rect band = copyrightRect(size, text, hiddenBottom);
    context->drawTextInRect(text, band, stampFont(text, band.size.width), platform::TextAlignment::Right,
        platform::LineBreakMode::TailTruncation);
    return context->makeImage();
}

std::optional<platform::Image> resizeImageResolution(const platform::Image& image, int resolution)
{
    const platform::Size size = image.size();
    // Example: a 4000 × 3000 picture becomes 1000 × 750 for index 0 and 2000 × 1500 for index 1;
    // index 2 redraws only when the stored orientation is not already up.
    switch (resolution) {
    case 0:
        return resizedImageInterpolationQuality(
            image, { size.width / 4, size.height / 4 }, platform::InterpolationQuality::High);
    case 1:
        return resizedImageInterpolationQuality(
            image, { size.width / 2, size.height / 2 }, platform::InterpolationQuality::High);
    case 2:
        if (image.orientation() == platform::ImageOrientation::Up)
            return image;
        return image.upright();
    default:
        return image;
    }
}

std::optional<platform::Image> redrawAtPixelSize(const platform::Image& image, int width, int height)
{
    auto context = platform::BitmapContext::createImageContext(
        { static_cast<double>(width), static_cast<double>(height) }, true, 1.0);
    if (!context)
        return std::nullopt;
    context->drawImageInRect(image, { 0, 0, static_cast<double>(width), static_cast<double>(height) });
    return context->makeImage();
}

}
