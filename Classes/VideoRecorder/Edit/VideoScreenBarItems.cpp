/*
 * Builds a transparent view as tall as a navigation bar that holds one image button labelled with
 * the localized "Done" text, placed either centred or flush right; the button takes the bundle
 * image's own size, or a fixed fallback size when the image cannot be loaded.
 */
#include "Classes/VideoRecorder/Edit/VideoScreenBarItems.h"

#include "Classes/ImageEdit/EditScreenFurniture.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationBar.h"

namespace VideoScreenBarItems {

namespace {

constexpr double buttonTop = 6.0;
constexpr platform::Size missingImageSize { 52, 30 };

}

std::shared_ptr<platform::View> doneButtonView(double width, DoneAlignment alignment, std::function<void()> action)
{
    auto container = platform::View::create({ 0, 0, width, platform::NavigationBar::height });
    container->setBackgroundColor(std::nullopt);
    const auto image = platform::BundleImages::named("Done.png");
    const platform::Size size = image ? image->size() : missingImageSize;
    // For a width of 100 and an image 52 wide, Centre gives x = 24 and Right gives x = 48.
    const double x = alignment == DoneAlignment::Centre ? (width - size.width) / 2 : width - size.width;
    container->addSubview(EditScreenFurniture::imageButton(
        { { x, buttonTop }, size }, { "Done.png", "", "" }, platform::localizedString("Done"), std::move(action)));
    return container;
}

}
