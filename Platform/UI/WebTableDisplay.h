#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

namespace platform {

// Which of litehtml's displays lay an element out as a table or a part of one.
struct WebTableDisplay {
    // A table, inline or not.
    static bool isTable(litehtml::style_display display);
    // A row, cell, caption, column or group of them.
    static bool isPart(litehtml::style_display display);
    static bool isRowGroup(litehtml::style_display display);
    static bool isColumn(litehtml::style_display display);
};

}
