#include "Platform/UI/WebDocumentView.h"

#include "Platform/UI/Touch.h"
#include "Platform/UI/WebDocumentContainer.h"

#include <cmath>

namespace platform {

// One piece of the page, drawn when shown and dropped when it scrolls far away.
class WebDocumentView::Tile : public View {
public:
    Tile(const Rect& frame, WebTilePainter& painter)
        : View(frame)
        , painter_(painter)
    {
        setUserInteractionEnabled(false);
    }

    WebTilePainter::Tile band() const
    {
        const Rect box = frame();
        return { box.origin.x, box.origin.y, box.size.width, box.size.height, contentScaleFactor() };
    }

    void displayIfNeeded() override
    {
        if (!needsDisplay())
            return;
        View::displayIfNeeded();
        auto painted = painter_.paint(band());
        if (!painted) {
            layer().setContents(std::nullopt);
            return;
        }
        layer().setContents(std::move(painted->image));
        // The compositor draws the surface the tile was drawn in rather than convert it back.
        layer().setCompositorCache(std::move(painted->surface));
    }

private:
    WebTilePainter& painter_;
};

std::shared_ptr<WebDocumentView> WebDocumentView::create()
{
    return std::make_shared<WebDocumentView>();
}

WebDocumentView::WebDocumentView()
    : View(Rect {})
    , painter_(std::make_unique<WebTilePainter>())
{
}

WebDocumentView::~WebDocumentView() = default;

void WebDocumentView::setDocument(litehtml::document::ptr document, std::shared_ptr<WebDocumentContainer> container,
    double zoom, std::shared_ptr<WebTileCulling> culling, WebTilePainter::DrawnTiles drawn)
{
    removeTiles();
    painter_->setDocument(document, container, zoom, std::move(culling), std::move(drawn));
    document_ = std::move(document);
    container_ = std::move(container);
    zoom_ = zoom;
    const double width = document_ ? document_->width() * zoom_ : 0;
    const double height = document_ ? document_->height() * zoom_ : 0;
    setFrame({ frame().origin, { width, height } });
}

void WebDocumentView::removeTiles()
{
    for (const auto& [_, tile] : tiles_)
        tile->removeFromSuperview();
    tiles_.clear();
}

namespace {

WebTilePainter::Tile tileAt(long row, long column, Size size, double scale)
{
    const double top = row * WebDocumentView::tileHeight;
    const double left = column * WebDocumentView::tileWidth;
    return { left, top, std::min(WebDocumentView::tileWidth, size.width - left),
        std::min(WebDocumentView::tileHeight, size.height - top), scale };
}

// The rows (or columns) of tiles of `length` that meet the span from `from` to `to` on a page
// `extent` long, as [first, last).
std::pair<long, long> linesIn(double from, double to, double extent, double length)
{
    const long first = static_cast<long>(std::floor(std::max(0.0, from) / length));
    const long last = static_cast<long>(std::ceil(std::min(extent, to) / length));
    return { first, std::max(first, last) };
}

}

std::vector<WebTilePainter::Tile> WebDocumentView::tilesIn(const Rect& visible, Size size, double scale)
{
    std::vector<WebTilePainter::Tile> tiles;
    const auto [firstRow, lastRow] = linesIn(visible.minY(), visible.maxY(), size.height, tileHeight);
    const auto [firstColumn, lastColumn] = linesIn(visible.minX(), visible.maxX(), size.width, tileWidth);
    for (long row = firstRow; row < lastRow; ++row)
        for (long column = firstColumn; column < lastColumn; ++column)
            tiles.push_back(tileAt(row, column, size, scale));
    return tiles;
}

void WebDocumentView::showTilesNear(const Rect& visible)
{
    const Size size = frame().size;
    // A screen above and below, which scrolling most often shows next; sideways only what shows,
    // so that a wide page keeps few tiles.
    const auto [firstRow, lastRow] = linesIn(
        visible.minY() - visible.size.height, visible.maxY() + visible.size.height, size.height, tileHeight);
    const auto [firstColumn, lastColumn] = linesIn(visible.minX(), visible.maxX(), size.width, tileWidth);
    std::erase_if(tiles_, [&](const auto& entry) {
        const auto [row, column] = entry.first;
        const bool far = row < firstRow || row >= lastRow || column < firstColumn || column >= lastColumn;
        if (far)
            entry.second->removeFromSuperview();
        return far;
    });
    std::vector<WebTilePainter::Tile> ahead;
    for (long row = firstRow; row < lastRow; ++row) {
        for (long column = firstColumn; column < lastColumn; ++column) {
            auto& tile = tiles_[{ row, column }];
            if (!tile) {
                const auto piece = tileAt(row, column, size, contentScaleFactor());
                tile = std::make_shared<Tile>(Rect { piece.left, piece.top, piece.width, piece.height }, *painter_);
                // Under the page's form controls, which lie over the boxes the page leaves for them.
                insertSubviewAtIndex(tile, 0);
            }
            if (!tile->layer().contents())
                ahead.push_back(tile->band());
        }
    }
    // Those on screen first, then those next to it.
    const auto away = [&](const WebTilePainter::Tile& tile) {
        return std::abs(tile.top + tile.height / 2 - visible.midY())
            + std::abs(tile.left + tile.width / 2 - visible.midX());
    };
    std::sort(ahead.begin(), ahead.end(), [&](const auto& a, const auto& b) { return away(a) < away(b); });
    painter_->drawAhead(std::move(ahead));
}

// The colour of the page's canvas, below and beside its content: the root's background, or the
// body's when the root has none (as CSS carries it up), or white.
std::optional<Rect> WebDocumentView::frameOfElement(std::string_view selector)
{
    if (!document_ || !document_->root())
        return std::nullopt;
    auto lock = lockDocument();
    auto found = document_->root()->select_one(std::string(selector));
    return found ? std::optional(frameOf(found)) : std::nullopt;
}

std::optional<Rect> WebDocumentView::frameOfLink(std::string_view text)
{
    if (!document_ || !document_->root())
        return std::nullopt;
    auto lock = lockDocument();
    for (const auto& link : document_->root()->select_all(std::string("a"))) {
        litehtml::tstring shown;
        link->get_text(shown);
        const auto first = shown.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && shown.substr(first, shown.find_last_not_of(" \t\r\n") - first + 1) == text)
            return frameOf(link);
    }
    return std::nullopt;
}

Rect WebDocumentView::frameOf(const std::shared_ptr<litehtml::element>& element) const
{
    auto box = element->get_placement();
    // An inline element has no box of its own: its first line's piece is where it shows.
    litehtml::position::vector pieces;
    if (box.width == 0 && box.height == 0 && element->parent()) {
        element->get_inline_boxes(pieces);
        if (!pieces.empty()) {
            const auto parent = element->parent()->get_placement();
            box = pieces.front();
            box.x += parent.x;
            box.y += parent.y;
        }
    }
    return Rect { box.x * zoom_, box.y * zoom_, box.width * zoom_, box.height * zoom_ };
}

Color WebDocumentView::canvasColour()
{
    if (!document_)
        return Color::white(1);
    auto lock = lockDocument();
    const auto root = document_->root();
    for (const auto& element : { root, root ? root->select_one(std::string("body")) : nullptr }) {
        const auto* background = element ? element->get_background(true) : nullptr;
        if (background && background->m_color.alpha > 0) {
            const auto& colour = background->m_color;
            return { colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0 };
        }
    }
    return Color::white(1);
}

void WebDocumentView::touchesBegan(const Touches& touches, const Event&)
{
    pressAt(touches, &litehtml::document::on_lbutton_down);
}

void WebDocumentView::touchesEnded(const Touches& touches, const Event&)
{
    pressAt(touches, &litehtml::document::on_lbutton_up);
}

void WebDocumentView::pressAt(const Touches& touches, Press press)
{
    if (!document_ || touches.empty())
        return;
    const Point point = touches.front()->locationInView(this);
    const int x = static_cast<int>(point.x / zoom_), y = static_cast<int>(point.y / zoom_);
    litehtml::position::vector redraw;
    // The page may be replaced by the link it follows; it stays alive until the press is done,
    // its container the longer of the two.
    auto keepContainer = container_;
    auto keep = document_;
    auto lock = painter_->lockDocument();
    ((*keep).*press)(x, y, x, y, redraw);
}

}
