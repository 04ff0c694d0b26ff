/*
 * Shows the crop tool's picture and passes one finger's touches to a delegate that is not owned.
 * drawRect first draws the picture, fitted into the rectangle being drawn, and then lets the
 * delegate draw its selection over it. Each touch handler looks at only the first touch and
 * converts it to a point in this view.
 */
#include "Classes/ImageEdit/CropView.h"

#include "Classes/ImageEdit/CropTouchProtocol.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Platform/Graphics/BitmapContext.h"

std::shared_ptr<CropView> CropView::initWithFrame(const platform::Rect& frame)
{
    return std::make_shared<CropView>(frame);
}

CropView::CropView(const platform::Rect& frame)
    : View(frame)
{
}

CropView::~CropView()
{
    // The delegate is not owned, so clearing it here leaves no dangling pointer in use while the
    // view is torn down.
    mDelegate_ = nullptr;
}

void CropView::drawRect(platform::BitmapContext& context, const platform::Rect& rect)
{
    if (mImage_) {
        const platform::Size size = mImage_->size();
        // The picture is fitted using its size in points, not its pixel size.
        context.drawImageInRect(*mImage_, aspectFitRect(size.width, size.height, rect));
    }
    if (mDelegate_)
        mDelegate_->drawRect(rect, context);
}

void CropView::touchesBegan(const platform::Touches& touches, const platform::Event&)
{
    if (!mDelegate_ || touches.empty())
        return;
    const auto& touch = touches.front();
    // A second tap in quick succession reports a double tap instead of a touch-down. The move and
    // end events that follow still go to the delegate.
    if (touch->tapCount() == 2)
        mDelegate_->doubleTap();
    else
        mDelegate_->touchBeganAtPoint(touch->locationInView(this));
}

void CropView::touchesMoved(const platform::Touches& touches, const platform::Event&)
{
    if (mDelegate_ && !touches.empty())
        mDelegate_->touchMovedAtPoint(touches.front()->locationInView(this));
}

void CropView::touchesEnded(const platform::Touches& touches, const platform::Event&)
{
    if (mDelegate_ && !touches.empty())
        mDelegate_->touchEndAtPoint(touches.front()->locationInView(this));
}

void CropView::touchesCancelled(const platform::Touches& touches, const platform::Event&)
{
    if (mDelegate_ && !touches.empty())
        mDelegate_->touchCancelAtPoint(touches.front()->locationInView(this));
}
