/*
 * Each call first checks for the borrowed view, so a tool with no view does nothing. showBehind
 * and drawEffects make the view's context current before drawing, and giveBack detaches the view
 * and clears its renderer.
 */
#include "Classes/ImageEdit/BorrowedEditView.h"

#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/VKImageManager.h"

bool BorrowedEditView::activate() const
{
    return view_ && view_->activate();
}

void BorrowedEditView::showBehind(platform::View& toolView) const
{
    if (!view_)
        return;
    view_->activate();
    toolView.insertSubviewAtIndex(view_, 0);
    view_->setMRenderer(manager_);
}

void BorrowedEditView::drawEffects(const _Effects& effects) const
{
    if (!manager_ || !view_)
        return;
    manager_->setEffectSet(effects);
    view_->activate();
    view_->drawView();
}

void BorrowedEditView::giveBack() const
{
    if (!view_)
        return;
    view_->removeFromSuperview();
    view_->setMRenderer(nullptr);
}
