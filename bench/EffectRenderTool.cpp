// Renders a photo through a typical effect set (warm brown filter, brightness, contrast,
// saturation, sharpness) in the editor's tiled path and writes the result, so that a script can
// time it beside another program doing the same work:
//   EffectRenderTool PHOTO.jpg OUTPUT.jpg     prints the tile size, tile count and render time
//   EffectRenderTool --color-matrix           prints the same colour work as a 6 x 6 matrix
#include "Classes/ImageEdit/Rendering/BufferRendering.h"
#include "Classes/ImageEdit/Rendering/ColorMatrixPass.h"
#include "Classes/ImageEdit/Rendering/EffectPipeline.h"
#include "Classes/Model/_Effects.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/JpegCodec.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float brightness = 1.1f;
constexpr float contrast = 1.2f;
constexpr float saturation = 1.3f;
constexpr float sharpness = 1.5f;

_Effects typicalEffects()
{
    _Effects effects = _Effects::resetSet();
    for (const auto& [effect, value] : std::array<std::pair<int, float>, 5> {
             { { 1, 1.0f }, { 7, brightness }, { 10, contrast }, { 8, saturation }, { 11, sharpness } } }) {
        effects.bEffectsList[effect] = true;
        effects.fEffectsValue[effect] = value;
    }
    return effects;
}

using Affine = std::array<std::array<double, 4>, 3>;

Affine compose(const Affine& outer, const Affine& inner)
{
    Affine result {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                result[r][c] += outer[r][k] * inner[k][c];
        result[r][3] = outer[r][3];
        for (int k = 0; k < 3; ++k)
            result[r][3] += outer[r][k] * inner[k][3];
    }
    return result;
}

// Contrast, then saturation, then the colour matrix: the engine's colour work, less the
// sharpening between contrast and saturation, which a blur-based sharpen elsewhere stands in for.
void printColorMatrix()
{
    const double t = contrast;
    const Affine contrastStep { { { t, 0, 0, 0.5 - t / 2 }, { 0, t, 0, 0.5 - t / 2 }, { 0, 0, t, 0.5 - t / 2 } } };
    const double s = saturation;
    const std::array<double, 3> grey { 0.292, 0.588, 0.114 };
    Affine saturationStep {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            saturationStep[r][c] = (r == c ? s : 0) + (1 - s) * grey[c];
    const auto m = ColorMatrixPass::combinedMatrix(typicalEffects());
    Affine matrixStep {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrixStep[r][c] = m[r * 4 + c];
    const Affine all = compose(matrixStep, compose(saturationStep, contrastStep));
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            double value = r == c ? 1.0 : 0.0;
            if (r < 3 && c < 3)
                value = all[r][c];
            else if (r < 3 && c == 5)
                value = all[r][3];
            std::printf("%.6f%s", value, c == 5 ? "\n" : " ");
        }
}

std::vector<std::uint8_t> fileBytes(const char* path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(file ? static_cast<std::size_t>(file.tellg()) : 0);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file ? bytes : std::vector<std::uint8_t>();
}

}

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--color-matrix") {
        printColorMatrix();
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: EffectRenderTool PHOTO.jpg OUTPUT.jpg | --color-matrix\n", stderr);
        return 2;
    }
    const auto photo = platform::JpegCodec::decode(fileBytes(argv[1]), {}, platform::DecodeLimits::trusted());
    auto context = platform::GLContext::create();
    if (!photo || !context || !platform::GLContext::setCurrentContext(context)) {
        std::fprintf(stderr, "%s could not be read, or no GL context\n", argv[1]);
        return 1;
    }
    EffectPipeline::initRenderer();
    const auto& pixels = photo->pixels;
    const int width = pixels->width();
    const int height = pixels->height();
    // The decoder's own packed rows are this render's copy of the picture, as the editor's bitmap
    // is its own: the effects go straight into them and the encoder reads them from there.
    if (pixels->bytesPerRow() != static_cast<std::size_t>(width) * 4)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = BufferRendering::renderImageToBuffer(
        pixels->row(0), width, height, pixels->row(0), typicalEffects(), 1);
    const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                    .count();
    EffectPipeline::teardownRenderer();
    const int tile = BufferRendering::tileSizeFor(width, height);
    const int tiles = ((width + tile - 1) / tile) * ((height + tile - 1) / tile);
    std::printf("%dx%d in %d tiles of %d: render %.1f ms\n", width, height, tiles, tile, milliseconds);
    if (!ok)
        return 1;
    const auto jpeg = platform::Image(pixels, 1.0, photo->orientation).jpegData(0.9);
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    return jpeg.empty() ? 1 : 0;
}
