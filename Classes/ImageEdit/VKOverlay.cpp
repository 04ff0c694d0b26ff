/*
 * Draws annotations over a view and passes touches to the shared event manager's current handler.
 * Creation pushes a selection handler that holds the new overlay. Drawing can first dim the area
 * outside the annotations, then draws every annotation. Rotation actions apply to the first
 * selected annotation only.
 */
#include "Classes/ImageEdit/VKOverlay.h"

#include "Classes/ImageEdit/VKAnnotation.h"
#include "Classes/ImageEdit/VKEventManager.h"
#include "Classes/ImageEdit/VKSelectionHandler.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Path.h"

std::shared_ptr<VKOverlay> VKOverlay::initwithViewAnnotations(
    std::weak_ptr<platform::View> view, Annotations annotations)
{
    std::shared_ptr<VKOverlay> overlay(new VKOverlay(std::move(view), std::move(annotations)));
    // The handler is bound to this overlay, so touches forwarded below reach it while it is the
    // current handler.
    VKEventManager::sharedEventManager()->pushEventHandler(std::make_shared<VKSelectionHandler>(overlay));
    return overlay;
}

// Every annotation starts out selected.
VKOverlay::VKOverlay(std::weak_ptr<platform::View> view, Annotations annotations)
    : mAnnotations_(annotations)
    , mSelectedAnnotations_(std::move(annotations))
    , mView_(std::move(view))
    , mEventManager_(VKEventManager::sharedEventManager())
{
}

// Replaces the view and the annotations, and selects them all again.
void VKOverlay::setViewAnnotations(std::weak_ptr<platform::View> view, Annotations annotations)
{
    mAnnotations_ = annotations;
    mSelectedAnnotations_ = std::move(annotations);
    mView_ = std::move(view);
}

// The manager is held weakly. Once it is gone, touches are dropped.
std::shared_ptr<VKEventHandler> VKOverlay::currentHandler() const
{
    const auto manager = mEventManager_.lock();
    return manager ? manager->currentEventHandler() : nullptr;
}

void VKOverlay::touchBeganAtPoint(platform::Point point)
{
    if (auto handler = currentHandler())
        handler->touchBeganAtPoint(point);
}

void VKOverlay::touchMovedAtPoint(platform::Point point)
{
    if (auto handler = currentHandler())
        handler->touchMovedAtPoint(point);
}

void VKOverlay::touchEndAtPoint(platform::Point point)
{
    if (auto handler = currentHandler())
        handler->touchEndAtPoint(point);
}

void VKOverlay::touchCancelAtPoint(platform::Point point)
{
    if (auto handler = currentHandler())
        handler->touchCancelAtPoint(point);
}

void VKOverlay::executeActionWithInfo(int action, const platform::Value::Dictionary& info)
{
    // Only rotation is handled. It needs a selection and a kRotationAngle entry; the angle goes to
    // the first selected annotation.
    if (action != kActionRotate || mSelectedAnnotations_.empty())
        return;
    if (const platform::Value* angle = info.find(kRotationAngle))
        mSelectedAnnotations_.front()->setAngle(static_cast<float>(angle->doubleValue()));
}

void VKOverlay::drawRectInContext(const platform::Rect& rect, platform::BitmapContext& context)
{
    if (mBackgroundColor_) {
        platform::Path dimmed;
        dimmed.addRect(rect);
        for (const auto& annotation : mAnnotations_)
            dimmed.addPath(annotation->trasformedPath());
        context.saveGState();
        context.setFillColor(*mBackgroundColor_);
        // The even-odd fill covers the rect but not the inside of each annotation's path, so only
        // the area around the annotations is dimmed. Where two annotation paths overlap, the
        // crossings cancel and that spot is dimmed again.
        context.eoFillPath(dimmed);
        context.restoreGState();
    }
    // Annotations are drawn after the dimming, so they stay on top.
    for (const auto& annotation : mAnnotations_)
        annotation->drawRectInContext(rect, context);
}
