#pragma once

#include "Platform/Graphics/Font.h"

#include <string>
#include <vector>

namespace platform {

// A text's lines wrapped at words to `width`, a line per paragraph at least (labels and text views).
std::vector<std::string> wrapText(const std::string& text, const Font& font, double width);

}
