#pragma once

#include <litehtml/litehtml.h>

struct _cairo;

namespace platform {

// Boxes' outlines and borders as a browser draws them, over Cairo. A corner is rounded with its own
// horizontal and vertical radius, all of them scaled down together where neighbours would overlap;
// the inside of a rounded border follows the outside less the border's width. Each side has its
// own colour and style (solid, dotted as round dots, dashed, double, groove, ridge, inset, outset),
// and neighbouring sides meet on the line from the outer to the inner corner.
class WebBoxPainter {
public:
    // Adds the box's rounded outline to the current path as a closed sub-path.
    static void addOutline(_cairo* cairo, const litehtml::position& box, const litehtml::border_radiuses& radii);
    static void drawBorders(_cairo* cairo, const litehtml::borders& borders, const litehtml::position& box);
    // The box cut to what can be seen of it where Cairo draws now, give or take `reach`: Cairo holds
    // a coordinate in 24 bits, and a path that runs past 2^23 pixels is not filled at all. What
    // lies beyond the reach is never seen, and a corner rounded by less than the reach stays where
    // it was.
    static litehtml::position withinReach(_cairo* cairo, const litehtml::position& box);
    static constexpr int reach = 1024;
};

}
