#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

namespace platform {

// Changes how litehtml lays an element's box out in the style it computed for the element, which
// neither the page's style sheets nor its style attributes reach once computed: text appended to
// a style attribute could land inside a string the page left open, and an `!important` of the
// page's own came after it. litehtml computes an element's style anew when a touch changes which
// rules match it, so whoever changes a box here changes it again after that.
class WebComputedBox {
public:
    // In the flow as a block: no part of a table, no inline block, not floating, not absolutely
    // or fixed positioned. A table's column, which lays nothing out of its own, is not shown.
    static void layOutAsBlock(litehtml::element& element);
    // In the flow where it stands, as the block that floating made it.
    static void stopFloating(litehtml::element& element);
    static void hide(litehtml::element& element);
};

}
