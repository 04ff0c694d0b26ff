#pragma once

#include "Platform/Graphics/Image.h"

// Takes a thumbnail picture once it has been rendered.
class FilterThumbCreationProtocol {
public:
    virtual ~FilterThumbCreationProtocol() = default;
    virtual void didCreateThumbnail(platform::Image image) = 0;
};
