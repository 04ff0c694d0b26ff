#pragma once

#include "Classes/Share/WiFiSharing/HTTPConnection.h"
#include "Classes/Share/WiFiSharing/VKSharedMedia.h"
#include "Classes/Share/WiFiSharing/VKUploadReceiver.h"
#include "Classes/Share/WiFiSharing/VKUploadSpace.h"
#include "Clients/MultipartParser.h"

#include <memory>
#include <string_view>

// Posted (no object) once an uploaded file has been stored, before the upload is answered.
inline constexpr std::string_view NewFileUploaded = "NewFileUploaded";

// The WiFi web server's connection: the photos and videos pages, the shared media's originals
// and thumbnails, the web folder's style sheets, scripts and images, and uploads into Documents.
// Nothing else under Documents is served.
class VKHTTPConnection : public HTTPConnection, private clients::MultipartParser::Delegate {
public:
    static constexpr std::uint64_t maxUploadSize = 4ull * 1024 * 1024 * 1024;

    VKHTTPConnection(std::shared_ptr<clients::AsyncSocket> socket, clients::HTTPServer& server,
        std::shared_ptr<const VKSharedMedia> media, std::shared_ptr<VKUploadSpace> space);

    // Degrees to turn an image of an orientation code: 1 → 180, 2 → 270, 3 → 90, others 0.
    static int rotationAngleForOrientation(int orientation);

    bool supportsMethodAtPath(const std::string& method, const std::string& path) override;
    bool supportsPOSTWithSize(const std::string& path, std::uint64_t contentLength) override;
    int statusForRefusedPOSTWithSize(std::uint64_t contentLength) const override;
    void prepareForBodyWithSize(std::uint64_t contentLength) override;
    void processDataChunk(std::string_view chunk) override;
    std::shared_ptr<HTTPResponse> httpResponseForMethodURI(const std::string& method, const std::string& uri) override;
    bool isBrowseable(const std::string& path);
    std::string createBrowseableIndex(const std::string& path);

private:
    // "/", "photos" or "videos": the paths answered with a page.
    static bool isPage(const std::string& uri);
    static bool isPage(const std::vector<std::string>& components, bool folder);
    std::shared_ptr<HTTPResponse> finishUpload();
    std::shared_ptr<HTTPResponse> sharedFile(const std::vector<std::string>& components);

    void partDidBegin(const clients::MultipartParser::Fields& head) override;
    void partDidReceiveData(std::string_view bytes) override;
    void partDidEnd() override;

    std::shared_ptr<const VKSharedMedia> media_;
    std::unique_ptr<clients::MultipartParser> parser_;
    std::shared_ptr<VKUploadSpace> space_;
    // The upload's declared length, held from its head to its answer.
    std::unique_ptr<VKUploadSpace::Claim> claim_;
    std::unique_ptr<VKUploadReceiver> upload_;
    bool uploadRefused_ = false;
    bool uploadFailed_ = false;
};
