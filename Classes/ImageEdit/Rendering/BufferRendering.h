#pragma once

#include "Classes/ImageEdit/Rendering/EffectPipeline.h"
#include "Classes/ImageEdit/Rendering/ImageTexture.h"

#include <cstdint>

struct _Effects;

// Pixel buffers in and out of the engine: RGBA, 8 bits a channel, rows packed, the first row (the
// picture's top) at the lowest address. Buffers become textures (padded to powers of two where
// the driver needs it), draw with their effects on screen, and render through the effects into
// another buffer in one pass or in tiles, so that photos larger than any texture can be saved.
namespace BufferRendering {

// Textures and framebuffers above this size are not made.
inline constexpr int largestTexture = 1024;
// The largest single pass, and the square framebuffer object made for it.
inline constexpr int singlePassLimit = 512;

// With `upload`, a texture of the buffer (linear filtering); else a record that only describes it.
ImageTexture loadImageTexture(const std::uint8_t* buffer, int width, int height, bool upload);
void deleteImageTexture(ImageTexture& record);
// Fills the record's size, coverage, data and texture. Without non-power-of-two support a side
// that is not one is padded, and the two pixels after the picture repeat its edge. No texture
// is made for a padded side above 1024.
void uploadTexture(const std::uint8_t* buffer, int width, int height, ImageTexture& record, GLenum filter);

// The record with its effects, fitted into the screen area of the framebuffer bound now.
void drawImageWithEffects(const ImageTexture& record, const _Effects& effects);
[[nodiscard]] bool renderEffects(
    const ImageTexture& record, EffectPipeline::Mode mode, int width, int height, const _Effects& effects);

// Renders the source buffer through the effects into the destination buffer of the same size,
// which may be the source itself (no second picture-sized buffer is then needed).
// renderMode 0 lets an image the framebuffer object covers go in one pass; every other image,
// and every other mode, goes in tiles. False when an off-screen target cannot be completed (the
// destination is then not all written).
[[nodiscard]] bool renderImageToBuffer(const std::uint8_t* source, int width, int height, std::uint8_t* destination,
    const _Effects& effects, int renderMode);
// The side of the square tiles an image of this size is rendered in.
int tileSizeFor(int width, int height);

// Copies the inclusive rectangle between a buffer with rows of fullWidth pixels and a packed
// tile ((x1 - x0 + 1) pixels a row).
void copyRegionOut(const std::uint8_t* full, int fullWidth, int x0, int y0, int x1, int y1, std::uint8_t* tile);
void copyRegionIn(std::uint8_t* full, int fullWidth, int x0, int y0, int x1, int y1, const std::uint8_t* tile);

// Diagnostic: the buffer as an opaque PNG in "dumpImage.png" of the working folder; failures are
// ignored.
void dumpBufferToPNG(const std::uint8_t* buffer, int width, int height);

}
