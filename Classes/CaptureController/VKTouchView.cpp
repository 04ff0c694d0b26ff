/*
 * Makes a clear view that takes touches exclusively and reports each touch phase to its weak
 * delegate as a point in its own coordinates, using the first touch of the set. Touches that
 * arrive with no live delegate, or as an empty set, are dropped.
 */
#include "Classes/CaptureController/VKTouchView.h"

#include "Classes/CaptureController/VKTouchProtocol.h"
#include "Platform/UI/Touch.h"

std::shared_ptr<VKTouchView> VKTouchView::initWithFrame(const platform::Rect& frame)
{
    return std::make_shared<VKTouchView>(frame);
}

VKTouchView::VKTouchView(const platform::Rect& frame)
    : View(frame)
{
    setExclusiveTouch(true);
    setBackgroundColor(platform::Color::clear());
}

platform::Point VKTouchView::locationOfAnyTouch(const platform::Touches& touches) const
{
    // Every caller returns early on an empty set, which this relies on.
    return touches.front()->locationInView(this);
}

void VKTouchView::touchesBegan(const platform::Touches& touches, const platform::Event&)
{
    auto delegate = mDelegate();
    if (!delegate || touches.empty())
        return;
    // The second tap of a touch reports only doubleTap, so the delegate's begin handling does not
    // run for it.
    if (touches.front()->tapCount() == 2)
        delegate->doubleTap();
    else
        delegate->touchBeganAtPoint(locationOfAnyTouch(touches));
}

void VKTouchView::touchesMoved(const platform::Touches& touches, const platform::Event&)
{
    if (auto delegate = mDelegate(); delegate && !touches.empty())
        delegate->touchMovedAtPoint(locationOfAnyTouch(touches));
}

void VKTouchView::touchesEnded(const platform::Touches& touches, const platform::Event&)
{
    if (auto delegate = mDelegate(); delegate && !touches.empty())
        delegate->touchEndAtPoint(locationOfAnyTouch(touches));
}

void VKTouchView::touchesCancelled(const platform::Touches& touches, const platform::Event&)
{
    if (auto delegate = mDelegate(); delegate && !touches.empty())
        delegate->touchCancelAtPoint(locationOfAnyTouch(touches));
}
