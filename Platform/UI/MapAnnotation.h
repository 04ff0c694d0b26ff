#pragma once

#include "Platform/UI/MapRegion.h"

#include <string>

namespace platform {

// Something the map marks at a place; an empty title or subtitle means it has none.
class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;

    virtual MapCoordinate coordinate() const = 0;
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
};

}
