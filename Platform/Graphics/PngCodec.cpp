/*
 * Decodes PNG through libpng's low-level API and encodes through its simplified png_image API.
 * Decoding keeps its state in a heap ReadJob that libpng callbacks reach through the error
 * pointer. readBytes feeds the input span, warn and rowDone turn messages and the deadline into a
 * DecodeFailure, and any error longjmps back into readPicture's setjmp. The limits are checked on
 * the header before expandToRGBA allocates the buffer and aims libpng's row pointers into it.
 * Alpha is premultiplied after decoding, and fileRows undoes this before encoding.
 */
#include "Platform/Graphics/PngCodec.h"

#include "Platform/Graphics/DecodeDeadline.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <png.h>

namespace platform {

namespace {

void premultiply(PixelBuffer& pixels)
{
    for (int y = 0; y < pixels.height(); ++y) {
        std::uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width(); ++x, p += 4) {
            unsigned alpha = p[3];
            if (alpha == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>((p[c] * alpha + 127) / 255);
        }
    }
}

// Straight-alpha RGBA, or packed RGB for an opaque buffer: what the PNG file holds.
std::vector<std::uint8_t> fileRows(const PixelBuffer& pixels)
{
    int channels = pixels.hasAlpha() ? 4 : 3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(pixels.width()) * pixels.height() * channels);
    std::uint8_t* out = rows.data();
    for (int y = 0; y < pixels.height(); ++y) {
        const std::uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width(); ++x, p += 4, out += channels) {
            unsigned alpha = p[3];
            // Opaque pixels are copied as they are, and alpha 0 is copied instead of being divided
            // by.
            if (channels == 3 || alpha == 255 || alpha == 0) {
                std::memcpy(out, p, channels);
                continue;
            }
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255 + alpha / 2) / alpha));
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return rows;
}

// libpng leaves with longjmp, so everything it touches lives on the heap behind one pointer.
struct ReadJob {
    ReadJob(std::span<const std::uint8_t> input, const DecodeLimits& decodeLimits)
        : bytes(input)
        , limits(decodeLimits)
        , deadline(decodeLimits.maximumSeconds)
    {
    }

    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    DecodeLimits limits;
    DecodeDeadline deadline;
    // Stays Malformed until a callback records a narrower reason. decode reports it only when
    // decoding fails.
    DecodeFailure failure = DecodeFailure::Malformed;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::shared_ptr<PixelBuffer> pixels;
    std::vector<png_bytep> rows;
};

// decode passes the job as libpng's error pointer, so every callback finds it there.
ReadJob& jobOf(png_structp png)
{
    return *static_cast<ReadJob*>(png_get_error_ptr(png));
}

// libpng's error handler must not return. The jump makes readPicture's setjmp return nonzero.
[[noreturn]] void fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

bool mentions(std::string_view message, std::initializer_list<std::string_view> words)
{
    return std::any_of(
        words.begin(), words.end(), [message](std::string_view word) { return message.find(word) != message.npos; });
}

// libpng warns about each broken IHDR field before it fails on the header as a whole. A text or
// profile chunk past the chunk cap is dropped with a warning; from outside, such a chunk is a
// bomb and the picture is refused.
void warn(png_structp png, png_const_charp message)
{
    ReadJob& job = jobOf(png);
    if (mentions(message, { "exceeds user limit" })) {
        job.failure = DecodeFailure::TooManyPixels;
    } else if (job.limits.maximumMemory > 0 && mentions(message, { "truncated", "insufficient memory", "too large" })) {
        job.failure = DecodeFailure::OverMemoryBudget;
        png_error(png, message);
    }
}

void readBytes(png_structp png, png_bytep out, png_size_t count)
{
    ReadJob& job = jobOf(png);
    // Compares against the remaining bytes, which cannot overflow because offset never passes
    // size.
    if (job.bytes.size() - job.offset < count) {
        job.failure = DecodeFailure::Truncated;
        png_error(png, "the data ends early");
    }
    std::memcpy(out, job.bytes.data() + job.offset, count);
    job.offset += count;
}

void rowDone(png_structp png, png_uint_32, int)
{
    // libpng calls this after each row, so a slow decode stops within a row of the deadline.
    if (jobOf(png).deadline.passed()) {
        jobOf(png).failure = DecodeFailure::OverDeadline;
        png_error(png, "the deadline passed");
    }
}

void applyLimits(ReadJob& job)
{
    // Matches PixelBuffer's own cap on dimensions, so libpng refuses a header that allocate would
    // refuse later.
    png_set_user_limits(job.png, PixelBuffer::maximumDimension, PixelBuffer::maximumDimension);
    // Text and profile chunks get a thirty-second of the budget (8 MB of 256), whatever their
    // compressed size says.
    if (job.limits.maximumMemory > 0)
        png_set_chunk_malloc_max(job.png, job.limits.maximumMemory / 32);
    // Caps how many ancillary chunks libpng keeps.
    png_set_chunk_cache_max(job.png, 128);
    png_set_read_status_fn(job.png, rowDone);
}

bool withinLimits(ReadJob& job, png_uint_32 width, png_uint_32 height)
{
    const long long pixels = static_cast<long long>(width) * height;
    if (job.limits.maximumPixels > 0 && pixels > job.limits.maximumPixels) {
        job.failure = DecodeFailure::TooManyPixels;
        return false;
    }
    // Refuses a 4-byte-per-pixel output that reaches the budget, equality included. For example,
    // 8192×8192 is 256 MB and is refused by a 256 MB budget. A zero limit turns its check off.
    if (job.limits.maximumMemory > 0 && static_cast<std::size_t>(pixels) * 4 >= job.limits.maximumMemory) {
        job.failure = DecodeFailure::OverMemoryBudget;
        return false;
    }
    return true;
}

// Every colour type and depth to 8-bit RGBA, with 0xFF filled in where the picture has no alpha.
bool expandToRGBA(ReadJob& job)
{
    const int colorType = png_get_color_type(job.png, job.info);
    // Transparency comes either from the colour type or from a tRNS chunk, which png_set_expand
    // turns into an alpha channel.
    const bool transparent = (colorType & PNG_COLOR_MASK_ALPHA) != 0
        || png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
    // Palette and low-depth grey grow to 8 bits, 16-bit samples scale down, grey fills three
    // channels, and opaque pictures get a fourth byte. Every input therefore ends at 4 bytes a
    // pixel.
    png_set_expand(job.png);
    png_set_scale_16(job.png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(job.png);
    if (!transparent)
        png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
    // Runs every pass of an interlaced image into the same rows. png_read_update_info then gives
    // the row size after the transforms.
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    const png_uint_32 width = png_get_image_width(job.png, job.info);
    const png_uint_32 height = png_get_image_height(job.png, job.info);
    job.pixels = PixelBuffer::allocate(static_cast<int>(width), static_cast<int>(height),
        transparent ? PixelFormat::RGBAPremultiplied : PixelFormat::RGBX);
    // A row size other than width×4 would misplace rows in the buffer, so the decode is refused.
    if (!job.pixels || png_get_rowbytes(job.png, job.info) != std::size_t(width) * 4)
        return false;
    // The row pointers point into the buffer itself, so png_read_image writes there with no copy.
    job.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        job.rows[y] = job.pixels->row(static_cast<int>(y));
    return true;
}

// No C++ object with a destructor lives in this frame: libpng may longjmp back into it.
bool readPicture(ReadJob& job)
{
    // Every png_error from libpng or from the callbacks lands here and fails the decode, with
    // job.failure already set.
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    // The io pointer is null because readBytes finds its job through the error pointer.
    png_set_read_fn(job.png, nullptr, readBytes);
    applyLimits(job);
    png_read_info(job.png, job.info);
    // Checked right after the header and before any pixel memory is taken.
    if (!withinLimits(job, png_get_image_width(job.png, job.info), png_get_image_height(job.png, job.info))
        || !expandToRGBA(job))
        return false;
    png_read_image(job.png, job.rows.data());
    return true;
}

}

bool PngCodec::isPNG(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::shared_ptr<PixelBuffer> PngCodec::decode(
    std::span<const std::uint8_t> bytes, const DecodeLimits& limits, DecodeFailure* failure)
{
    auto job = std::make_unique<ReadJob>(bytes, limits);
    bool decoded = false;
    if (!isPNG(bytes)) {
        job->failure = DecodeFailure::NotThisFormat;
    } else if ((job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.get(), fail, warn))) {
        job->info = png_create_info_struct(job->png);
        decoded = job->info && readPicture(*job);
        // Frees libpng's structures on success and failure alike; the pixels stay in the job.
        png_destroy_read_struct(&job->png, &job->info, nullptr);
    }
    if (failure)
        *failure = decoded ? DecodeFailure::None : job->failure;
    if (!decoded)
        return nullptr;
    // RGBX buffers are skipped because their fourth byte is filler.
    if (job->pixels->hasAlpha())
        premultiply(*job->pixels);
    return std::move(job->pixels);
}

std::vector<std::uint8_t> PngCodec::encode(const PixelBuffer& pixels)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width());
    image.height = static_cast<png_uint_32>(pixels.height());
    image.format = pixels.hasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rows = fileRows(pixels);
    // Sizes the output for the worst case, then shrinks it to what was written.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<std::uint8_t> encoded(size);
    // A row stride of 0 means packed rows of width×channels, which is what fileRows produces.
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rows.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    encoded.resize(size);
    return encoded;
}

}
