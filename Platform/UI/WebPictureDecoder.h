#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct _cairo_surface;

namespace platform {

// Turns the bytes of one page's pictures into what its document container draws (Cairo surfaces),
// within the limits for outside pictures and a budget of decoded bytes for the whole page. A
// picture past either comes out null: the page shows it as a broken picture.
class WebPictureDecoder {
public:
    static constexpr std::size_t maximumBytes = 64 * 1024 * 1024;

    using Picture = std::shared_ptr<_cairo_surface>;
    Picture decode(const std::string& bytes);

    std::size_t decodedBytes() const { return decodedBytes_; }

private:
    std::size_t decodedBytes_ = 0;
};

}
