/*
 * Chooses the handler for a new touch from the selected annotations' hit tests, pushes it on the
 * shared event manager and replays the touch-down to it, so the chosen handler sees the whole
 * gesture.
 */
#include "Classes/ImageEdit/VKSelectionHandler.h"

#include "Classes/ImageEdit/VKAnnotation.h"
#include "Classes/ImageEdit/VKDragger.h"
#include "Classes/ImageEdit/VKEventHandlerDataSource.h"
#include "Classes/ImageEdit/VKEventManager.h"
#include "Classes/ImageEdit/VKResizer.h"

VKSelectionHandler::VKSelectionHandler(std::shared_ptr<VKEventHandlerDataSource> dataSource)
    : VKBaseEventHandler(dataSource)
    , mDragger_(std::make_shared<VKDragger>(dataSource))
    , mResizer_(std::make_shared<VKResizer>(dataSource))
{
}

VKSelectionHandler::~VKSelectionHandler() = default;

void VKSelectionHandler::touchBeganAtPoint(platform::Point point)
{
    VKBaseEventHandler::touchBeganAtPoint(point);
    std::shared_ptr<VKEventHandler> chosen;
    // Every selected annotation is tested, and the last one that reports a hit decides; a later
    // miss leaves an earlier choice in place.
    for (const auto& annotation : dataSource()->selectedAnnotations()) {
        const int hit = annotation->hitTest(point);
        if (hit == VKAnnotation::kHitKnob)
            chosen = mResizer_;
        else if (hit == VKAnnotation::kHitBody)
            chosen = mDragger_;
    }
    if (!chosen)
        return;
    const auto manager = VKEventManager::sharedEventManager();
    manager->pushEventHandler(chosen);
    manager->currentEventHandler()->touchBeganAtPoint(point);
}
