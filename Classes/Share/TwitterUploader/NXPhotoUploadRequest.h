#pragma once

#include "Classes/Share/TwitterUploader/NXTwitterQueryDelegate.h"
#include "Classes/Share/TwitterUploader/NXUploadRequestInterface.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQHTTPRequestDelegate.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterEngineDelegate.h"
#include "Platform/Foundation/XMLParser.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class KLQFormDataRequest;
class ZWTwitterOAuthEngine;
namespace platform {
class RunLoop;
}

// Posts one photo to Twitter in two steps: the picture goes to TwitPic as a multipart form, and
// the message with the picture's address from TwitPic's reply is posted as a status through the
// OAuth engine. Without a message it stops after TwitPic and reports TwitPic's reply.
//
// Driven from the upload job's thread, whose run loop must keep turning: both steps report there.
// cancelUpload may come from any thread; after it the delegate hears nothing. One upload per object.
class NXPhotoUploadRequest : public NXUploadRequestInterface,
                             public KLQHTTPRequestDelegate,
                             public ZWTwitterEngineDelegate,
                             public platform::XMLParserDelegate,
                             public std::enable_shared_from_this<NXPhotoUploadRequest> {
public:
    // `accessToken` is the cached sign-in ("TAT"): the form-encoded reply of the access-token step.
    static std::shared_ptr<NXPhotoUploadRequest> initWithAccessTokenDelegate(
        std::string accessToken, std::weak_ptr<NXTwitterQueryDelegate> delegate);

    void uploadAndPostImageDataWithMessage(std::string data, std::optional<std::string> message) override;
    void uploadAndPostImageAtPathWithMessage(const std::filesystem::path& path, std::optional<std::string> message);
    void cancelUpload() override;
    bool isPhotoUploadRequestCancelled() const;

    // The TwitPic request's outcome.
    void requestFinished(const std::shared_ptr<KLQHTTPRequest>& request) override;
    void requestFailed(const std::shared_ptr<KLQHTTPRequest>& request) override;
    // The status update's outcome.
    void statusesReceivedForRequest(const ZWTwitterRecords& statuses, const std::string& identifier) override;
    void requestFailedWithError(const std::string& identifier, const ZWTwitterError& error) override;

private:
    NXPhotoUploadRequest(std::string accessToken, std::weak_ptr<NXTwitterQueryDelegate> delegate);

    // The picture's field: bytes, or a file streamed from disk.
    struct Picture {
        std::string data;
        std::filesystem::path path;
    };
    void uploadImageWithMessage(Picture picture);
    void requestStarted();
    void requestCompleted();
    void postMessage(const std::string& text);
    // The address inside TwitPic's "url" element; nothing when there is none.
    std::optional<std::string> parseData(const std::string& body);
    void report(const std::function<void(NXTwitterQueryDelegate&)>& call);

    void parserDidStartElement(std::string_view name, const Attributes& attributes) override;
    void parserDidEndElement(std::string_view name) override;
    void parserFoundCharacters(std::string_view text) override;

    std::weak_ptr<NXTwitterQueryDelegate> mDelegate_;
    std::string mAccessToken_;
    std::optional<std::string> mUploadMessage_;
    std::shared_ptr<ZWTwitterOAuthEngine> mTwitterEngine_;
    std::shared_ptr<KLQFormDataRequest> mPhotoRequest_;
    std::optional<std::string> mRequestIdentifier_;
    std::optional<std::string> mCurrentValue_;
    bool insideURL_ = false;
    bool mIsRequestCancelled_ = false;
    mutable std::mutex mCancelLock_;
    std::mutex mCancelRequestLock_;
    // The job's loop, where a cancel from another thread closes the engine's connection.
    std::shared_ptr<platform::RunLoop> jobLoop_;
};
