/*
 * Compresses and inflates gzip data with zlib, either between in-memory strings or between files.
 * Every public entry point wraps a reader and a writer callable around one shared loop, pump,
 * which feeds fixed blocks of input to deflate or inflate and passes each block of output on.
 * compressStream and uncompressStream set up and tear down the z_stream around that loop.
 * Inflating callers enforce their byte cap inside the writer, and a writer that refuses a block
 * ends the loop with tooLarge. betweenFiles opens both files, runs the chosen pump and checks that
 * the output file closed without error.
 */
#include "KLQGzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace {

// Size of both the input and the output buffer in pump, so each call to the zlib step sees at most
// this many bytes either way.
constexpr std::size_t blockSize = 16384;
// 15 window bits plus 16, which tells deflate to write a gzip header and trailer instead of a zlib
// one.
constexpr int gzipWindowBits = 31;
// 15 window bits plus 32, which lets inflate detect a gzip or a zlib header by itself.
constexpr int detectHeaderWindowBits = 47;

// Runs one zlib stream over everything `readMore` yields, handing each output block to `write`.
// `finish` tells the input's end to deflate; inflate ends on its own at the stream's end.
template <typename Step, typename ReadMore, typename Write>
int pump(z_stream& stream, Step step, ReadMore readMore, Write write)
{
    std::array<unsigned char, blockSize> input {};
    std::array<unsigned char, blockSize> output {};
    int status = Z_OK;
    bool inputDone = false;
    while (status != Z_STREAM_END) {
        // New input is read only once zlib has used up the last block. After a zero-byte read,
        // inputDone stays set and no more reads happen.
        if (stream.avail_in == 0 && !inputDone) {
            std::size_t count = 0;
            if (!readMore(input.data(), input.size(), count))
                return Z_ERRNO;
            // A read of zero bytes marks the end. For example, a 20000-byte view gives 16384
            // bytes, then 3616, then 0.
            inputDone = count == 0;
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(count);
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        // Z_FINISH is passed only after the end of input has been seen, so deflate keeps buffering
        // until then.
        status = step(stream, inputDone ? Z_FINISH : Z_NO_FLUSH);
        // The stream was set up with no preset dictionary, so a stream asking for one is treated
        // as corrupt.
        if (status == Z_NEED_DICT)
            return Z_DATA_ERROR;
        // Z_BUF_ERROR only means no progress was possible this round, for example with the output
        // full or input still awaited, so it is not fatal by itself.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return status;
        std::size_t produced = output.size() - stream.avail_out;
        // A writer that refuses a block ends the whole run with tooLarge, whatever made it refuse.
        if (produced > 0 && !write(output.data(), produced))
            return KLQGzip::tooLarge;
        // A truncated stream: all input used, nothing more to come, and no end marker.
        if (inputDone && stream.avail_in == 0 && produced == 0 && status == Z_BUF_ERROR)
            return Z_DATA_ERROR;
    }
    return Z_OK;
}

// Adapts deflate to the step signature pump calls, passing the flush mode through.
int deflateStep(z_stream& stream, int flush)
{
    return deflate(&stream, flush);
}

int inflateStep(z_stream& stream, int flush)
{
    (void)flush; // inflate finds the end in the data itself
    return inflate(&stream, Z_NO_FLUSH);
}

// Builds a gzip deflate stream at zlib's default level, memory level 8 and default strategy. Once
// init succeeds, deflateEnd runs whatever pump returned.
template <typename ReadMore, typename Write> int compressStream(ReadMore readMore, Write write)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return Z_STREAM_ERROR;
    int status = pump(stream, deflateStep, readMore, write);
    deflateEnd(&stream);
    return status;
}

template <typename ReadMore, typename Write> int uncompressStream(ReadMore readMore, Write write)
{
    z_stream stream {};
    // The same window setting serves both wrappers, and inflateEnd runs on every path after a
    // successful init.
    if (inflateInit2(&stream, detectHeaderWindowBits) != Z_OK)
        return Z_STREAM_ERROR;
    int status = pump(stream, inflateStep, readMore, write);
    inflateEnd(&stream);
    return status;
}

// Returns a reader that serves the view from its front and shrinks it. It never fails, and an
// emptied view answers count 0, which pump takes as the end of input. The view is captured by
// reference, so it must outlive the reader.
auto readFromView(std::string_view& rest)
{
    return [&rest](unsigned char* buffer, std::size_t capacity, std::size_t& count) {
        count = std::min(capacity, rest.size());
        std::copy_n(rest.data(), count, buffer);
        rest.remove_prefix(count);
        return true;
    };
}

auto readFromFile(std::ifstream& file)
{
    // A short read at end of file sets failbit but not badbit, so only a real stream error counts
    // as a failed read. gcount gives the bytes actually read.
    return [&file](unsigned char* buffer, std::size_t capacity, std::size_t& count) {
        file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(capacity));
        count = static_cast<std::size_t>(file.gcount());
        return !file.bad();
    };
}

template <typename Run>
int betweenFiles(const std::filesystem::path& source, const std::filesystem::path& destination, Run run)
{
    // Destination is truncated as it opens. Either file failing to open gives Z_ERRNO before zlib
    // is touched.
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!in || !out)
        return Z_ERRNO;
    int status = run(in, out);
    // Closing flushes buffered output, so a flush failure after an otherwise successful run still
    // turns the result into Z_ERRNO.
    out.close();
    if (status == Z_OK && !out)
        return Z_ERRNO;
    return status;
}

}

std::optional<std::string> KLQGzip::compressData(std::string_view bytes)
{
    // Empty input yields an empty string, not a gzip stream with an empty payload.
    if (bytes.empty())
        return std::string();
    std::string result;
    int status = compressStream(readFromView(bytes), [&](const unsigned char* data, std::size_t count) {
        result.append(reinterpret_cast<const char*>(data), count);
        return true;
    });
    if (status != Z_OK)
        return std::nullopt;
    return result;
}

int KLQGzip::compressDataFromFile(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    return betweenFiles(source, destination, [](std::ifstream& in, std::ofstream& out) {
        return compressStream(readFromFile(in), [&](const unsigned char* data, std::size_t count) {
            return static_cast<bool>(
                out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count)));
        });
    });
}

std::optional<std::string> KLQGzip::uncompressZippedData(std::string_view bytes, std::uint64_t cap, int* status)
{
    // Empty input returns empty output without consulting zlib and leaves status untouched.
    if (bytes.empty())
        return std::string();
    std::string result;
    int outcome = uncompressStream(readFromView(bytes), [&](const unsigned char* data, std::size_t count) {
        // Checking before appending keeps the result at or under cap. For example, with cap 100
        // and 90 bytes held, a 16-byte block is refused and the call answers tooLarge.
        if (result.size() + count > cap)
            return false;
        result.append(reinterpret_cast<const char*>(data), count);
        return true;
    });
    if (status)
        *status = outcome;
    if (outcome != Z_OK)
        return std::nullopt;
    return result;
}

int KLQGzip::uncompressZippedDataFromFile(
    const std::filesystem::path& source, const std::filesystem::path& destination, std::uint64_t cap)
{
    return betweenFiles(source, destination, [cap](std::ifstream& in, std::ofstream& out) {
        std::uint64_t written = 0;
        return uncompressStream(readFromFile(in), [&](const unsigned char* data, std::size_t count) {
            // written counts the block before the check, so a block that would pass the cap is
            // never written to the file.
            written += count;
            return written <= cap
                && static_cast<bool>(
                    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count)));
        });
    });
}
