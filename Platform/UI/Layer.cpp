#include "Platform/UI/Layer.h"

namespace platform {

void Layer::setContents(std::optional<Image> contents)
{
    contents_ = std::move(contents);
    compositorCache_.reset();
}

}
