/*
 * Moves the selected annotations by each touch move's offset, and removes this handler from the
 * shared event stack when the touch ends.
 */
#include "Classes/ImageEdit/VKDragger.h"

#include "Classes/ImageEdit/VKAnnotation.h"
#include "Classes/ImageEdit/VKEventHandlerDataSource.h"
#include "Classes/ImageEdit/VKEventManager.h"

void VKDragger::touchMovedAtPoint(platform::Point point)
{
    VKBaseEventHandler::touchMovedAtPoint(point);
    for (const auto& annotation : dataSource()->selectedAnnotations())
        annotation->moveBy(touchMoveOffset());
}

void VKDragger::touchEndAtPoint(platform::Point point)
{
    VKBaseEventHandler::touchEndAtPoint(point);
    // The base handler sees the end first, then the handler is popped, so later touches reach
    // whatever handler lies below it.
    VKEventManager::sharedEventManager()->popEventHandler();
}
