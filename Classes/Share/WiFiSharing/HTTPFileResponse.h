#pragma once

#include "Classes/Share/WiFiSharing/HTTPResponse.h"

#include <filesystem>
#include <memory>

// A file sent as it is, except a raw thumbnail ("thumbnail.raw", 128 x 128 packed RGB, top row
// first), which goes out as the Windows BMP image a browser can show.
class HTTPFileResponse : public HTTPResponse {
public:
    static constexpr std::size_t rawThumbnailSize = 128 * 128 * 3;
    static constexpr std::size_t bmpHeaderSize = 54;
    static constexpr const char* bmpContentType = "image/bmp";

    // None when the path is not a regular file that can be opened, or is a raw thumbnail of the
    // wrong size.
    static std::shared_ptr<HTTPFileResponse> initWithFilePath(const std::filesystem::path& path);
    // The same over a file already opened from `path`.
    static std::shared_ptr<HTTPFileResponse> initWithFile(
        const std::filesystem::path& path, std::shared_ptr<clients::FileDescriptor> file);
    // The Content-Type a file of this name is served with.
    static std::string contentTypeForPath(const std::filesystem::path& path);
    // Turns an image whose pixels (from byte 54 on) hold a raw thumbnail into its BMP form, in
    // place: the headers, rows bottom up, pixels blue, green, red.
    static void turnRawThumbnailIntoBMP(std::string& image);
    // Frees the images kept from earlier raw reads; called when sharing stops, so that they do
    // not stay in memory while no one can ask for them.
    static void freeTempBuffer();
    // Makes ready what the raw reads to come need; called when sharing starts.
    static void prepareTempBuffer();

    // `bmp` is the BMP form of a raw thumbnail, sent in the file's place; none for every other file.
    HTTPFileResponse(
        std::filesystem::path path, std::shared_ptr<clients::FileDescriptor> file, std::optional<clients::Bytes> bmp);

    const std::filesystem::path& filePath() const { return filePath_; }
    bool isRAW() const { return isRAW_; }

    std::uint64_t contentLength() const override;
    std::uint64_t offset() const override { return offset_; }
    void setOffset(std::uint64_t offset) override { offset_ = offset; }
    clients::Bytes readDataOfLength(std::size_t length) override;
    HeaderFields httpHeaders() const override;
    std::optional<clients::FileRegion> fileRegion(std::uint64_t offset, std::uint64_t length) const override;

private:
    std::filesystem::path filePath_;
    std::shared_ptr<clients::FileDescriptor> fileHandle_;
    // The converted image of a raw thumbnail, sent in place of the file.
    std::optional<clients::Bytes> bmp_;
    bool isRAW_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t offset_ = 0;
};
