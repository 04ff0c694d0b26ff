/*
 * Turns RGBA pixel buffers into textures and runs them through the effect pipeline, either onto
 * the framebuffer the view has bound or back into memory. A render into memory goes through the
 * shared framebuffer object. OffscreenScope makes that object the pipeline's return framebuffer,
 * so the final colour pass lands there and glReadPixels can read it, and afterwards it puts back
 * the caller's bindings. An image that one framebuffer object covers renders in a single pass. Any
 * other image is cut into square power-of-two tiles: each tile is copied out, uploaded, rendered,
 * read back and copied in, in an order that lets the source and destination be one buffer.
 */
#include "Classes/ImageEdit/Rendering/BufferRendering.h"

#include "Classes/ImageEdit/Rendering/Combiner.h"
#include "Classes/ImageEdit/Rendering/FBObject.h"
#include "Classes/ImageEdit/Rendering/RendererState.h"
#include "Platform/GL/GLBindGuard.h"
#include "Platform/GL/GLViewportGuard.h"
#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

namespace BufferRendering {

namespace {

// Every buffer here holds one byte per channel, so a row of w pixels takes 4w bytes with no
// padding between rows.
constexpr int bytesPerPixel = 4;

// Zero counts as not a power of two, because has_single_bit needs exactly one set bit.
bool isPowerOfTwo(int side)
{
    return std::has_single_bit(static_cast<unsigned>(side));
}

// Builds a copy of size paddedWidth x paddedHeight. Each source row goes to its place, and that
// row's last pixel is repeated for up to replicatedEdge columns after it. Everything else stays
// zero from the vector's value-initialisation. Example: 300 x 200 padded to 512 x 256 leaves 212
// spare columns and 56 spare rows; only min(212, replicatedEdge) and min(56, replicatedEdge) of
// them are filled.
std::vector<std::uint8_t> paddedCopy(
    const std::uint8_t* buffer, int width, int height, int paddedWidth, int paddedHeight)
{
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(paddedWidth) * paddedHeight * bytesPerPixel);
    const std::size_t row = static_cast<std::size_t>(paddedWidth) * bytesPerPixel;
    const int columns = std::min(paddedWidth - width, ImageTexture::replicatedEdge);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = padded.data() + y * row;
        std::memcpy(out, buffer + static_cast<std::size_t>(y) * width * bytesPerPixel,
            static_cast<std::size_t>(width) * bytesPerPixel);
        for (int x = width; x < width + columns; ++x)
            std::memcpy(out + x * bytesPerPixel, out + (width - 1) * bytesPerPixel, bytesPerPixel);
    }
    const int rows = std::min(paddedHeight - height, ImageTexture::replicatedEdge);
    // The rows are copied from the last row after it was padded, so the repeated rows carry the
    // repeated columns too.
    for (int y = height; y < height + rows; ++y)
        std::memcpy(padded.data() + y * row, padded.data() + (height - 1) * row, row);
    return padded;
}

// Makes the framebuffer object the return framebuffer for the scope, and puts back the
// caller's framebuffer, viewport and return framebuffer after it.
class OffscreenScope {
public:
    // The return framebuffer is read here, before enter() changes it, so that the destructor can
    // put it back.
    OffscreenScope()
        : framebuffer_(0)
        , viewport_(0, 0, 1, 1)
        , previousReturn_(EffectPipeline::returnFramebuffer())
    {
    }
    // The destructor body runs before the members are destroyed, so the return framebuffer is
    // restored first. The viewport guard and then the framebuffer guard follow, in reverse order
    // of declaration.
    ~OffscreenScope() { EffectPipeline::setReturnFramebuffer(previousReturn_); }
    OffscreenScope(const OffscreenScope&) = delete;
    OffscreenScope& operator=(const OffscreenScope&) = delete;

    // Call this after construction and before rendering. runEffectPipeline binds the return
    // framebuffer for its final colour pass, so the finished image lands in the framebuffer
    // object.
    void enter() const
    {
        const FBObject& object = *RendererState::shared().framebufferObject;
        object.bind();
        EffectPipeline::setReturnFramebuffer(object.getFBOid());
    }

private:
    platform::GLFramebufferBinding framebuffer_;
    platform::GLViewportGuard viewport_;
    unsigned previousReturn_ = 0;
};

// The one-pass path uploads the whole source, renders it into the framebuffer object and reads
// width x height pixels from its lower-left corner into destination, which must hold width *
// height * 4 bytes. It fails when no texture could be made or when the working targets cannot be
// made.
bool renderSinglePass(
    const std::uint8_t* source, int width, int height, std::uint8_t* destination, const _Effects& effects)
{
    EffectPipeline::invalidateCache();
    ImageTexture record = loadImageTexture(source, width, height, true);
    if (!record.texID)
        return false;
    // Gets the square singlePassLimit object ready, or, with non-power-of-two support and a
    // non-square image, an object of the record's size. renderEffects asks for the same below and
    // finds it current.
    if (!EffectPipeline::prepareWorkingTargets(EffectPipeline::TargetKind::Linear, record, singlePassLimit))
        return false;
    {
        OffscreenScope offscreen;
        offscreen.enter();
        // An early return here still runs the scope's destructor, so the caller's bindings come
        // back on failure as well.
        if (!renderEffects(record, EffectPipeline::Mode::Whole, width, height, effects))
            return false;
        // Alignment 4 with 4-byte pixels means no row padding, which matches the packed
        // destination.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    }
    // The targets now hold this render's passes rather than the preview's, so the next run must do
    // every pass again.
    EffectPipeline::invalidateCache();
    return true;
}

// The first pixel of the tile that covers `start` of a side: moved back to end on the side's last
// pixel when it would reach past it. `overlap` is what it shares with the tile before.
int tileStart(int start, int tile, int side, int& overlap)
{
    overlap = 0;
    // Example: side 600, tile 256, start 512 gives 768 > 600. The tile then starts at 344 with an
    // overlap of 168, the pixels 344 to 511 that the tile at 256 already covers.
    if (start + tile <= side)
        return start;
    overlap = start - (side - tile);
    return side - tile;
}

// The first pixels of the tiles along a side, the last tile first: it is the one moved back over
// its neighbour, and rendering it before that neighbour lets a render write into its own source.
std::vector<int> tileStarts(int side, int tile)
{
    std::vector<int> starts;
    for (int start = 0; start < side; start += tile)
        starts.push_back(start);
    // Example: side 600 with tile 256 gives 0, 256, 512, rotated to 512, 0, 256. Side is always
    // positive here because renderImageToBuffer rejects zero, so starts is never empty and end() -
    // 1 is valid.
    std::rotate(starts.begin(), starts.end() - 1, starts.end());
    return starts;
}

// Every tile is a square whose side comes from tileSizeFor: a power of two no larger than either
// image side. So tiles always fit inside the image, and uploadTexture never pads them.
bool renderTiles(const std::uint8_t* source, int width, int height, std::uint8_t* destination, const _Effects& effects)
{
    const int tile = tileSizeFor(width, height);
    // A record for one tile with no texture of its own. It sizes the working targets, and each
    // tile's texture is uploaded into a copy of it.
    ImageTexture tileRecord = loadImageTexture(nullptr, tile, tile, false);
    if (!EffectPipeline::prepareWorkingTargets(EffectPipeline::TargetKind::Nearest, tileRecord, tile))
        return false;
    OffscreenScope offscreen;
    offscreen.enter();
    // The projection and viewport span exactly one tile, and the scale stretches the unit quad
    // over it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, static_cast<float>(tile), 0, static_cast<float>(tile), -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(static_cast<float>(tile), static_cast<float>(tile), 1.0f);
    glViewport(0, 0, tile, tile);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);

    // Each tile uses this buffer twice: first it is filled from the source and uploaded, then it
    // is overwritten by the rendered pixels read back.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(tile) * tile * bytesPerPixel);
    const std::vector<int> columns = tileStarts(width, tile);
    // Both bands and columns go last tile first. With destination equal to source, no tile then
    // reads pixels that an earlier tile has already written.
    for (const int band : tileStarts(height, tile)) {
        int rowOverlap = 0;
        const int y0 = tileStart(band, tile, height, rowOverlap);
        for (const int column : columns) {
            int columnOverlap = 0;
            const int x0 = tileStart(column, tile, width, columnOverlap);
            copyRegionOut(source, width, x0, y0, x0 + tile - 1, y0 + tile - 1, buffer.data());
            // A fresh copy for each tile: uploadTexture gives the copy a new texture, which the
            // copy drops when it goes out of scope at the end of the iteration.
            ImageTexture texture = tileRecord;
            uploadTexture(buffer.data(), tile, tile, texture, GL_NEAREST);
            EffectPipeline::runEffectPipeline(texture, EffectPipeline::Mode::Tile, tile, tile, effects);
            // Only the part past the overlaps is read back, packed into rows of tile -
            // columnOverlap pixels, which is exactly the rectangle that copyRegionIn writes.
            // Example: in the last column of a 600-wide image with tile 256, tile pixels 168 to
            // 255 land at x 512 to 599.
            glReadPixels(columnOverlap, rowOverlap, tile - columnOverlap, tile - rowOverlap, GL_RGBA, GL_UNSIGNED_BYTE,
                buffer.data());
            copyRegionIn(
                destination, width, x0 + columnOverlap, y0 + rowOverlap, x0 + tile - 1, y0 + tile - 1, buffer.data());
        }
    }
    return true;
}

}

// actualWidth and actualHeight keep the picture's size. width and height become the padded texture
// size whenever uploadTexture pads.
ImageTexture loadImageTexture(const std::uint8_t* buffer, int width, int height, bool upload)
{
    ImageTexture record;
    record.actualWidth = width;
    record.actualHeight = height;
    if (upload) {
        uploadTexture(buffer, width, height, record, GL_LINEAR);
        return record;
    }
    record.width = width;
    record.height = height;
    record.data = buffer;
    return record;
}

// Drops only this record's share of the texture; any copies of the record keep their own.
void deleteImageTexture(ImageTexture& record)
{
    record.texture.reset();
    record.texID = 0;
}

void uploadTexture(const std::uint8_t* buffer, int width, int height, ImageTexture& record, GLenum filter)
{
    record.width = width;
    record.height = height;
    record.data = buffer;
    // Coverage is the fraction of the texture that the picture fills: 1 unless the texture is
    // padded.
    record.setCoverage(1.0f, 1.0f);
    record.texture.reset();
    record.texID = 0;
    std::vector<std::uint8_t> padded;
    const std::uint8_t* pixels = buffer;
    // Example without non-power-of-two support: 300 x 200 becomes a 512 x 256 texture with
    // coverage 300/512 ≈ 0.59 by 200/256 ≈ 0.78. Power-of-two sides, or driver support, skip the
    // copy.
    if (!EffectPipeline::nonPowerOfTwoSupported() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        const int paddedWidth = static_cast<int>(std::bit_ceil(static_cast<unsigned>(width)));
        const int paddedHeight = static_cast<int>(std::bit_ceil(static_cast<unsigned>(height)));
        padded = paddedCopy(buffer, width, height, paddedWidth, paddedHeight);
        pixels = padded.data();
        record.width = paddedWidth;
        record.height = paddedHeight;
        record.setCoverage(static_cast<float>(width) / static_cast<float>(paddedWidth),
            static_cast<float>(height) / static_cast<float>(paddedHeight));
    }
    // A size above largestTexture leaves texID at 0, which callers check. For example, a picture
    // 1100 wide pads to 2048 and gets no texture.
    if (record.width > largestTexture || record.height > largestTexture)
        return;
    record.texture = std::make_shared<platform::GLTexture>(platform::GLTexture::generate());
    record.texID = record.texture->name();
    // The texture is bound through the guard for the filter, wrap and upload calls below, all of
    // which act on the bound texture.
    platform::GLTextureBinding binding(record.texID);
    Combiner::setFilter(filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // padded, when used, lives until the function returns, so it outlasts this upload.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, record.width, record.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void drawImageWithEffects(const ImageTexture& record, const _Effects& effects)
{
    // The preview ends on whatever framebuffer the view bound for this frame: the view's own
    // framebuffer is made again on every layout.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EffectPipeline::setReturnFramebuffer(static_cast<unsigned>(bound));
    // With no texture, or with targets that cannot be made, the view's framebuffer is bound again
    // and cleared instead of drawn.
    if (!record.texID
        || !renderEffects(record, EffectPipeline::Mode::Preview, record.actualWidth, record.actualHeight, effects)) {
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(bound));
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

// Gets the working targets ready for the record, sets a 320 x 480 transform and viewport, binds
// the texture on unit 0 and runs the pipeline, whose final pass sets its own transform. Returns
// false only when the targets cannot be made.
bool renderEffects(
    const ImageTexture& record, EffectPipeline::Mode mode, int width, int height, const _Effects& effects)
{
    // Read before prepareWorkingTargets, because remaking the targets overwrites the return
    // framebuffer with whatever is bound at that moment.
    const unsigned returnFramebuffer = EffectPipeline::returnFramebuffer();
    if (!EffectPipeline::prepareWorkingTargets(EffectPipeline::TargetKind::Linear, record, singlePassLimit))
        return false;
    // Targets made just now took the binding of this moment as theirs; the caller's holds.
    EffectPipeline::setReturnFramebuffer(returnFramebuffer);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 320, 0, 480, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(320, 480, 1.0f);
    glViewport(0, 0, 320, 480);
    Combiner::selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, record.texID);
    // The texture is bigger than the image only when it was padded; the bound framebuffer is then
    // cleared before drawing.
    if (record.width > width || record.height > height) {
        glColor4f(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    EffectPipeline::runEffectPipeline(record, mode, width, height, effects);
    return true;
}

// Example: 800 x 600 with non-power-of-two support renders in one pass through an image-sized
// object. 800 x 800 goes in tiles, since a square image only gets the 512 square object. 500 x 500
// renders in one pass either way.
bool renderImageToBuffer(const std::uint8_t* source, int width, int height, std::uint8_t* destination,
    const _Effects& effects, int renderMode)
{
    if (width <= 0 || height <= 0)
        return false;
    const bool fitsSquareObject = width <= singlePassLimit && height <= singlePassLimit;
    const bool fitsImageSizedObject = EffectPipeline::nonPowerOfTwoSupported() && width < largestTexture
        && height < largestTexture && width != height;
    if (renderMode == 0 && (fitsSquareObject || fitsImageSizedObject))
        return renderSinglePass(source, width, height, destination, effects);
    const bool rendered = renderTiles(source, width, height, destination, effects);
    // The targets now hold tile-sized content, so the next run must not reuse them.
    EffectPipeline::invalidateCache();
    return rendered;
}

// Returns 256 when both sides reach it. Otherwise it returns the largest power of two, from 128
// down, that both sides reach, and never less than 1. Examples: 300 x 200 gives 128, 100 x 3000
// gives 64, 3 x 500 gives 2.
int tileSizeFor(int width, int height)
{
    constexpr int fullTile = 256;
    if (width >= fullTile && height >= fullTile)
        return fullTile;
    int tile = fullTile / 2;
    while (tile > 1 && (width < tile || height < tile))
        tile /= 2;
    return tile;
}

void copyRegionOut(const std::uint8_t* full, int fullWidth, int x0, int y0, int x1, int y1, std::uint8_t* tile)
{
    // Both corners are inclusive, and the caller must keep them inside both buffers, since nothing
    // here checks bounds.
    const std::size_t row = static_cast<std::size_t>(x1 - x0 + 1) * bytesPerPixel;
    for (int y = y0; y <= y1; ++y)
        std::memcpy(tile + (y - y0) * row, full + (static_cast<std::size_t>(y) * fullWidth + x0) * bytesPerPixel, row);
}

void copyRegionIn(std::uint8_t* full, int fullWidth, int x0, int y0, int x1, int y1, const std::uint8_t* tile)
{
    const std::size_t row = static_cast<std::size_t>(x1 - x0 + 1) * bytesPerPixel;
    for (int y = y0; y <= y1; ++y)
        std::memcpy(full + (static_cast<std::size_t>(y) * fullWidth + x0) * bytesPerPixel, tile + (y - y0) * row, row);
}

void dumpBufferToPNG(const std::uint8_t* buffer, int width, int height)
{
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    if (!pixels)
        return;
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels->row(y), buffer + static_cast<std::size_t>(y) * width * bytesPerPixel,
            static_cast<std::size_t>(width) * bytesPerPixel);
    const auto png = platform::Image(pixels).pngData();
    std::ofstream("dumpImage.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}
