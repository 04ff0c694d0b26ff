#include "Platform/Graphics/JpegCodec.h"

#include "Platform/Graphics/ExifReader.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace platform {

namespace {

struct ErrorManager {
    jpeg_error_mgr manager {};
    std::jmp_buf jump {};
};

[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Corrupt data warnings are expected from truncated camera files; the picture is still shown.
void ignoreMessage(j_common_ptr)
{
}

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leave;
    errors.manager.output_message = ignoreMessage;
}

// libjpeg leaves with longjmp, so everything it touches lives on the heap behind one pointer
// that does not change after setjmp.
struct DecodeJob {
    jpeg_decompress_struct info {};
    ErrorManager errors;
    std::shared_ptr<PixelBuffer> pixels;
    ImageOrientation orientation = ImageOrientation::Up;
};

struct EncodeJob {
    jpeg_compress_struct info {};
    ErrorManager errors;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
};

// Editors put XMP (also APP1) or an ICC profile before the Exif segment, so every APP1 saved
// before the first scan is looked at; the first one that is Exif decides.
ImageOrientation orientationFromMarkers(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        std::span<const std::uint8_t> payload { marker->data, marker->data_length };
        if (marker->marker == JPEG_APP0 + 1 && ExifReader::isExifSegment(payload))
            return ExifReader::orientation(payload);
    }
    return ImageOrientation::Up;
}

// libjpeg cannot turn CMYK into RGB itself. Adobe's files store the inks inverted.
void convertCMYKToRGB(PixelBuffer& pixels, bool inverted)
{
    for (int y = 0; y < pixels.height(); ++y) {
        std::uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width(); ++x, p += 4) {
            int c = inverted ? p[0] : 255 - p[0];
            int m = inverted ? p[1] : 255 - p[1];
            int yellow = inverted ? p[2] : 255 - p[2];
            int k = inverted ? p[3] : 255 - p[3];
            p[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
            p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            p[2] = static_cast<std::uint8_t>((yellow * k + 127) / 255);
            p[3] = 255;
        }
    }
}

void readScanlines(jpeg_decompress_struct& info, PixelBuffer& pixels)
{
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        int batch = std::min<int>(16, info.output_height - info.output_scanline);
        for (int i = 0; i < batch; ++i)
            rows[i] = pixels.row(info.output_scanline + i);
        jpeg_read_scanlines(&info, rows, batch);
    }
}

bool readHeader(DecodeJob& job, std::span<const std::uint8_t> bytes)
{
    jpeg_decompress_struct& info = job.info;
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    job.orientation = orientationFromMarkers(info);
    return true;
}

bool readPixels(DecodeJob& job, Size minimumSize)
{
    jpeg_decompress_struct& info = job.info;
    Size needed = isTransposed(job.orientation) ? Size { minimumSize.height, minimumSize.width } : minimumSize;
    info.scale_num = JpegCodec::scaleNumerator({ double(info.image_width), double(info.image_height) }, needed);
    info.scale_denom = 8;
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
    jpeg_start_decompress(&info);
    job.pixels = PixelBuffer::allocate(info.output_width, info.output_height, PixelFormat::RGBX);
    if (!job.pixels)
        return false;
    readScanlines(info, *job.pixels);
    if (cmyk)
        convertCMYKToRGB(*job.pixels, info.saw_Adobe_marker);
    jpeg_finish_decompress(&info);
    return true;
}

// Runs the steps with libjpeg's errors caught; false when a step or the data failed.
template <typename Steps> bool guardedDecode(DecodeJob& job, std::span<const std::uint8_t> bytes, Steps steps)
{
    if (!JpegCodec::isJPEG(bytes))
        return false;
    job.info.err = &job.errors.manager;
    installErrorManager(job.errors);
    jpeg_create_decompress(&job.info);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.info);
        return false;
    }
    bool succeeded = readHeader(job, bytes) && steps(job);
    jpeg_destroy_decompress(&job.info);
    return succeeded;
}

void runEncode(EncodeJob& job, const PixelBuffer& pixels, double quality)
{
    jpeg_compress_struct& info = job.info;
    jpeg_mem_dest(&info, &job.output, &job.outputSize);
    info.image_width = pixels.width();
    info.image_height = pixels.height();
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&info);
    int level = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
    jpeg_set_quality(&info, level, TRUE);
    // Full chroma resolution at the top qualities, where the photo's medium image is made.
    if (level >= 90) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's API takes non-const rows but only reads them.
        auto* row = const_cast<JSAMPROW>(pixels.row(info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

}

bool JpegCodec::isJPEG(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

int JpegCodec::scaleNumerator(Size pictureSize, Size minimumSize)
{
    for (int numerator = 1; numerator < 8; ++numerator) {
        double width = std::ceil(pictureSize.width * numerator / 8.0);
        double height = std::ceil(pictureSize.height * numerator / 8.0);
        if (width >= minimumSize.width && height >= minimumSize.height)
            return numerator;
    }
    return 8;
}

std::optional<JpegCodec::Decoded> JpegCodec::decode(std::span<const std::uint8_t> bytes, Size minimumSize)
{
    // Callers that pass no minimum want every pixel.
    const Size needed = minimumSize.width <= 0 && minimumSize.height <= 0 ? Size { 1e9, 1e9 } : minimumSize;
    auto job = std::make_unique<DecodeJob>();
    if (!guardedDecode(*job, bytes, [needed](DecodeJob& decoding) { return readPixels(decoding, needed); }))
        return std::nullopt;
    return Decoded { std::move(job->pixels), job->orientation };
}

std::optional<Size> JpegCodec::uprightSize(std::span<const std::uint8_t> bytes)
{
    auto job = std::make_unique<DecodeJob>();
    Size stored;
    auto readSize = [&stored](DecodeJob& reading) {
        stored = { double(reading.info.image_width), double(reading.info.image_height) };
        return true;
    };
    if (!guardedDecode(*job, bytes, readSize))
        return std::nullopt;
    return isTransposed(job->orientation) ? Size { stored.height, stored.width } : stored;
}

std::vector<std::uint8_t> JpegCodec::encode(const PixelBuffer& pixels, double quality)
{
    auto job = std::make_unique<EncodeJob>();
    job->info.err = &job->errors.manager;
    installErrorManager(job->errors);
    jpeg_create_compress(&job->info);
    if (setjmp(job->errors.jump)) {
        jpeg_destroy_compress(&job->info);
        std::free(job->output);
        return {};
    }
    runEncode(*job, pixels, quality);
    std::vector<std::uint8_t> result(job->output, job->output + job->outputSize);
    jpeg_destroy_compress(&job->info);
    std::free(job->output);
    return result;
}

}
