#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include <cstddef>

namespace platform {

// Shapes a page's styled tree before litehtml lays it out, so that the layout costs in proportion
// to the page's size: litehtml's layout cannot be stopped once begun, and some shapes cost it far
// more than their size.
//
// - Tables: litehtml lays a table's cells out three times (at their narrowest, their widest and
//   their final width), and a table inside a cell with them, so each level of tables in tables
//   multiplies the cost of all it holds, by about 2.6: 20 levels of 800 bytes took minutes. Tables
//   are laid out as tables `maximumTableNesting` deep; deeper ones (with their rows and cells, and
//   the parts of tables that litehtml would wrap in tables of their own) as plain blocks, one
//   under another. What the tables hold is counted as `3^levels` times its size, and what lies
//   past `maximumWork` so counted is not shown, so that a page of text in tables takes no longer
//   than a page of text of the length the budget for a page's objects allows.
// - Numbered lists: each item of litehtml's numbers itself by counting the items before it; here
//   a list numbers its items in one pass (see WebListItemElement).
class WebLayoutBounds {
public:
    static constexpr std::size_t maximumTableNesting = 5;
    // In layouts of an element or a word, a word counting with the element around it.
    static constexpr std::size_t maximumWork = 1'000'000;

    // `root` with every element's style parsed, before litehtml builds its tables.
    static void shape(litehtml::element& root);
};

}
