#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <optional>
#include <string_view>

// The kind filter's segment pictures: the title drawn as a 100 x 24 label would draw it,
// centred in "Verdana" 14 points shrinking to 10, one line, at the screen's scale.
std::optional<platform::Image> imageFromLabel(std::string_view text, platform::Color color);
