#pragma once

#include "Platform/Graphics/Font.h"

#include <memory>
#include <string>
#include <string_view>

#include <cairo.h>

namespace platform {

// One loaded typeface: the drawing library's handle and its metrics per point of size.
struct Font::Face {
    static std::shared_ptr<const Face> load(const std::string& path);
    ~Face();

    // Advance width of the text at a size of one point.
    double advance(std::string_view text) const;
    // Font options shared by measuring and drawing, so that measured text fits where it is drawn.
    static cairo_font_options_t* options();

    cairo_font_face_t* cairoFace = nullptr;
    cairo_scaled_font_t* measuringFont = nullptr;
    double ascender = 0.0;
    double descender = 0.0;
    double lineHeight = 0.0;
};

}
