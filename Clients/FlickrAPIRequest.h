#pragma once

#include "Clients/FlickrAPIContext.h"
#include "Clients/GDataCall.h"
#include "Clients/XMLNode.h"

#include <memory>
#include <optional>
#include <string>

class FlickrAPIRequest;

// What a Flickr request tells its delegate, on the thread that started the call.
class FlickrAPIRequestDelegate {
public:
    virtual ~FlickrAPIRequestDelegate() = default;
    // `response` is the answer's <rsp> element.
    virtual void flickrAPIRequestDidCompleteWithResponse(FlickrAPIRequest& request, const XMLNode& response) = 0;
    // The service's own error code ("err"), or the platform's negative code for the transport.
    virtual void flickrAPIRequestDidFailWithError(FlickrAPIRequest& request, int code, const std::string& message) = 0;
};

// Signed calls of the Flickr service by GET or POST, and the photo upload, one at a time; the tag
// (sessionInfo) says which step of its caller's a call is.
class FlickrAPIRequest : public std::enable_shared_from_this<FlickrAPIRequest> {
public:
    FlickrAPIRequest(std::shared_ptr<FlickrAPIContext> context, std::weak_ptr<FlickrAPIRequestDelegate> delegate);

    const std::string& sessionInfo() const { return sessionInfo_; }
    void setSessionInfo(std::string tag) { sessionInfo_ = std::move(tag); }
    bool isRunning() const { return static_cast<bool>(call_); }

    void callAPIMethodWithGET(const std::string& method, FormParameters arguments);
    void callAPIMethodWithPOST(const std::string& method, FormParameters arguments);
    // The picture as the multipart field "photo", beside the signed arguments.
    void uploadImage(const std::string& jpeg, const std::string& filename, FormParameters arguments);
    void cancel();

    // The <rsp> of an answer, or the error it stands for.
    struct Outcome {
        std::optional<XMLNode> response;
        int code = 0;
        std::string message;
    };
    static Outcome readAnswer(const std::string& body);

private:
    void start(platform::URLRequest request);
    void answered(std::optional<GDataAnswer> answer, std::optional<GDataError> error);

    std::shared_ptr<FlickrAPIContext> context_;
    std::weak_ptr<FlickrAPIRequestDelegate> delegate_;
    std::string sessionInfo_;
    std::shared_ptr<GDataCall> call_;
};
