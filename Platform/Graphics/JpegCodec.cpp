#include "Platform/Graphics/JpegCodec.h"

#include "Platform/Graphics/DecodeDeadline.h"
#include "Platform/Graphics/ExifReader.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <jerror.h>

namespace platform {

namespace {

struct ErrorManager {
    jpeg_error_mgr manager {};
    std::jmp_buf jump {};
    DecodeFailure failure = DecodeFailure::Malformed;
    bool ranOutOfData = false;
};

ErrorManager& errorsOf(j_common_ptr info)
{
    return *reinterpret_cast<ErrorManager*>(info->err);
}

[[noreturn]] void stop(j_common_ptr info, DecodeFailure failure)
{
    errorsOf(info).failure = failure;
    std::longjmp(errorsOf(info).jump, 1);
}

[[noreturn]] void leave(j_common_ptr info)
{
    const int code = info->err->msg_code;
    // libjpeg asks for a backing store once its memory limit is reached.
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        stop(info, DecodeFailure::OverMemoryBudget);
    std::longjmp(errorsOf(info).jump, 1);
}

// Corrupt data warnings are expected from truncated camera files; the picture is still shown
// there. Running out of data is noted so that outside input can be refused instead.
void noteMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    ++info->err->num_warnings;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        errorsOf(info).ranOutOfData = true;
}

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leave;
    errors.manager.emit_message = noteMessage;
}

// libjpeg leaves with longjmp, so everything it touches lives on the heap behind one pointer
// that does not change after setjmp.
struct DecodeJob {
    explicit DecodeJob(const DecodeLimits& decodeLimits)
        : limits(decodeLimits)
        , deadline(decodeLimits.maximumSeconds)
    {
    }

    jpeg_decompress_struct info {};
    ErrorManager errors;
    jpeg_progress_mgr progress {};
    DecodeLimits limits;
    DecodeDeadline deadline;
    std::shared_ptr<PixelBuffer> pixels;
    ImageOrientation orientation = ImageOrientation::Up;
};

// libjpeg calls this between rows of every pass and every scan, which is where a crafted file
// makes it spend its time.
void watchProgress(j_common_ptr common)
{
    auto& job = *static_cast<DecodeJob*>(common->client_data);
    if (job.limits.maximumScans > 0 && job.info.input_scan_number > job.limits.maximumScans)
        stop(common, DecodeFailure::TooManyScans);
    if (job.deadline.passed())
        stop(common, DecodeFailure::OverDeadline);
}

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

// The header's own size counts, not the scaled one: the decoder walks every block it claims.
bool withinLimits(DecodeJob& job)
{
    const long long pixels = static_cast<long long>(job.info.image_width) * job.info.image_height;
    if (job.limits.maximumPixels > 0 && pixels > job.limits.maximumPixels) {
        job.errors.failure = DecodeFailure::TooManyPixels;
        return false;
    }
    if (job.limits.maximumMemory == 0)
        return true;
    jpeg_calc_output_dimensions(&job.info);
    const std::size_t output = std::size_t(job.info.output_width) * job.info.output_height * 4;
    if (output >= job.limits.maximumMemory) {
        job.errors.failure = DecodeFailure::OverMemoryBudget;
        return false;
    }
    // What is left bounds libjpeg's whole-image buffers (progressive coefficients).
    job.info.mem->max_memory_to_use = static_cast<long>(job.limits.maximumMemory - output);
    return true;
}

bool isCMYK(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Sets the scale and the output colours, then checks the limits.
bool prepareOutput(DecodeJob& job, int scaleNumerator)
{
    job.info.scale_num = scaleNumerator;
    job.info.scale_denom = 8;
    job.info.out_color_space = isCMYK(job.info) ? JCS_CMYK : JCS_EXT_RGBX;
    return withinLimits(job);
}

// Rows past the end of the data are filler, not picture.
bool acceptsWhatWasRead(DecodeJob& job)
{
    if (job.errors.ranOutOfData && !job.limits.acceptsTruncated) {
        job.errors.failure = DecodeFailure::Truncated;
        return false;
    }
    if (isCMYK(job.info))
        convertCMYKToRGB(*job.pixels, job.info.saw_Adobe_marker);
    return true;
}

bool readPixels(DecodeJob& job, Size minimumSize)
{
    jpeg_decompress_struct& info = job.info;
    Size needed = isTransposed(job.orientation) ? Size { minimumSize.height, minimumSize.width } : minimumSize;
    if (!prepareOutput(job, JpegCodec::scaleNumerator({ double(info.image_width), double(info.image_height) }, needed)))
        return false;
    jpeg_start_decompress(&info);
    job.pixels = PixelBuffer::allocate(info.output_width, info.output_height, PixelFormat::RGBX);
    if (!job.pixels)
        return false;
    readScanlines(info, *job.pixels);
    if (!acceptsWhatWasRead(job))
        return false;
    jpeg_finish_decompress(&info);
    return true;
}

// libjpeg widens a horizontal crop to whole blocks on the left; the pixels the caller asked for
// are a window into that wider buffer, which the window keeps alive.
std::shared_ptr<PixelBuffer> windowOf(std::shared_ptr<PixelBuffer> wide, int offset, int width)
{
    std::uint8_t* start = wide->data() + static_cast<std::size_t>(offset) * 4;
    const auto bytesPerRow = wide->bytesPerRow();
    const int height = wide->height();
    return PixelBuffer::adopt(
        start, width, height, bytesPerRow, PixelFormat::RGBX, [keep = std::move(wide)](std::uint8_t*) {});
}

bool readRegion(DecodeJob& job, JpegCodec::PixelRegion region, int scaleNumerator)
{
    jpeg_decompress_struct& info = job.info;
    if (scaleNumerator < 1 || scaleNumerator > 8 || !prepareOutput(job, scaleNumerator))
        return false;
    jpeg_calc_output_dimensions(&info);
    const auto width = static_cast<int>(info.output_width);
    const auto height = static_cast<int>(info.output_height);
    if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 || region.x + region.width > width
        || region.y + region.height > height)
        return false;
    jpeg_start_decompress(&info);
    auto left = static_cast<JDIMENSION>(region.x);
    auto columns = static_cast<JDIMENSION>(region.width);
    if (columns < info.output_width)
        jpeg_crop_scanline(&info, &left, &columns);
    job.pixels = PixelBuffer::allocate(static_cast<int>(columns), region.height, PixelFormat::RGBX);
    if (!job.pixels)
        return false;
    if (region.y > 0)
        jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(region.y));
    for (int row = 0; row < region.height;) {
        JSAMPROW rows[16];
        const int batch = std::min(16, region.height - row);
        for (int i = 0; i < batch; ++i)
            rows[i] = job.pixels->row(row + i);
        const auto read = static_cast<int>(jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(batch)));
        if (read == 0)
            return false;
        row += read;
    }
    if (!acceptsWhatWasRead(job))
        return false;
    // The rows below the region are never decoded.
    jpeg_abort_decompress(&info);
    if (static_cast<int>(left) != region.x || static_cast<int>(columns) != region.width)
        job.pixels = windowOf(std::move(job.pixels), region.x - static_cast<int>(left), region.width);
    return job.pixels != nullptr;
}

// Runs the steps with libjpeg's errors caught; false when a step or the data failed.
template <typename Steps> bool guardedDecode(DecodeJob& job, std::span<const std::uint8_t> bytes, Steps steps)
{
    if (!JpegCodec::isJPEG(bytes)) {
        job.errors.failure = DecodeFailure::NotThisFormat;
        return false;
    }
    job.info.err = &job.errors.manager;
    installErrorManager(job.errors);
    jpeg_create_decompress(&job.info);
    job.info.client_data = &job;
    job.progress.progress_monitor = watchProgress;
    job.info.progress = &job.progress;
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.info);
        return false;
    }
    bool succeeded = readHeader(job, bytes) && steps(job);
    jpeg_destroy_decompress(&job.info);
    return succeeded;
}

// The pixels the steps read, or nothing with the failure told where the caller asks for it.
template <typename Steps>
std::optional<JpegCodec::Decoded> decodeWith(
    std::span<const std::uint8_t> bytes, const DecodeLimits& limits, DecodeFailure* failure, Steps steps)
{
    auto job = std::make_unique<DecodeJob>(limits);
    const bool decoded = guardedDecode(*job, bytes, steps);
    if (failure)
        *failure = decoded ? DecodeFailure::None : job->errors.failure;
    if (!decoded)
        return std::nullopt;
    return JpegCodec::Decoded { std::move(job->pixels), job->orientation };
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

std::optional<JpegCodec::Decoded> JpegCodec::decode(
    std::span<const std::uint8_t> bytes, Size minimumSize, const DecodeLimits& limits, DecodeFailure* failure)
{
    // Callers that pass no minimum want every pixel.
    const Size needed = minimumSize.width <= 0 && minimumSize.height <= 0 ? Size { 1e9, 1e9 } : minimumSize;
    return decodeWith(bytes, limits, failure, [needed](DecodeJob& decoding) { return readPixels(decoding, needed); });
}

std::optional<JpegCodec::Decoded> JpegCodec::decodeRegion(std::span<const std::uint8_t> bytes, PixelRegion region,
    int scaleNumerator, const DecodeLimits& limits, DecodeFailure* failure)
{
    return decodeWith(bytes, limits, failure,
        [region, scaleNumerator](DecodeJob& decoding) { return readRegion(decoding, region, scaleNumerator); });
}

std::optional<JpegCodec::Header> JpegCodec::header(std::span<const std::uint8_t> bytes)
{
    auto job = std::make_unique<DecodeJob>(DecodeLimits::trusted());
    Header found;
    auto readSize = [&found](DecodeJob& reading) {
        found = { static_cast<int>(reading.info.image_width), static_cast<int>(reading.info.image_height),
            reading.orientation };
        return true;
    };
    if (!guardedDecode(*job, bytes, readSize))
        return std::nullopt;
    return found;
}

std::optional<Size> JpegCodec::uprightSize(std::span<const std::uint8_t> bytes)
{
    const auto found = header(bytes);
    if (!found)
        return std::nullopt;
    const Size stored { double(found->width), double(found->height) };
    return isTransposed(found->orientation) ? Size { stored.height, stored.width } : stored;
}

int JpegCodec::scaledLength(int length, int scaleNumerator)
{
    return static_cast<int>((static_cast<long long>(length) * scaleNumerator + 7) / 8);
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
