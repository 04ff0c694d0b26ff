/*
 * Feeds the image decoder crafted JPEG and PNG data, each built to strain one resource: scan
 * count, claimed pixel count, truncation or decompressed side data. Each must be refused with the
 * matching DecodeFailure while the memory rise stays below the limits' maximumMemory. The helpers
 * build valid minimal streams with libjpeg, zlib or the codecs themselves, then patch them at the
 * byte level: repeated scans, a rewritten frame size or an inserted chunk. PeakMemory brackets
 * each decode to report time and memory rise. A second test checks that real-sized photos still
 * decode under the same outside limits, and that tightening any single limit gives that limit's
 * own failure.
 */
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/JpegCodec.h"
#include "Platform/Graphics/PngCodec.h"
#include "Support/ExternalTools.h"
#include "Support/PeakMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <jpeglib.h>
#include <zlib.h>

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Used both for building sizes and for printing memory rises in megabytes.
constexpr std::size_t megabyte = 1 << 20;

// A flat picture through libjpeg itself, so that the file is as small as the format allows and
// every scan of it is cheap to repeat.
Bytes flatJpeg(int width, int height, bool progressive, bool arithmetic)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates the output buffer itself and fills in size when compression
    // finishes. The caller still owns that buffer, so it is copied into bytes and then released
    // with std::free.
    unsigned char* output = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &output, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before it is called.
    // The progression and coding choices come after it so that the defaults do not overwrite them.
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    // One mid-grey row (128 in every channel) is fed for every scanline, so all blocks are
    // identical.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3, 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(output, output + size);
    jpeg_destroy_compress(&info);
    std::free(output);
    return bytes;
}

// The last scan again and again before the end marker: each copy makes the decoder walk every
// block of the picture once more.
Bytes repeatLastScan(const Bytes& jpeg, int copies)
{
    const std::uint8_t sos[] = { 0xFF, 0xDA };
    // std::find_end finds the last start-of-scan marker. The scan runs from that marker up to the
    // two-byte end marker, which is left out. The input must therefore contain a scan and end with
    // the end marker.
    auto last = std::find_end(jpeg.begin(), jpeg.end(), std::begin(sos), std::end(sos));
    Bytes scan(last, jpeg.end() - 2);
    // The bomb is the whole file without its end marker. The copies of the scan follow it, and the
    // end marker goes back on last.
    Bytes bomb(jpeg.begin(), jpeg.end() - 2);
    for (int i = 0; i < copies; ++i)
        bomb.insert(bomb.end(), scan.begin(), scan.end());
    bomb.insert(bomb.end(), { 0xFF, 0xD9 });
    return bomb;
}

// The frame header's height and width replaced by a claim.
Bytes claimingSize(Bytes jpeg, int width, int height)
{
    // The search starts past the two-byte start marker and takes the first baseline (0xC0) or
    // progressive (0xC2) frame header. After the two marker bytes come a two-byte length and a
    // one-byte precision, so the big-endian height sits at +5 and +6 and the width at +7 and +8.
    // The loop bound keeps +8 in range. If no frame header is found, the bytes come back
    // unchanged.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

Bytes gradientJpeg(int width, int height)
{
    auto pixels = PixelBuffer::allocate(width, height, PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            // The uint8 casts wrap the values, so the picture is full of varying detail. Its
            // encoded size is then large enough that cutting it in half removes real scan data.
            // The fourth byte of each RGBX pixel is not written.
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
        }
    return JpegCodec::encode(*pixels, 0.9);
}

// Writes PNG chunk framing: a four-byte big-endian data length, the four-letter type, the data,
// and a CRC-32 taken over the type and data but not the length.
void appendChunk(Bytes& png, const char* type, const Bytes& data)
{
    for (int shift : { 24, 16, 8, 0 })
        png.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    uLong crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
    for (int shift : { 24, 16, 8, 0 })
        png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

Bytes pngHeader(std::uint32_t width, std::uint32_t height)
{
    Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    Bytes ihdr;
    for (std::uint32_t value : { width, height })
        for (int shift : { 24, 16, 8, 0 })
            ihdr.push_back(static_cast<std::uint8_t>(value >> shift));
    // Bit depth 8 and colour type 2 (truecolour RGB), with default compression, default filtering
    // and no interlacing.
    ihdr.insert(ihdr.end(), { 8, 2, 0, 0, 0 });
    appendChunk(png, "IHDR", ihdr);
    return png;
}

// Compresses `zeros` zero bytes by feeding the same 1 MB zero buffer again and again, so even 512
// MB of input needs no large allocation. Each deflate call may emit up to 64 KB, and whatever it
// emitted is appended.
Bytes deflated(std::size_t zeros)
{
    z_stream stream {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    Bytes input(megabyte, 0);
    Bytes out;
    std::uint8_t buffer[65536];
    // The loop keeps running while input remains or the current piece is not yet consumed. A new
    // piece is handed over only once avail_in reaches zero.
    for (std::size_t left = zeros; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            std::size_t piece = std::min(left, input.size());
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(piece);
            left -= piece;
        }
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        deflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    }
    int result;
    // Z_FINISH is repeated until Z_STREAM_END, because the remaining output may not fit in one 64
    // KB buffer.
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = deflate(&stream, Z_FINISH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    } while (result != Z_STREAM_END);
    deflateEnd(&stream);
    return out;
}

// A small real PNG with a text chunk in front of its pixels that inflates to 512 MB.
Bytes pngWithTextBomb()
{
    auto pixels = PixelBuffer::allocate(16, 16, PixelFormat::RGBX);
    std::fill(pixels->data(), pixels->data() + pixels->bytesPerRow() * 16, 0x80);
    Bytes plain = PngCodec::encode(*pixels);
    // The insertion point follows the 8-byte signature and the IHDR chunk (12 framing bytes plus
    // 13 data bytes), which PNG requires to come first. The zTXt chunk therefore comes before any
    // pixel data.
    const std::size_t afterHeader = 8 + 12 + 13;
    // The zTXt data is the keyword, its terminating zero, a compression-method byte of zero, and
    // then the zlib stream.
    Bytes text { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0 };
    Bytes compressed = deflated(512 * megabyte);
    text.insert(text.end(), compressed.begin(), compressed.end());
    Bytes chunk;
    appendChunk(chunk, "zTXt", text);
    plain.insert(plain.begin() + afterHeader, chunk.begin(), chunk.end());
    return plain;
}

Bytes pngClaimingHugeSize()
{
    // The header claims 100000 x 100000 RGB pixels, but the pixel data inflates to only 1000
    // bytes. The only thing left to refuse is the claimed size.
    Bytes png = pngHeader(100000, 100000);
    appendChunk(png, "IDAT", deflated(1000));
    appendChunk(png, "IEND", {});
    return png;
}

}

TEST(HostileImage, EveryCraftedPictureIsRefusedFastAndWithinTheMemoryBudget)
{
    // A real 1600 x 1200 encode, used both as the source for the size claims and for the
    // truncation case.
    const Bytes baseline = gradientJpeg(1600, 1200);
    struct Case {
        const char* name;
        Bytes bytes;
        DecodeFailure expected;
    };
    // The two bombs differ only in entropy coding (Huffman against arithmetic), so the scan limit
    // must hold for both decoding paths.
    const Case cases[] = {
        { "progressive bomb", repeatLastScan(flatJpeg(1024, 1024, true, false), 5000), DecodeFailure::TooManyScans },
        { "arithmetic-coded bomb", repeatLastScan(flatJpeg(1024, 1024, true, true), 5000),
            DecodeFailure::TooManyScans },
        { "JPEG claiming 65500 x 65500", claimingSize(baseline, 65500, 65500), DecodeFailure::TooManyPixels },
        { "JPEG claiming 40000 x 30000", claimingSize(baseline, 40000, 30000), DecodeFailure::TooManyPixels },
        { "truncated baseline JPEG", Bytes(baseline.begin(), baseline.begin() + baseline.size() / 2),
            DecodeFailure::Truncated },
        { "PNG claiming 100000 x 100000", pngClaimingHugeSize(), DecodeFailure::TooManyPixels },
        { "PNG with a huge zTXt chunk", pngWithTextBomb(), DecodeFailure::OverMemoryBudget },
    };
    const DecodeLimits limits = DecodeLimits::outside();
    for (const auto& c : cases) {
        DecodeFailure failure = DecodeFailure::None;
        // PeakMemory is created just before the decode and read right after it, so the assertions
        // and the printing are not counted.
        pelmo::test::PeakMemory cost;
        // JPEGs go the medium image's way, where DCT scaling makes the decoded size small.
        auto image = JpegCodec::isJPEG(c.bytes) ? Image::fromJPEG(c.bytes, { 427, 320 }, limits, &failure)
                                                : Image::fromData(c.bytes, 1.0, limits, &failure);
        // Every crafted input must give no image, whatever failure is reported.
        EXPECT_FALSE(image) << c.name;
        const double seconds = cost.seconds();
        const std::size_t rise = cost.riseInBytes();
        EXPECT_EQ(failure, c.expected) << c.name << ": " << decodeFailureText(failure);
        EXPECT_LT(rise, limits.maximumMemory) << c.name;
        std::printf("%-30s %7zu bytes  %s  %.3f s  peak +%.1f MB\n", c.name, c.bytes.size(), decodeFailureText(failure),
            seconds, double(rise) / megabyte);
    }
    // The camera's own truncated frames are still shown, as before.
    EXPECT_TRUE(
        Image::fromData(Bytes(baseline.begin(), baseline.begin() + baseline.size() / 2), 1.0, DecodeLimits::trusted()));
}

TEST(HostileImage, RealPhotosStillDecodeUnderTheOutsideLimits)
{
    pelmo::test::ScratchFolder folder;
    // A 12-megapixel photo-like picture (gradients under noise) from libjpeg's own progressive
    // encoder, and a PNG screenshot-sized picture.
    ASSERT_TRUE(pelmo::test::runPython(R"(
import sys
from PIL import Image
grad = Image.linear_gradient('L').resize((4000, 3000))
noise = Image.blend(Image.effect_noise((4000, 3000), 12), grad.transpose(Image.FLIP_TOP_BOTTOM), 0.6)
Image.merge('RGB', (noise, grad, grad.transpose(Image.FLIP_LEFT_RIGHT))).save(
    sys.argv[1] + '/photo.jpg', quality=92, progressive=True)
Image.merge('RGB', (grad, noise, grad)).resize((1600, 1200)).save(sys.argv[1] + '/screen.png')
)",
        { folder.path().string() }));
    for (const char* name : { "photo.jpg", "screen.png" }) {
        // The failure starts as Malformed, so the later check for None proves that the decoder
        // wrote its result.
        DecodeFailure failure = DecodeFailure::Malformed;
        pelmo::test::PeakMemory cost;
        auto image = Image::fromFile(folder / name, DecodeLimits::outside(), &failure);
        std::printf("%-10s %s  %.3f s  peak +%.1f MB\n", name, decodeFailureText(failure), cost.seconds(),
            double(cost.riseInBytes()) / megabyte);
        ASSERT_TRUE(image) << name << ": " << decodeFailureText(failure);
        EXPECT_EQ(failure, DecodeFailure::None);
    }
    // With default limits the photo keeps its full 4000 x 3000 size.
    EXPECT_EQ(Image::fromFile(folder / "photo.jpg")->size(), (Size { 4000, 3000 }));

    // Each limit on its own stops the same photo when set below what it needs.
    struct Tightened {
        DecodeLimits limits;
        DecodeFailure expected;
    };
    const DecodeLimits outside = DecodeLimits::outside();
    // Each row changes one field from a base of 40 million pixels, 100 scans, the outside memory
    // ceiling and 2.0 in the fourth field. 4 million pixels is under the photo's 12 million, 5
    // scans is fewer than its progressive encode carries, and 1e-9 in the fourth field leaves no
    // time at all.
    const Tightened tightened[] = {
        { { 4'000'000, 100, outside.maximumMemory, 2.0, false }, DecodeFailure::TooManyPixels },
        { { 40'000'000, 5, outside.maximumMemory, 2.0, false }, DecodeFailure::TooManyScans },
        // The 48 MB picture fits in 64 MB, its progressive coefficients do not.
        { { 40'000'000, 100, 64 * megabyte, 2.0, false }, DecodeFailure::OverMemoryBudget },
        { { 40'000'000, 100, outside.maximumMemory, 1e-9, false }, DecodeFailure::OverDeadline },
    };
    for (const auto& t : tightened) {
        DecodeFailure failure = DecodeFailure::None;
        EXPECT_FALSE(Image::fromFile(folder / "photo.jpg", t.limits, &failure));
        EXPECT_EQ(failure, t.expected) << decodeFailureText(failure);
    }
}
