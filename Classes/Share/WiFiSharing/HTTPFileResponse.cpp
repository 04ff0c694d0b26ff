/*
 * Serves a file's bytes as an HTTP body, except a ".raw" thumbnail, which the shared thumbnail
 * cache turns into a BMP image that is sent from memory in the file's place. The constructor fixes
 * the body size from whichever is sent, readDataOfLength hands out pieces from offset_ (which
 * setOffset may move), and fileRegion lets the socket send a plain file straight from its
 * descriptor.
 */
#include "Classes/Share/WiFiSharing/HTTPFileResponse.h"

#include "Classes/Share/WiFiSharing/HTTPThumbnailCache.h"

#include "Clients/TextCase.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

// Writes the low `bytes` bytes of value, lowest first, over bytes already in `out`: 49206 (0xC036)
// at 2 with 4 bytes gives 0x36, 0xC0, 0, 0.
void putLittleEndian(std::string& out, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}

std::shared_ptr<HTTPFileResponse> HTTPFileResponse::initWithFilePath(const std::filesystem::path& path)
{
    auto file = clients::FileDescriptor::openForReading(path);
    return file ? initWithFile(path, std::move(file)) : nullptr;
}

std::shared_ptr<HTTPFileResponse> HTTPFileResponse::initWithFile(
    const std::filesystem::path& path, std::shared_ptr<clients::FileDescriptor> file)
{
    std::optional<clients::Bytes> bmp;
    // Only a raw thumbnail is converted; when its image cannot be had (wrong size, short read) no
    // response is made at all.
    if (path.extension() == ".raw") {
        bmp = HTTPThumbnailCache::shared()->bmpFor(*file);
        if (!bmp)
            return nullptr;
    }
    return std::make_shared<HTTPFileResponse>(path, std::move(file), std::move(bmp));
}

HTTPFileResponse::HTTPFileResponse(
    std::filesystem::path path, std::shared_ptr<clients::FileDescriptor> file, std::optional<clients::Bytes> bmp)
    : filePath_(std::move(path))
    , fileHandle_(std::move(file))
    , bmp_(std::move(bmp))
    , isRAW_(filePath_.extension() == ".raw")
    , size_(bmp_ ? bmp_->size() : fileHandle_->size())
{
}

void HTTPFileResponse::turnRawThumbnailIntoBMP(std::string& image)
{
    constexpr std::size_t side = 128;
    constexpr std::size_t rowBytes = side * 3;
    image[0] = 'B';
    image[1] = 'M';
    // Fields in BMP layout: file size, pixel offset 54, a 40-byte info header, 128 by 128 with a
    // positive height (rows bottom up), one plane, 24 bits per pixel, pixel data size. Fields not
    // written keep the caller's bytes, which bmpFor zeroes; the image must hold 54 + 49152 bytes.
    putLittleEndian(image, 2, static_cast<std::uint32_t>(image.size()), 4);
    putLittleEndian(image, 10, bmpHeaderSize, 4);
    putLittleEndian(image, 14, 40, 4);
    putLittleEndian(image, 18, side, 4);
    putLittleEndian(image, 22, side, 4);
    putLittleEndian(image, 26, 1, 2);
    putLittleEndian(image, 28, 24, 2);
    putLittleEndian(image, 34, rawThumbnailSize, 4);
    // BMP rows run from the bottom up and pixels are blue, green, red: each pair of rows trades
    // places through one row's worth of stack, turning its pixels on the way.
    char* pixels = image.data() + bmpHeaderSize;
    char top[rowBytes];
    auto turned = [](char* to, const char* from) {
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
        }
    };
    // Row 0 trades with row 127, row 1 with 126, up to 63 with 64; with an even side each row
    // moves and turns once.
    for (std::size_t row = 0; row < side / 2; ++row) {
        char* upper = pixels + row * rowBytes;
        char* lower = pixels + (side - 1 - row) * rowBytes;
        turned(top, upper);
        turned(upper, lower);
        std::memcpy(lower, top, rowBytes);
    }
}

void HTTPFileResponse::freeTempBuffer()
{
    HTTPThumbnailCache::shared()->clear();
}

void HTTPFileResponse::prepareTempBuffer()
{
    HTTPThumbnailCache::shared()->prepare();
}

std::string HTTPFileResponse::contentTypeForPath(const std::filesystem::path& path)
{
    static const std::array<std::pair<const char*, const char*>, 14> types { {
        { ".raw", bmpContentType },
        { ".bmp", bmpContentType },
        { ".jpg", "image/jpeg" },
        { ".jpeg", "image/jpeg" },
        { ".png", "image/png" },
        { ".gif", "image/gif" },
        { ".mov", "video/quicktime" },
        { ".mp4", "video/mp4" },
        { ".css", "text/css" },
        { ".js", "text/javascript" },
        { ".html", "text/html; charset=UTF-8" },
        { ".htm", "text/html; charset=UTF-8" },
        { ".txt", "text/plain; charset=UTF-8" },
        { ".svg", "image/svg+xml" },
    } };
    // Lowercased first, so ".JPG" matches; no extension or an unlisted one gives the generic
    // binary type.
    std::string extension = clients::lowercased(path.extension().string());
    for (const auto& [known, type] : types) {
        if (extension == known)
            return type;
    }
    return "application/octet-stream";
}

std::uint64_t HTTPFileResponse::contentLength() const
{
    return size_;
}

clients::Bytes HTTPFileResponse::readDataOfLength(std::size_t length)
{
    // Clamped to what is left: size 49206, offset 49000, length 4096 give 206; an offset at or
    // past the end gives 0, so an empty piece ends the body.
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - std::min(offset_, size_)));
    if (bmp_) {
        clients::Bytes piece = bmp_->slice(static_cast<std::size_t>(offset_), wanted);
        offset_ += piece.size();
        return piece;
    }
    std::string piece(wanted, '\0');
    // A short read shrinks the piece, and offset_ moves only by the bytes actually read.
    piece.resize(fileHandle_->readAt(offset_, piece.data(), wanted));
    offset_ += piece.size();
    return clients::Bytes(std::move(piece));
}

HTTPResponse::HeaderFields HTTPFileResponse::httpHeaders() const
{
    return { { "Content-Type", contentTypeForPath(filePath_) } };
}

std::optional<clients::FileRegion> HTTPFileResponse::fileRegion(std::uint64_t offset, std::uint64_t length) const
{
    // The converted image exists only in memory; a plain file's region is handed over as asked,
    // unchecked against the size.
    if (bmp_)
        return std::nullopt;
    return clients::FileRegion { fileHandle_, offset, length };
}
