/*
 * Replacing the contents drops the compositor's converted copy and requests a fresh present.
 */
#include "Platform/UI/Layer.h"

#include "Platform/UI/Display.h"

namespace platform {

void Layer::setContents(std::optional<Image> contents)
{
    contents_ = std::move(contents);
    compositorCache_.reset();
    Display::shared().setNeedsPresent();
}

}
