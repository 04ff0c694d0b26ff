// The colour splash's two costs, for bench/compare-splash.sh:
//   SplashTool apply WIDTH HEIGHT IN.rgba OUT.rgba   the full-size apply of 20 strokes
//   SplashTool mask WIDTH HEIGHT MASK.gray           the same strokes' full-size coverage
//   SplashTool paint                                 frames a second while painting on screen
// apply prints the time of the apply alone in milliseconds; paint prints the frames a second
// that stamping a segment, composing and presenting a 320 x 436 canvas allows.
#include "Classes/ImageEdit/ColorSplash/CSPath.h"
#include "Classes/ImageEdit/ColorSplash/FullSizeSplash.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/UI/BundleImages.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The canvas is 320 by 436 points: paint draws at that size, and apply and mask lay out the shown
// rectangle and the strokes in that same space.
constexpr double kCanvasWidth = 320;
constexpr double kCanvasHeight = 436;

// Where a photo of this size lies on the canvas: fitted, never enlarged, centred.
platform::Rect shownRect(int width, int height)
{
    // The smallest of the three ratios wins, so a photo is only ever shrunk. For example, a 640 x
    // 480 photo gives min(1, 0.5, 0.908) = 0.5, so it is shown as 320 x 240 at x 0 and y (436 -
    // 240) / 2 = 98.
    const double scale = std::min({ 1.0, kCanvasWidth / width, kCanvasHeight / height });
    return { (kCanvasWidth - width * scale) / 2, (kCanvasHeight - height * scale) / 2, width * scale, height * scale };
}

// Twenty wavy strokes over the picture, each of 30 moves, as a finger paints them.
std::vector<std::shared_ptr<CSPath>> twentyStrokes(const platform::Rect& shown)
{
    std::vector<std::shared_ptr<CSPath>> paths;
    for (int s = 0; s < 20; ++s) {
        auto path = std::make_shared<CSPath>();
        path->setLineWidth(40.0f + static_cast<float>(s % 5) * 10.0f);
        // Each stroke sits on its own row, 5% down the shown picture plus 4.5% per stroke, so the
        // twentieth lies at 5 + 4.5 x 19 = 90.5%. Widths cycle through 40, 50, 60, 70 and 80.
        const double row = shown.origin.y + shown.size.height * (0.05 + 0.045 * s);
        for (int i = 0; i <= 30; ++i) {
            // x runs from 5% to 95% of the shown width in 31 points, each 3% apart.
            const double x = shown.origin.x + shown.size.width * (0.05 + 0.03 * i);
            // The row is flipped against the canvas height, turning a top-down row into a
            // bottom-up point, with a sine wobble of up to 12 points either way.
            const platform::Point point { x, kCanvasHeight - (row + 12 * std::sin(i * 0.7 + s)) };
            // The first point opens the stroke, and each of the other 30 adds one move.
            if (i == 0)
                path->moveToPointTileInfo(point, {});
            else
                path->lineToPointTileInfo(point, {});
        }
        paths.push_back(path);
    }
    return paths;
}

bool readFile(const char* path, std::uint8_t* bytes, std::size_t size)
{
    std::ifstream in(path, std::ios::binary);
    // This succeeds only when all size bytes are read; a shorter file makes the read fail.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size)));
}

bool writeFile(const char* path, const std::uint8_t* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    return static_cast<bool>(out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size)));
}

bool splash(const std::uint8_t* source, int width, int height, std::uint8_t* output)
{
    // Without the brush image the splash reports failure, and apply and mask then return 1.
    const auto brush = platform::BundleImages::named("Particle.png");
    const auto shown = shownRect(width, height);
    // The canvas height is passed with strokes whose y was flipped by that same height in
    // twentyStrokes.
    return brush
        && FullSizeSplash::render({ source, width, height }, twentyStrokes(shown), shown, kCanvasHeight,
            SplashRenderer::originalColours, *brush, output);
}

// Pictures' own buffers, as the editor holds them: nothing zeroed first.
int apply(int width, int height, const char* in, const char* out)
{
    const auto source = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    const auto output = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    // The input file must hold at least width x height x 4 bytes, four per pixel, and it is read
    // in one piece starting at the first row.
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    if (!source || !output || !readFile(in, source->row(0), bytes))
        return 1;
    // Only the render is timed; reading the input and writing the output lie outside the measured
    // span.
    const auto start = std::chrono::steady_clock::now();
    if (!splash(source->row(0), width, height, output->row(0)))
        return 1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("apply %.1f\n", ms);
    return writeFile(out, output->row(0), bytes) ? 0 : 1;
}

// Pure green's splash tells the coverage exactly: green minus red is 255 x the mask.
int mask(int width, int height, const char* out)
{
    // Every pixel is set to green 255 and alpha 255, and the vector's zero fill leaves red and
    // blue at 0.
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> green(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        green[i * 4 + 1] = 255;
        green[i * 4 + 3] = 255;
    }
    std::vector<std::uint8_t> output(pixels * 4);
    if (!splash(green.data(), width, height, output.data()))
        return 1;
    std::vector<std::uint8_t> coverage(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        coverage[i] = static_cast<std::uint8_t>(std::max(0, output[i * 4 + 1] - output[i * 4]));
    return writeFile(out, coverage.data(), coverage.size()) ? 0 : 1;
}

// As the screen draws while a finger moves: one segment stamped, the picture composed and
// presented, once a move.
int paint(platform::GLContext& context)
{
    const int width = static_cast<int>(kCanvasWidth);
    const int height = static_cast<int>(kCanvasHeight);
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    // This fills a test gradient: red follows x and green follows y, each wrapping at 256 through
    // the byte cast, and blue follows x + y.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 255;
        }
    const platform::Image picture(pixels);
    auto grey = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        SplashRenderer::greyOf(pixels->row(y), static_cast<std::size_t>(width), grey->row(y));
    SplashRenderer renderer;
    const auto brush = platform::BundleImages::named("Particle.png");
    // Any failed setup step ends the mode with 1 before a frame is drawn; the render targets use
    // RGB565.
    if (!brush || !renderer.setBrush(*brush) || !renderer.setPictures(picture, platform::Image(grey))
        || !renderer.createTargets(width, height, Texture2D::kTexture2DPixelFormat_RGB565))
        return 1;
    auto layer = platform::GLLayer::create();
    layer->setDrawableSize(width, height);
    auto framebuffer = platform::GLFramebuffer::generate();
    auto renderbuffer = platform::GLRenderbuffer::generate();
    // The layer's storage becomes the framebuffer's colour attachment, so presentRenderbuffer
    // shows what present drew into it.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.name());
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer.name());
    if (!context.renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, layer))
        return 1;
    glFramebufferRenderbufferOES(
        GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer.name());
    glEnableClientState(GL_VERTEX_ARRAY);
    renderer.clearFBOToDefaults();
    const SplashMapping mapping { kCanvasHeight, { 0, 0, kCanvasWidth, kCanvasHeight }, 1, 1, {}, std::nullopt };
    constexpr int frames = 600;
    const auto start = std::chrono::steady_clock::now();
    platform::Point previous { 20, 200 };
    for (int i = 1; i <= frames; ++i) {
        // x steps one point per frame and wraps after 280 steps, from 20 to 299, while y swings up
        // to 80 points about 200. Each frame stamps only the segment from the previous point.
        const platform::Point next { 20 + (i % 280), 200 + 80 * std::sin(i * 0.05) };
        renderer.renderLineFromPointToPoint(previous, next, mapping, SplashRenderer::kDefaultLineWidth, 0);
        previous = next;
        renderer.drawIntoBuffer();
        // The window's framebuffer, and below it the renderbuffer, are bound afresh every frame
        // after drawIntoBuffer, before present and presentRenderbuffer use them.
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.name());
        renderer.present({ 0, 0, kCanvasWidth, kCanvasHeight }, {}, { kCanvasWidth, kCanvasHeight }, width, height);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer.name());
        if (!context.presentRenderbuffer(GL_RENDERBUFFER_OES))
            return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // This reports 600 frames over the loop's wall time; for example, 10 seconds gives 60.0
    // frames/s.
    std::printf("paint %.1f frames/s\n", frames / seconds);
    return 0;
}

}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // A current GL context is made for every mode, apply and mask included, so any mode returns 1
    // when none can be created.
    auto context = platform::GLContext::create();
    if (!context || !platform::GLContext::setCurrentContext(context)) {
        std::fputs("SplashTool: no GL context\n", stderr);
        return 1;
    }
    // Each mode needs its exact argument count, or the usage line is printed and 2 returned. WIDTH
    // and HEIGHT go through atoi, so text that is not a number gives 0.
    if (mode == "apply" && argc == 6)
        return apply(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
    if (mode == "mask" && argc == 5)
        return mask(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (mode == "paint" && argc == 2)
        return paint(*context);
    std::fputs("usage: SplashTool apply W H IN.rgba OUT.rgba | mask W H MASK.gray | paint\n", stderr);
    return 2;
}
