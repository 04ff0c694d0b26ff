/*
 * Keeps an optional picture and draws it over the whole rectangle being drawn; setting one asks
 * for a redraw, and with none nothing is drawn.
 */
#include "Classes/ImageEdit/VKEditorView.h"

#include "Platform/Graphics/BitmapContext.h"

std::shared_ptr<VKEditorView> VKEditorView::initWithFrame(const platform::Rect& frame)
{
    return std::make_shared<VKEditorView>(frame);
}

VKEditorView::VKEditorView(const platform::Rect& frame)
    : View(frame)
{
}

void VKEditorView::setMImage(std::optional<platform::Image> image)
{
    mImage_ = std::move(image);
    setNeedsDisplay();
}

void VKEditorView::drawRect(platform::BitmapContext& context, const platform::Rect& rect)
{
    if (!mImage_)
        return;
    // Low interpolation keeps the scaling quick; the picture's shape is not kept.
    context.setInterpolationQuality(platform::InterpolationQuality::Low);
    context.drawImageInRect(*mImage_, rect);
}
