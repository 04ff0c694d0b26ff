#pragma once

#include <litehtml/litehtml.h>

#include <cstddef>
#include <vector>

namespace platform {

// Keeps litehtml from visiting the whole page to draw one tile of it. litehtml 0.6 walks every
// element of the document on every draw, whatever the clip, which on a long page costs more than
// a frame. This measures once how far down the page each element's subtree reaches, and hides
// (litehtml's skip flag) those wholly outside a band while the band is drawn, so that the walk
// only goes where there is something to draw. Table parts are never hidden on their own: a table
// is drawn through its grid.
//
// Made where the document is laid out, before anyone draws it; used only under the painter's hold
// on the document, since hiding changes it.
class WebTileCulling {
public:
    // Room above and below a band for ink that leaves its element's box (tall glyphs in a tight
    // line, an italic's overhang), in CSS pixels.
    static constexpr int inkMargin = 256;

    // Goes with the document: it keeps its elements by address.
    explicit WebTileCulling(const litehtml::document::ptr& document);

    // Hides what lies wholly outside the band from `top` to `bottom`; shown again when it goes.
    class Hidden {
    public:
        explicit Hidden(std::vector<litehtml::element*> elements)
            : elements_(std::move(elements))
        {
        }
        ~Hidden();
        Hidden(const Hidden&) = delete;
        Hidden& operator=(const Hidden&) = delete;

    private:
        std::vector<litehtml::element*> elements_;
    };
    [[nodiscard]] Hidden hideOutside(int top, int bottom) const;

private:
    struct Reach {
        int top;
        int bottom;
    };
    struct Node {
        litehtml::element* element;
        Reach reach;
        // One past the last node of its subtree.
        std::size_t end;
    };

    Reach measure(litehtml::element& element, int parentTop, bool hideable);

    // Elements with children, in document order.
    std::vector<Node> nodes_;
};

}
