#pragma once

// el_image.h needs what litehtml.h declares before it.
#include <litehtml/litehtml.h>

#include <litehtml/el_image.h>

namespace platform {

// An <img> of a page. litehtml lays it out and draws its picture; when the picture cannot be had
// (missing, broken, or too large to decode) it is drawn as the broken-picture box over the room
// the page gives it, rather than left as an empty gap.
class WebPictureElement final : public litehtml::el_image {
public:
    static bool isPicture(const litehtml::tchar_t* tag);

    explicit WebPictureElement(const std::shared_ptr<litehtml::document>& document);

    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;
};

}
