/*
 * Keeps an optional picture and draws it fitted into the rectangle being drawn; setting a picture
 * replaces the old one and asks for a redraw, and with no picture the view draws nothing.
 */
#include "Classes/ImageEdit/VKEditPreview.h"

#include "Classes/Model/VKDeviceHelpers.h"
#include "Platform/Graphics/BitmapContext.h"

std::shared_ptr<VKEditPreview> VKEditPreview::initWithFrame(const platform::Rect& frame)
{
    return std::make_shared<VKEditPreview>(frame);
}

VKEditPreview::VKEditPreview(const platform::Rect& frame)
    : View(frame)
{
}

void VKEditPreview::setImage(std::optional<platform::Image> image)
{
    mImage_ = std::move(image);
    setNeedsDisplay();
}

void VKEditPreview::drawRect(platform::BitmapContext& context, const platform::Rect& rect)
{
    if (!mImage_)
        return;
    const platform::Size size = mImage_->size();
    // The target rectangle comes from the picture's own width and height, so its shape is kept.
    context.drawImageInRect(*mImage_, aspectFitRect(size.width, size.height, rect));
}
