#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <optional>
#include <string>

// The pictures the photo editor makes when it saves: the full-size photo at the size its
// resolution asks for, the copyright stamp, and the medium picture. Every answer is empty when a
// bitmap cannot be made. Main thread.
namespace EditedPhotoRendering {

// The stamp text wins when it is not empty; the localised "Copyright" otherwise.
std::string copyrightText();
// The CopyrightColor setting, opaque.
platform::Color copyrightColor();

// The text at the bottom right of the picture, one line of the system font that shrinks from 20
// to 5 points to fit the width and is cut at its tail below that. A screen that covers the
// picture's bottom rows with a bar gives their height as `hiddenBottom`, and the stamp it shows
// sits above them.
std::optional<platform::Image> drawCopyrightOnImage(
    const platform::Image& image, const std::string& text, const platform::Color& color, double hiddenBottom = 0);
// The rectangle the stamp takes on a picture of that size; it keeps a small margin from the right
// edge, so that the last letter is never cut there.
platform::Rect copyrightRect(const platform::Size& size, const std::string& text, double hiddenBottom = 0);

// Index 0 a quarter of the width and height, 1 a half, 2 the full size upright; any other index
// leaves the picture as it is.
std::optional<platform::Image> resizeImageResolution(const platform::Image& image, int resolution);
// The picture upright, stretched to exactly that many pixels.
std::optional<platform::Image> redrawAtPixelSize(const platform::Image& image, int width, int height);

}
