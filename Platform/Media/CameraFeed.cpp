/*
 * Produces camera frames from either a generated pattern or a list of loaded images, numbering
 * each frame under one mutex. Each request first takes a number through takeNumber. frameNumbered
 * then copies the settings under the lock and builds the picture outside it. A file frame is
 * picked by number modulo the list size and shrunk by fitted if a size is given. A pattern frame
 * is drawn directly at the reduced size with a time strip, and is encoded to JPEG only for full
 * captures. The frame counter is never reset when the source changes.
 */
#include "Platform/Media/CameraFeed.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Media/TimeCode.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

constexpr double JpegQuality = 0.9;

// A gradient with a bright bar that walks across and a dark bar that walks down, both moving by
// a different step each frame, so that neighbouring frames always differ; across the middle, the
// time `milliseconds`, so that a recording shows when each frame was grabbed.
std::optional<Image> patternFrame(std::uint64_t number, std::uint32_t milliseconds, int width, int height)
{
    auto pixels = PixelBuffer::allocate(width, height, PixelFormat::RGBX);
    if (!pixels)
        return std::nullopt;
    // Bars step 37 and 53 hundredths of the frame per number, e.g. frame 3 at width 960: 111 % 100
    // = 11, so x = 11 * 960 / 100 = 105.
    const int barX = static_cast<int>((number * 37) % 100 * width / 100);
    const int barY = static_cast<int>((number * 53) % 100 * height / 100);
    const int barWidth = std::max(1, width / 25);
    const int barHeight = std::max(1, height / 25);
    // One row of the gradient and checks, worked out once; each row then differs only in green
    // and in the phase of the checks.
    std::vector<std::uint8_t> red(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> column(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        // The max(1, ...) guards keep tiny frames from dividing by zero; checks are width / 8
        // pixels wide.
        red[x] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
        column[x] = static_cast<std::uint8_t>(x / std::max(1, width / 8) % 2);
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = pixels->row(y);
        const bool inBarY = y >= barY && y < barY + barHeight;
        const auto green = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
        const std::uint8_t rowPhase = static_cast<std::uint8_t>(y / std::max(1, height / 8) % 2);
        for (int x = 0; x < width; ++x, pixel += 4) {
            // Where the bars cross, the bright vertical bar wins over the dark one.
            if (x >= barX && x < barX + barWidth) {
                pixel[0] = pixel[1] = pixel[2] = 250;
            } else if (inBarY) {
                pixel[0] = pixel[1] = pixel[2] = 20;
            } else {
                pixel[0] = red[x];
                pixel[1] = green;
                pixel[2] = (column[x] ^ rowPhase) ? 160 : 96;
            }
            pixel[3] = 255;
        }
    }
    // The time strip is drawn last, over the bars and gradient.
    TimeCode::draw(*pixels, milliseconds);
    return Image(std::move(pixels));
}

// Reduced (never enlarged) to fit `size` pixels, keeping its ratio.
std::optional<Image> fitted(const Image& image, Size size)
{
    const Size source { static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight()) };
    // The factor is capped at 1, so a larger target returns the image unchanged; e.g. 960 x 1280
    // into 480 x 480 gives min(1, 0.5, 0.375) = 0.375, a 360 x 480 result.
    const double factor = std::min({ 1.0, size.width / source.width, size.height / source.height });
    if (factor >= 1.0)
        return image;
    const Size target { std::max(1.0, std::round(source.width * factor)),
        std::max(1.0, std::round(source.height * factor)) };
    auto context = BitmapContext::createImageContext(target, true, 1.0);
    // A null result makes frameNumbered fall back to the unreduced image.
    if (!context)
        return std::nullopt;
    context->setInterpolationQuality(InterpolationQuality::Low);
    context->drawImageInRect(image, Rect { { 0, 0 }, target });
    return context->makeImage();
}

}

CameraFeed& CameraFeed::shared()
{
    static Singleton<CameraFeed> instance;
    return instance.reference([] { return std::make_shared<CameraFeed>(); });
}

void CameraFeed::usePattern(Size size)
{
    setPattern(size, false);
}

void CameraFeed::useStillPattern(Size size)
{
    setPattern(size, true);
}

void CameraFeed::setPattern(Size size, bool still)
{
    std::lock_guard lock(mutex_);
    // Rounded and kept at least 1 pixel so patternFrame never gets a zero size; choosing the
    // pattern drops any files.
    patternSize_ = { std::max(1.0, std::round(size.width)), std::max(1.0, std::round(size.height)) };
    files_.clear();
    still_ = still;
}

bool CameraFeed::useFiles(const std::vector<std::filesystem::path>& paths)
{
    std::vector<FileFrame> frames;
    for (const auto& path : paths) {
        auto bytes = FileManager::readFile(path);
        if (!bytes)
            return false;
        auto image = Image::fromData(*bytes);
        if (!image)
            return false;
        auto upright = image->upright();
        if (!upright)
            return false;
        // A JPEG is handed out as it came; anything else is encoded once.
        const bool isJpeg = bytes->size() > 2 && (*bytes)[0] == 0xFF && (*bytes)[1] == 0xD8;
        auto jpeg = std::make_shared<const Data>(isJpeg ? std::move(*bytes) : upright->jpegData(JpegQuality));
        frames.push_back({ *upright, std::move(jpeg) });
    }
    // An empty list fails here; an unreadable file returned earlier. Both return before the lock,
    // so the feed keeps its old source.
    if (frames.empty())
        return false;
    std::lock_guard lock(mutex_);
    files_ = std::move(frames);
    // Files move on each frame, so any still-pattern setting is cleared.
    still_ = false;
    return true;
}

CameraFrame CameraFeed::nextFrame()
{
    return frameNumbered(takeNumber(true), std::nullopt, true);
}

CameraFrame CameraFeed::nextFrameFitting(Size size)
{
    return frameNumbered(takeNumber(false), size, false);
}

std::uint64_t CameraFeed::takeNumber(bool capture)
{
    std::lock_guard lock(mutex_);
    // While still, preview and movie frames reuse the current number, so the pattern stays frozen
    // until a capture consumes it.
    if (still_ && !capture)
        return nextNumber_;
    return nextNumber_++;
}

CameraFrame CameraFeed::nextFrameCovering(Size size)
{
    const Size frame = frameSize();
    // No ratio can be formed from a zero or negative side, so the request goes to nextFrameFitting
    // as given.
    if (size.width <= 0 || size.height <= 0)
        return nextFrameFitting(size);
    const double frameRatio = frame.width / frame.height;
    const double sizeRatio = size.width / size.height;
    // The target grows until the fitted frame covers both sides: a 960 x 1280 frame (0.75) for a
    // 400 x 400 view (1.0) gives factor 1.333, fitting into 533 x 533, which yields 400 x 533.
    const double factor = std::max(frameRatio / sizeRatio, sizeRatio / frameRatio);
    return nextFrameFitting({ size.width * factor, size.height * factor });
}

Size CameraFeed::frameSize() const
{
    std::lock_guard lock(mutex_);
    if (files_.empty())
        return patternSize_;
    const Image& image = files_.front().image;
    return { static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight()) };
}

CameraFrame CameraFeed::frameNumbered(std::uint64_t number, std::optional<Size> size, bool withJpeg)
{
    std::optional<FileFrame> file;
    Size patternSize;
    bool still = false;
    {
        std::lock_guard lock(mutex_);
        // All settings are read under one lock, so the frame comes from a single consistent
        // source; drawing and encoding run unlocked.
        if (!files_.empty())
            file = files_[number % files_.size()];
        patternSize = patternSize_;
        still = still_;
    }
    if (file) {
        auto image = size ? fitted(file->image, *size) : file->image;
        // The file's JPEG bytes are shared, not re-encoded, on every capture of that file.
        return { number, image.value_or(file->image), withJpeg ? file->jpeg : nullptr };
    }
    if (size) {
        // This is the same fit rule as fitted, applied to the pattern size before drawing, so no
        // rescale follows.
        const double factor = std::min({ 1.0, size->width / patternSize.width, size->height / patternSize.height });
        patternSize = { std::max(1.0, std::round(patternSize.width * factor)),
            std::max(1.0, std::round(patternSize.height * factor)) };
    }
    // A still pattern shows one second per shot, e.g. frame 5 shows 5000 ms, wrapped at
    // TimeCode::range.
    const std::uint32_t milliseconds = still ? static_cast<std::uint32_t>(number * 1000 % TimeCode::range)
                                             : TimeCode::millisecondsAt(Clock::now());
    auto image = patternFrame(
        number, milliseconds, static_cast<int>(patternSize.width), static_cast<int>(patternSize.height));
    // If no buffer can be had at the asked size, a 1 x 1 frame is drawn instead.
    if (!image)
        image = patternFrame(number, milliseconds, 1, 1);
    std::shared_ptr<const Data> jpeg;
    if (withJpeg)
        jpeg = std::make_shared<const Data>(image->jpegData(JpegQuality));
    return { number, *image, std::move(jpeg) };
}

}
