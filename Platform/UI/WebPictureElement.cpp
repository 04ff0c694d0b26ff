/*
 * Draws an <img> as litehtml does, then asks the page's container whether its src is a broken
 * picture. If so, it draws the broken-picture box over the element's box, moved by the drawing
 * offset, unless the box lies outside the clip.
 */
#include "Platform/UI/WebPictureElement.h"

#include "Platform/UI/WebDocumentContainer.h"

#include <string_view>

namespace platform {

bool WebPictureElement::isPicture(const litehtml::tchar_t* tag)
{
    return tag && std::string_view(tag) == "img";
}

WebPictureElement::WebPictureElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::el_image(document)
{
}

void WebPictureElement::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip)
{
    litehtml::el_image::draw(hdc, x, y, clip);
    auto document = get_document();
    auto* container = document ? dynamic_cast<WebDocumentContainer*>(document->container()) : nullptr;
    if (!container || !container->isBrokenPicture(get_attr("src")))
        return;
    litehtml::position box = m_pos;
    box.x += x;
    box.y += y;
    if (!clip || box.does_intersect(clip))
        container->drawBrokenPicture(hdc, box);
}

}
