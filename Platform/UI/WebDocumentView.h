#pragma once

#include "Platform/UI/View.h"
#include "Platform/UI/WebTilePainter.h"

#include <litehtml/litehtml.h>

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class WebDocumentContainer;
class WebTileCulling;

// A laid-out page as a view inside the web view's scroll view, drawn in tiles so that a long or
// wide page never needs one bitmap of its whole height or width: only the tiles near what is on
// screen exist, drawn ahead of the scroll by a WebTilePainter. `zoom` shrinks a page wider than
// the view to fit it. A tap goes to the page, which tells its container when it lands on a link.
class WebDocumentView : public View {
public:
    static constexpr double tileHeight = 512;
    static constexpr double tileWidth = 512;

    static std::shared_ptr<WebDocumentView> create();
    WebDocumentView();
    ~WebDocumentView() override;

    // The document must have been laid out by the container, which must outlive it here, and the
    // culling made for it; `drawn` are tiles of it drawn already.
    void setDocument(litehtml::document::ptr document, std::shared_ptr<WebDocumentContainer> container, double zoom,
        std::shared_ptr<WebTileCulling> culling, WebTilePainter::DrawnTiles drawn = {});
    const litehtml::document::ptr& document() const { return document_; }
    double zoom() const { return zoom_; }
    // Keeps the tiles that meet the rectangle (in this view's bounds) and a screen above and below
    // it, and has them drawn ahead.
    void showTilesNear(const Rect& visible);
    // The tiles a page of `size` (in points, zoomed) shows in `visible`, at a screen scale.
    static std::vector<WebTilePainter::Tile> tilesIn(const Rect& visible, Size size, double scale);

    // Where the first element the CSS selector matches lies in this view, in points.
    std::optional<Rect> frameOfElement(std::string_view selector);
    // Where the first link whose text reads `text` (blanks at its ends aside) lies, as above.
    std::optional<Rect> frameOfLink(std::string_view text);
    // The colour of the page's canvas, below and beside its content: the root's background, or
    // the body's when the root has none (as CSS carries it up), or white.
    Color canvasColour();
    // Held while the document is read or changed outside drawing: its tiles are drawn on a thread
    // of their own, and drawing hides parts of the document for a moment.
    std::unique_lock<std::recursive_mutex> lockDocument() { return painter_->lockDocument(); }

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;

private:
    class Tile;
    using Press = bool (litehtml::document::*)(int, int, int, int, litehtml::position::vector&);

    void pressAt(const Touches& touches, Press press);
    Rect frameOf(const std::shared_ptr<litehtml::element>& element) const;
    void removeTiles();

    // Declared first so that it goes last: the document hands its fonts back to it as it goes.
    std::shared_ptr<WebDocumentContainer> container_;
    litehtml::document::ptr document_;
    double zoom_ = 1.0;
    std::unique_ptr<WebTilePainter> painter_;
    // By row, from the top, and column, from the left.
    std::map<std::pair<long, long>, std::shared_ptr<Tile>> tiles_;
};

}
