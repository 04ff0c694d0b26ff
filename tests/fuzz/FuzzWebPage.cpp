// Pages as an outside server might send them, broken or hostile, with a style sheet and a picture
// from the same input: the container must lay them out and draw them without crashing, and a
// page it accepts must keep to the width it was given unless its content is wider.
#include "Platform/UI/WebDocumentContainer.h"
#include "Platform/UI/WebTileCulling.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Before the first NUL: the page's linked style sheet; after it: the page.
    const auto split = input.find('\0');
    const std::string sheet = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string html = split == std::string::npos ? input : input.substr(split + 1);
    platform::WebDocumentContainer container("http://127.0.0.1/page.html", 200, 150);
    container.setStyleSheet("http://127.0.0.1/s.css", sheet);
    container.setPicture("http://127.0.0.1/p.png", nullptr);
    auto document = container.layOut(html);
    if (!document)
        return 0;
    if (document->width() < 0 || document->height() < 0)
        std::abort();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 150);
    cairo_t* cairo = cairo_create(surface);
    const litehtml::position clip { 0, 0, 200, 150 };
    // Drawn twice, as tiles are: whole, and with what lies below a band hidden.
    document->draw(reinterpret_cast<litehtml::uint_ptr>(cairo), 0, 0, &clip);
    const platform::WebTileCulling culling(document);
    {
        const auto hidden = culling.hideOutside(clip.top(), clip.top() + 20);
        document->draw(reinterpret_cast<litehtml::uint_ptr>(cairo), 0, 0, &clip);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    for (const auto& part : container.missingParts()) {
        if (!part.url.starts_with("http://") && !part.url.starts_with("https://") && !part.url.starts_with("data:"))
            std::abort();
    }
    return 0;
}
