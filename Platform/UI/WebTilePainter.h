#pragma once

#include "Platform/Graphics/Image.h"

#include <litehtml/litehtml.h>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

struct _cairo_surface;

namespace platform {

class WebDocumentContainer;
class WebTileCulling;

// Draws the tiles of a laid-out page, and draws the ones near the screen ahead of time on a thread
// of its own, so that a tile scrolling into view is usually ready and the main thread only puts
// it on screen: litehtml walks the whole page to draw any part of it, which on a long page takes
// longer than a frame. A tile wanted before it is ready is drawn on the spot (or, when the thread
// is drawing it, waited for).
//
// litehtml keeps state in the document while it draws, so the document is drawn, and changed
// (by a press), only under lockDocument().
class WebTilePainter {
public:
    // One piece of the page, in the document view's points, at a screen scale.
    struct Tile {
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;
        double scale = 1;
        friend bool operator==(const Tile&, const Tile&) = default;
    };
    // The tile's pixels, and the same pixels as the Cairo surface the compositor draws.
    struct Painted {
        Image image;
        std::shared_ptr<_cairo_surface> surface;
    };

    WebTilePainter();
    ~WebTilePainter();
    WebTilePainter(const WebTilePainter&) = delete;
    WebTilePainter& operator=(const WebTilePainter&) = delete;

    using DrawnTiles = std::vector<std::pair<Tile, Painted>>;

    // The container must be the one that laid the document out, the culling made for it, and the
    // tiles drawn of it already (by whoever laid it out). Tiles drawn before are dropped.
    void setDocument(litehtml::document::ptr document, std::shared_ptr<WebDocumentContainer> container, double zoom,
        std::shared_ptr<WebTileCulling> culling, DrawnTiles drawn = {});
    // The tiles to draw ahead, the most wanted first. Those drawn and no longer wanted are dropped.
    void drawAhead(std::vector<Tile> tiles);
    // The tile, drawn ahead or now; empty when it cannot be drawn.
    std::optional<Painted> paint(const Tile& tile);

    std::unique_lock<std::recursive_mutex> lockDocument();

    // Draws one tile of a document that nobody else touches meanwhile.
    static std::optional<Painted> draw(
        const litehtml::document::ptr& document, const WebTileCulling& culling, double zoom, const Tile& tile);

private:
    struct State;

    std::shared_ptr<State> state_;
};

}
