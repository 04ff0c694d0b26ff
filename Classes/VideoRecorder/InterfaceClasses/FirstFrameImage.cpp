/*
 * Builds the first-frame still from a BGRA screen grab. For each pixel of the region, sourceOf
 * chooses where to read in the grab: mirrored for filters 7 and 8, straight otherwise. Mirror
 * filters copy the colour with channels swapped and alpha forced opaque, while every other filter
 * index goes through filterPixelToRGBA on the packed pixel word. The result is a premultiplied
 * RGBA image carrying the screen scale.
 */
#include "Classes/VideoRecorder/InterfaceClasses/FirstFrameImage.h"

#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"
#include "Platform/Graphics/PixelBuffer.h"

namespace {

constexpr int mirrorFilter = 7;
constexpr int halfMirrorFilter = 8;

std::uint32_t pixelWord(const std::uint8_t* bgra)
{
    // Memory order B, G, R, A packs as 0xAARRGGBB with blue in the low byte.
    return bgra[0] | (bgra[1] << 8) | (bgra[2] << 16) | (static_cast<std::uint32_t>(bgra[3]) << 24);
}

// Where pixel (x, y) of the image is read from in the region, for the mirror filters.
struct SourcePoint {
    int x;
    int y;
};

SourcePoint sourceOf(int x, int y, int width, int height, int filterIndex, bool portrait)
{
    if (filterIndex == mirrorFilter)
        return portrait ? SourcePoint { width - 1 - x, y } : SourcePoint { x, height - 1 - y };
    if (filterIndex == halfMirrorFilter) {
        if (portrait)
            return { x < width / 2 ? x : width - 1 - x, y };
        return { x, y < height / 2 ? y : height - 1 - y };
    }
    return { x, y };
}

}

std::optional<platform::Image> FirstFrameImage::fromGrab(
    const std::vector<std::uint8_t>& grab, int grabWidth, int filterIndex, int orientation, bool doubleScaleScreen)
{
    const int scale = doubleScaleScreen ? 2 : 1;
    const int width = regionWidth * scale;
    const int height = regionHeight * scale;
    // Rows may be wider than the region, but must hold it: a 640 x 800 region in rows of 1000
    // pixels needs 1000 × 800 × 4 = 3,200,000 bytes.
    if (grabWidth < width || grab.size() < static_cast<std::size_t>(grabWidth) * height * 4)
        return std::nullopt;
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBAPremultiplied);
    if (!pixels)
        return std::nullopt;
    const bool mirrors = filterIndex == mirrorFilter || filterIndex == halfMirrorFilter;
    const bool portrait = orientation == 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = pixels->row(y);
        for (int x = 0; x < width; ++x, out += 4) {
            const auto from = sourceOf(x, y, width, height, filterIndex, portrait);
            // A byte offset: rows are grabWidth pixels of 4 bytes.
            const std::uint8_t* in = grab.data() + (static_cast<std::size_t>(from.y) * grabWidth + from.x) * 4;
            if (mirrors) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                // Mirror filters swap B and R to RGBA order and force full alpha, leaving the
                // colour untouched.
                out[3] = 255;
                continue;
            }
            const auto rgba = filterPixelToRGBA(pixelWord(in), filterIndex);
            std::copy(rgba.begin(), rgba.end(), out);
        }
    }
    // The scale makes the image 320 x 400 points whatever its pixel size.
    return platform::Image(std::move(pixels), scale);
}
