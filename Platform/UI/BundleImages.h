#pragma once

#include "Platform/Graphics/Image.h"

#include <optional>
#include <string_view>

namespace platform {

// Pictures of the main bundle by file name, decoded once and kept: every screen asks for its
// icons again each time it is made. A name may sit in one folder of the bundle ("_fr/Save.png");
// on a screen of scale 2 the "@2x" variant is taken when the bundle has one.
class BundleImages {
public:
    // Empty when the bundle has no such picture or it cannot be decoded.
    static std::optional<Image> named(std::string_view name);
};

}
