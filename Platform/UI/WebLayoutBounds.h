#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

// Shapes a page's styled tree before litehtml lays it out, so that the layout costs in proportion
// to the page's size: litehtml's layout cannot be stopped once begun, and some shapes cost it far
// more than their size.
//
// - Boxes sized to fit their content: litehtml lays a table's cells out three times (at their
//   narrowest, their widest and their final width), and the content of an inline block, a float or
//   an absolutely or fixed positioned box twice (to learn its width, then at it), and each box of
//   these inside another with it, so each level multiplies the cost of all it holds: 20 levels of
//   tables of 800 bytes took minutes, 40 inline blocks 23 s. Such boxes, of any kinds in any mix,
//   are laid out as they are `maximumNesting` deep; deeper ones (with the rows and cells of tables,
//   and the parts of tables that litehtml would wrap in tables of their own) as plain blocks, one
//   under another. What they hold is counted as many times as it is laid out, and what lies past
//   `maximumWork` so counted is not shown, so that a page of text in tables takes no longer than
//   a page of text of the length the budget for a page's objects allows.
// - Tables' grids: litehtml keeps a cell for every row and column of a table's grid and goes
//   through them in every pass, so the grid counts as its size (see WebTableGrid); a table whose
//   grid would take the work past the budget is laid out as blocks.
// - Floats: placing a float costs in proportion to the floats before it in its formatting
//   context, so 20,000 small floats took a minute; past `maximumFloats` in one context, floats
//   are laid out where they stand.
// - Numbered lists: each item of litehtml's numbers itself by counting the items before it; here
//   a list numbers its items in one pass (see WebListItemElement).
//
// What the shaping changes is set in the style litehtml computed for each element (see
// WebComputedBox), where the page's own style cannot undo it.
class WebLayoutBounds {
public:
    static constexpr std::size_t maximumNesting = 5;
    // In layouts of an element or a word, a word counting with the element around it.
    static constexpr std::size_t maximumWork = 1'000'000;
    static constexpr std::size_t maximumFloats = 1000;

    enum class Change {
        LaidOutAsBlock,
        NotFloating,
        Hidden,
    };
    struct Changed {
        std::weak_ptr<litehtml::element> element;
        Change change;
    };
    using Shape = std::vector<Changed>;

    // `root` with every element's style parsed, before litehtml builds its tables.
    static Shape shape(litehtml::element& root);
    // Changes again what `shape` changed, once litehtml has computed some elements' styles anew.
    static void reshape(const Shape& shape);
};

}
