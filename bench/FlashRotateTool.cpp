// Runs one step of the fill-flash or rotate tool on raw R, G, B, A pixels and writes the result,
// so that a script can time it beside another program doing the same work on the same pixels:
//   FlashRotateTool lift|equalize|rotate WIDTH HEIGHT IN.rgba OUT.rgba
// lift is the medium strength's luminance lift (with the classification pass before it),
// equalize the per-channel histogram equalisation, rotate one clockwise quarter turn. The time
// of the step alone, without reading and writing, goes to the standard output.
#include "Classes/ImageEdit/VKFlashController.h"
#include "Classes/ImageEdit/VKRotateController.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Straight into a picture's own buffer, as a decoder fills it: nothing zeroed first.
std::shared_ptr<platform::PixelBuffer> readPixels(const char* path, int width, int height)
{
    auto buffer = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    std::ifstream in(path, std::ios::binary);
    const auto size = static_cast<std::streamsize>(buffer ? buffer->bytesPerRow() * height : 0);
    if (!buffer || !in.read(reinterpret_cast<char*>(buffer->row(0)), size))
        return nullptr;
    return buffer;
}

bool writePixels(const char* path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    return static_cast<bool>(out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)));
}

// The quarter turn through the tool's own drawing.
std::optional<platform::Image> turned(const std::shared_ptr<platform::PixelBuffer>& buffer)
{
    const platform::AffineTransform quarter(0, 1, -1, 0, 0, 0);
    return VKRotateController::applyRotationToImageWithTransformation(platform::Image(buffer), quarter);
}

bool writeImage(const char* path, const platform::Image& image)
{
    std::ofstream out(path, std::ios::binary);
    for (int y = 0; y < image.pixelHeight() && out; ++y)
        out.write(
            reinterpret_cast<const char*>(image.pixels().row(y)), static_cast<std::streamsize>(image.pixelWidth()) * 4);
    return static_cast<bool>(out);
}

}

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: FlashRotateTool lift|equalize|rotate WIDTH HEIGHT IN.rgba OUT.rgba\n", stderr);
        return 2;
    }
    const std::string step = argv[1];
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const auto buffer = readPixels(argv[4], width, height);
    if (!buffer) {
        std::fputs("FlashRotateTool: cannot read the pixels\n", stderr);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    std::optional<platform::Image> result;
    if (step == "lift")
        VKFlashController::flashPixels(buffer->row(0), width, height, VKFlashController::FlashMedium);
    else if (step == "equalize")
        VKFlashController::applyHistogramFordataWidthHeight(buffer->row(0), width, height);
    else if (step == "rotate")
        result = turned(buffer);
    else {
        std::fputs("FlashRotateTool: unknown step\n", stderr);
        return 2;
    }
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %.1f ms\n", step.c_str(), elapsed);
    const bool written = step == "rotate" ? result && writeImage(argv[5], *result)
                                          : writePixels(argv[5], buffer->row(0), buffer->bytesPerRow() * height);
    return written ? 0 : 1;
}
