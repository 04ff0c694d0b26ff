#include "Platform/UI/WebTilePainter.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/UI/WebDocumentContainer.h"
#include "Platform/UI/WebTileCulling.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <utility>

namespace platform {

namespace {

// Cairo's opaque B, G, R, x words as the image's R, G, B, x bytes.
std::optional<Image> imageOf(cairo_surface_t* surface, double scale)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    auto pixels = PixelBuffer::allocate(width, height, PixelFormat::RGBX);
    if (!pixels)
        return std::nullopt;
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Whole words, which the compiler turns into vector steps: a tile at scale 2 is 650,000 pixels.
    static_assert(std::endian::native == std::endian::little, "R, G, B, x in memory is x B G R in a word");
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        auto* to = reinterpret_cast<std::uint32_t*>(pixels->row(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = from[x];
            to[x] = 0xFF000000u | (word & 0xFFu) << 16 | (word & 0xFF00u) | (word >> 16 & 0xFFu);
        }
    }
    return Image(std::move(pixels), scale);
}

}

// What the main thread and the drawing thread share; the thread keeps it alive until told to end.
struct WebTilePainter::State {
    struct Ahead {
        Tile tile;
        // Drawn, or tried and failed: not drawn again while it stays wanted, even once taken.
        bool drawn = false;
        std::optional<Painted> painted;
    };

    struct Drawn {
        litehtml::document::ptr document;
        std::shared_ptr<WebTileCulling> culling;
        double zoom = 1;
    };
    // Under documentMutex.
    static std::optional<Painted> draw(const Drawn& drawn, const Tile& tile)
    {
        if (!drawn.document)
            return std::nullopt;
        return WebTilePainter::draw(drawn.document, *drawn.culling, drawn.zoom, tile);
    }
    std::optional<Tile> nextWanted() const;
    void drawAheadWhileWanted();

    // Recursive: a press may lead to a drawing of the same document on the same thread.
    std::recursive_mutex documentMutex;
    // Everything below is guarded by mutex.
    std::mutex mutex;
    std::condition_variable changed;
    Drawn drawn;
    std::shared_ptr<WebDocumentContainer> container;
    std::vector<Ahead> ahead;
    // The tile the thread is drawing, if any.
    std::optional<Tile> drawing;
    unsigned long long generation = 0;
    bool ended = false;
};

std::optional<WebTilePainter::Painted> WebTilePainter::draw(
    const litehtml::document::ptr& document, const WebTileCulling& culling, double zoom, const Tile& tile)
{
    const int width = static_cast<int>(std::ceil(tile.width * tile.scale));
    const int height = static_cast<int>(std::ceil(tile.height * tile.scale));
    if (!document || !PixelBuffer::isValidSize(width, height))
        return std::nullopt;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    std::shared_ptr<_cairo_surface> owned(surface, cairo_surface_destroy);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    cairo_t* cairo = cairo_create(surface);
    // A page that paints no background of its own shows on white, as pages expect.
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_scale(cairo, tile.scale * zoom, tile.scale * zoom);
    const double left = tile.left / zoom;
    const double top = tile.top / zoom;
    cairo_translate(cairo, -left, -top);
    const litehtml::position clip { static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
        static_cast<int>(std::ceil(tile.width / zoom)) + 1, static_cast<int>(std::ceil(tile.height / zoom)) + 1 };
    {
        const auto hidden = culling.hideOutside(clip.top(), clip.bottom());
        document->draw(reinterpret_cast<litehtml::uint_ptr>(cairo), 0, 0, &clip);
    }
    cairo_destroy(cairo);
    auto image = imageOf(surface, tile.scale);
    if (!image)
        return std::nullopt;
    return Painted { std::move(*image), std::move(owned) };
}

std::optional<WebTilePainter::Tile> WebTilePainter::State::nextWanted() const
{
    auto next = std::find_if(ahead.begin(), ahead.end(), [](const Ahead& a) { return !a.drawn; });
    return next == ahead.end() ? std::nullopt : std::optional(next->tile);
}

void WebTilePainter::State::drawAheadWhileWanted()
{
    for (;;) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ended || nextWanted(); });
            if (ended)
                return;
        }
        // The document first, then the state, as the main thread takes them: a tile is marked as
        // being drawn only while it can be, so that the main thread never waits on a press of its own.
        std::unique_lock drawingDocument(documentMutex);
        std::unique_lock lock(mutex);
        const auto tile = nextWanted();
        if (!tile)
            continue;
        const auto wanted = generation;
        drawing = tile;
        // Holding the document keeps it whole even if a new one comes meanwhile.
        auto keep = drawn;
        auto keepContainer = container;
        lock.unlock();
        auto painted = draw(keep, *tile);
        drawingDocument.unlock();
        keep = {};
        keepContainer.reset();
        lock.lock();
        drawing.reset();
        if (generation == wanted) {
            auto slot = std::find_if(ahead.begin(), ahead.end(), [&](const Ahead& a) { return a.tile == *tile; });
            if (slot != ahead.end()) {
                slot->drawn = true;
                slot->painted = std::move(painted);
            }
        }
        changed.notify_all();
    }
}

WebTilePainter::WebTilePainter()
    : state_(std::make_shared<State>())
{
    bool started = Thread::detach([state = state_] {
        Thread::setName("web tiles");
        state->drawAheadWhileWanted();
    });
    // Every tile is then drawn on the spot, as one wanted before it is ready always is.
    if (!started)
        log("web tiles: no thread to draw ahead on; tiles are drawn as they are wanted");
}

WebTilePainter::~WebTilePainter()
{
    std::lock_guard lock(state_->mutex);
    state_->ended = true;
    state_->ahead.clear();
    state_->drawn = {};
    state_->container.reset();
    state_->changed.notify_all();
}

void WebTilePainter::setDocument(litehtml::document::ptr document, std::shared_ptr<WebDocumentContainer> container,
    double zoom, std::shared_ptr<WebTileCulling> culling, DrawnTiles tiles)
{
    State::Drawn drawn { std::move(document), std::move(culling), zoom };
    std::lock_guard lock(state_->mutex);
    std::swap(state_->drawn, drawn);
    std::swap(state_->container, container);
    state_->ahead.clear();
    for (auto& [tile, painted] : tiles)
        state_->ahead.push_back({ tile, true, std::move(painted) });
    ++state_->generation;
    state_->changed.notify_all();
}

void WebTilePainter::drawAhead(std::vector<Tile> tiles)
{
    std::lock_guard lock(state_->mutex);
    std::vector<State::Ahead> ahead;
    for (auto& tile : tiles) {
        auto kept = std::find_if(
            state_->ahead.begin(), state_->ahead.end(), [&](const State::Ahead& a) { return a.tile == tile; });
        ahead.push_back(kept != state_->ahead.end() ? std::move(*kept) : State::Ahead { tile, false, std::nullopt });
    }
    state_->ahead = std::move(ahead);
    state_->changed.notify_all();
}

std::optional<WebTilePainter::Painted> WebTilePainter::paint(const Tile& tile)
{
    {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->drawing != tile; });
        auto found = std::find_if(
            state_->ahead.begin(), state_->ahead.end(), [&](const State::Ahead& a) { return a.tile == tile; });
        if (found != state_->ahead.end() && found->painted)
            return std::exchange(found->painted, std::nullopt);
    }
    // Only this thread changes the document, so it may read it without the lock.
    std::lock_guard drawingDocument(state_->documentMutex);
    return State::draw(state_->drawn, tile);
}

std::unique_lock<std::recursive_mutex> WebTilePainter::lockDocument()
{
    return std::unique_lock(state_->documentMutex);
}

}
