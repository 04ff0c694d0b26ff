#pragma once

#include "Platform/Graphics/Geometry.h"

// Where the full-screen viewer puts a medium: its fitted place in the view with the part of
// its texture shown, and how far a rectangle is from a place where it may rest.
namespace ViewerGeometry {

struct Placement {
    platform::Rect rect;
    // Texture coordinates: the whole texture, or its middle when it is cropped to the view.
    platform::Rect texture { 0, 0, 1, 1 };
};

// Fitting: the medium fills the view when it is large and nearly of the view's proportions
// (cropped to them), else it is as large as the view allows, centred. Without fitting it keeps
// its size up to the view's and is centred.
Placement place(platform::Size view, platform::Size medium, bool fit);

// The move that brings the rectangle to rest: covering the view in each direction it is at
// least as large as the view, centred across it when narrower; a shorter one rests anywhere.
platform::Point restOffset(const platform::Rect& rect, platform::Size view);

// The rectangle grown by its own size on every side: three times as wide and high.
platform::Rect tripled(const platform::Rect& rect);

}
