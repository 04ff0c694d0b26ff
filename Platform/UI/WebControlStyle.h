#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"

#include <litehtml/litehtml.h>

namespace platform {

// How the page's style sheets left a form field, in the web view's points: where its border box
// and its content box lie, and the font and colour of its text. The field's background and
// borders are the page's to draw (litehtml draws them); the control over it draws only its text
// in this font and colour. Where the page sets nothing, the web view's default style gives the
// platform's look.
struct WebControlStyle {
    Rect borderBox;
    Rect contentBox;
    Font font = Font::systemFont(13);
    Color colour;

    static WebControlStyle of(const litehtml::element::ptr& element, double zoom);
};

}
