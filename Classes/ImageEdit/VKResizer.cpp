/*
 * Drives a resize gesture on the first selected annotation. Touch-down records the knob under the
 * finger and the finger's offset from it. Each move turns the finger back into the shape's
 * unrotated axes, adds that offset and turns the result forward again before resizing. Touch-up
 * pops this handler off the shared manager's stack.
 */
#include "Classes/ImageEdit/VKResizer.h"

#include "Classes/ImageEdit/VKAnnotation.h"
#include "Classes/ImageEdit/VKEventHandlerDataSource.h"
#include "Classes/ImageEdit/VKEventManager.h"

std::shared_ptr<VKAnnotation> VKResizer::firstSelected() const
{
    const auto& selected = dataSource()->selectedAnnotations();
    return selected.empty() ? nullptr : selected.front();
}

void VKResizer::touchBeganAtPoint(platform::Point point)
{
    const auto annotation = firstSelected();
    if (!annotation)
        return;
    mResizeKnobCode_ = annotation->knobAtPoint(point);
    const auto unrotate = VKAnnotation::rotateTransformPoint(-annotation->angle(), annotation->location());
    const platform::Point knob = unrotate.apply(annotation->knobPoint(mResizeKnobCode_));
    const platform::Point touch = unrotate.apply(point);
    // Both points are turned by minus the angle first, so the offset is in the shape's own axes; a
    // knob at (10, 0) and a touch at (8, 1) give (2, -1).
    mCorrection_ = { knob.x - touch.x, knob.y - touch.y };
}

void VKResizer::touchMovedAtPoint(platform::Point point)
{
    const auto annotation = firstSelected();
    if (!annotation)
        return;
    const platform::Point center = annotation->location();
    const platform::Point touch = VKAnnotation::rotateTransformPoint(-annotation->angle(), center).apply(point);
    const platform::Point knob { touch.x + mCorrection_.width, touch.y + mCorrection_.height };
    // Turned forward by the angle into the same frame knobPoint is given in.
    annotation->resizeWithKnobToPoint(
        mResizeKnobCode_, VKAnnotation::rotateTransformPoint(annotation->angle(), center).apply(knob));
}

void VKResizer::touchEndAtPoint(platform::Point point)
{
    VKBaseEventHandler::touchEndAtPoint(point);
    // Popping after the base handling puts the handler that pushed this one back on top for the
    // next touch.
    VKEventManager::sharedEventManager()->popEventHandler();
}
