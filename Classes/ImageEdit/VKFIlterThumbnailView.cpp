/*
 * Shows one filtered thumbnail. didCreateThumbnail stores the picture and asks for a redraw.
 * drawRect then paints the frame image over the bounds, outlines a rounded inner box and centres
 * the picture inside it. A finished touch is passed to the delegate, if one is set.
 */
#include "Classes/ImageEdit/VKFIlterThumbnailView.h"

#include "Classes/ImageEdit/VKThumbAnimateProtocol.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/BundleImages.h"

std::shared_ptr<VKFIlterThumbnailView> VKFIlterThumbnailView::initWithFrame(const platform::Rect& frame)
{
    return std::make_shared<VKFIlterThumbnailView>(frame);
}

VKFIlterThumbnailView::VKFIlterThumbnailView(const platform::Rect& frame)
    : View(frame)
{
}

void VKFIlterThumbnailView::didCreateThumbnail(platform::Image image)
{
    // Each removal shrinks subviews(), so taking back() every time ends the loop when the list is
    // empty.
    while (!subviews().empty())
        subviews().back()->removeFromSuperview();
    mThumbnailImage_ = std::move(image);
    setNeedsDisplay();
}

void VKFIlterThumbnailView::touchesEnded(const platform::Touches& /*touches*/, const platform::Event& /*event*/)
{
    if (mDelegate_)
        mDelegate_->animateThumbView(*this);
}

void VKFIlterThumbnailView::drawRect(platform::BitmapContext& context, const platform::Rect& /*rect*/)
{
    context.clearRect(bounds());
    if (auto frame = platform::BundleImages::named("ThumbnailButton.png"))
        context.drawImageInRect(*frame, bounds());
    // For an 80×80 thumbnail this gives {15, 8, 50, 50}: 15 points in on each side, then 7 points
    // up. That matches the 50×50 pictures the filter controller renders.
    const platform::Rect inner = bounds().insetBy(15, 15).offsetBy(0, -7);
    platform::Path rounded;
    rounded.addRoundedRect(inner, 5);
    // Saving the state keeps the stroke colour, line width and clip from reaching later drawing.
    context.saveGState();
    context.setStrokeColor({ 0, 0, 0, 1 });
    context.setLineWidth(3);
    context.strokePath(rounded);
    // The outline is stroked before the clip, so its outer half is not cut off. The picture drawn
    // afterwards is confined to the rounded box.
    context.clipToPath(rounded);
    if (mThumbnailImage_) {
        const platform::Size size = mThumbnailImage_->size();
        // The picture keeps its own size rather than being scaled. Any part larger than the inner
        // box is cut off by the clip.
        const platform::Rect centred { { inner.midX() - size.width / 2, inner.midY() - size.height / 2 }, size };
        context.drawImageInRect(*mThumbnailImage_, centred);
    }
    context.restoreGState();
}
