/*
 * Each touch phase goes to the delegate, which is locked only for the call. When the delegate is
 * gone the touches are dropped, so this view never keeps the screen alive.
 */
#include "Classes/ImageEdit/ColorSplash/CSTouchView.h"

#include "Classes/ImageEdit/ColorSplash/CSTouchDelegate.h"

std::shared_ptr<CSTouchView> CSTouchView::initWithFrame(const platform::Rect& frame)
{
    return std::make_shared<CSTouchView>(frame);
}

CSTouchView::CSTouchView(const platform::Rect& frame)
    : View(frame)
{
}

void CSTouchView::touchesBegan(const platform::Touches& touches, const platform::Event& event)
{
    if (auto delegate = mDeleagte_.lock())
        delegate->tBeganWithEvent(touches, event);
}

void CSTouchView::touchesMoved(const platform::Touches& touches, const platform::Event& event)
{
    if (auto delegate = mDeleagte_.lock())
        delegate->tMovedWithEvent(touches, event);
}

void CSTouchView::touchesEnded(const platform::Touches& touches, const platform::Event& event)
{
    if (auto delegate = mDeleagte_.lock())
        delegate->tEndedWithEvent(touches, event);
}

void CSTouchView::touchesCancelled(const platform::Touches& touches, const platform::Event& event)
{
    if (auto delegate = mDeleagte_.lock())
        delegate->tCancelledWithEvent(touches, event);
}
