#include "Platform/UI/WebDocumentView.h"

#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/WebDocumentContainer.h"

#include <cairo.h>

#include <cmath>

namespace platform {

namespace {

// Cairo's premultiplied B, G, R, A words as the image's R, G, B, A bytes.
std::optional<Image> imageOf(cairo_surface_t* surface, double scale)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    auto pixels = PixelBuffer::allocate(width, height, PixelFormat::RGBAPremultiplied);
    if (!pixels)
        return std::nullopt;
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* to = pixels->row(y);
        for (int x = 0; x < width; ++x, to += 4) {
            const std::uint32_t word = from[x];
            to[0] = static_cast<std::uint8_t>(word >> 16);
            to[1] = static_cast<std::uint8_t>(word >> 8);
            to[2] = static_cast<std::uint8_t>(word);
            to[3] = static_cast<std::uint8_t>(word >> 24);
        }
    }
    return Image(std::move(pixels), scale);
}

}

// One band of the page, drawn when shown and dropped when it scrolls far away.
class WebDocumentView::Tile : public View {
public:
    Tile(const Rect& frame, WebDocumentView& page)
        : View(frame)
        , page_(page)
    {
        setUserInteractionEnabled(false);
    }

    void displayIfNeeded() override
    {
        if (!needsDisplay())
            return;
        View::displayIfNeeded();
        layer().setContents(draw());
    }

    void forget()
    {
        layer().setContents(std::nullopt);
        setNeedsDisplay();
    }

private:
    std::optional<Image> draw() const
    {
        const auto& document = page_.document_;
        const double scale = contentScaleFactor();
        const Rect box = frame();
        const int width = static_cast<int>(std::ceil(box.size.width * scale));
        const int height = static_cast<int>(std::ceil(box.size.height * scale));
        if (!document || !PixelBuffer::isValidSize(width, height))
            return std::nullopt;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cairo = cairo_create(surface);
        // A page that paints no background of its own shows on white, as pages expect.
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
        cairo_scale(cairo, scale * page_.zoom_, scale * page_.zoom_);
        const double top = box.origin.y / page_.zoom_;
        cairo_translate(cairo, 0, -top);
        const litehtml::position clip { 0, static_cast<int>(std::floor(top)), document->width(),
            static_cast<int>(std::ceil(box.size.height / page_.zoom_)) + 1 };
        document->draw(reinterpret_cast<litehtml::uint_ptr>(cairo), 0, 0, &clip);
        cairo_destroy(cairo);
        auto image = imageOf(surface, scale);
        cairo_surface_destroy(surface);
        return image;
    }

    WebDocumentView& page_;
};

std::shared_ptr<WebDocumentView> WebDocumentView::create()
{
    return std::make_shared<WebDocumentView>();
}

WebDocumentView::WebDocumentView()
    : View(Rect {})
{
}

void WebDocumentView::setDocument(
    litehtml::document::ptr document, std::shared_ptr<WebDocumentContainer> container, double zoom)
{
    for (const auto& tile : tiles_)
        tile->removeFromSuperview();
    tiles_.clear();
    document_ = std::move(document);
    container_ = std::move(container);
    zoom_ = zoom;
    const double width = document_ ? document_->width() * zoom_ : 0;
    const double height = document_ ? document_->height() * zoom_ : 0;
    setFrame({ frame().origin, { width, height } });
    for (double top = 0; top < height; top += tileHeight) {
        auto tile = std::make_shared<Tile>(Rect { 0, top, width, std::min(tileHeight, height - top) }, *this);
        tile->setHidden(true);
        insertSubviewAtIndex(tile, tiles_.size());
        tiles_.push_back(std::move(tile));
    }
}

void WebDocumentView::showTilesNear(const Rect& visible)
{
    const double low = visible.minY() - visible.size.height;
    const double high = visible.maxY() + visible.size.height;
    for (const auto& tile : tiles_) {
        const Rect box = tile->frame();
        const bool near = box.maxY() > low && box.minY() < high;
        if (!near && !tile->isHidden())
            tile->forget();
        tile->setHidden(!near);
    }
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
    ((*keep).*press)(x, y, x, y, redraw);
}

}
