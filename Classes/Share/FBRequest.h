#pragma once

#include "Clients/FBSession.h"
#include "Clients/FormEncoding.h"
#include "Clients/XMLNode.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Graphics/Image.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class FBRequest;
class NXStream;

namespace platform {
class RunLoop;
struct URLRequest;
}

// A failed call: the service's own error (its code and message, in the domain of its host) or the
// transport's (the platform's negative codes).
struct FBError {
    static FBError transport(int code, std::string description) { return { "", code, std::move(description), "" }; }

    std::string domain;
    int code = 0;
    std::string description;
    std::string requestArgs;
};

// What a request tells its delegate, on the thread that started it; after a cancel only
// requestWasCancelled comes.
class FBRequestDelegate {
public:
    virtual ~FBRequestDelegate() = default;
    virtual void requestLoading(FBRequest&) { }
    virtual void requestDidReceiveResponse(FBRequest&, const platform::URLResponse&) { }
    virtual void requestDidLoad(FBRequest&, const XMLNode& /*result*/) { }
    virtual void requestDidFailWithError(FBRequest&, const FBError&) { }
    virtual void requestWasCancelled(FBRequest&) { }
};

// One call of the Facebook REST service: signed with an MD5 digest, sent as a multipart POST (or a
// GET for a call without method), its XML answer read into a result or an error. A movie set with
// setMFilePath is streamed from its file behind a head built on a thread of its own.
class FBRequest : public FBSessionRequest,
                  public platform::URLConnectionDelegate,
                  public std::enable_shared_from_this<FBRequest> {
public:
    static constexpr double timeoutInterval = 180;
    static constexpr std::size_t boundaryLength = 40;
    // An answer this large is no answer of the service.
    static constexpr std::size_t maximumAnswerBytes = 8u << 20;

    static std::shared_ptr<FBRequest> requestWithSession(
        std::shared_ptr<FBSession> session, std::weak_ptr<FBRequestDelegate> delegate = {});
    // With the current session.
    static std::shared_ptr<FBRequest> requestWithDelegate(std::weak_ptr<FBRequestDelegate> delegate);
    FBRequest(std::shared_ptr<FBSession> session, std::weak_ptr<FBRequestDelegate> delegate);
    ~FBRequest() override;

    void callParamsDataParam(
        const std::string& method, FormParameters params, std::optional<platform::Image> dataParam);
    void callParams(const std::string& method, FormParameters params);
    void postParams(const std::string& url, FormParameters params);
    void connect() override;
    bool carriesCallId() const override;
    void cancel();
    bool loading() const { return static_cast<bool>(connection_); }
    std::string description() const;
    void setMFilePath(std::filesystem::path path) { mFilePath_ = std::move(path); }
    void setUserInfo(std::string userInfo) { userInfo_ = std::move(userInfo); }
    const std::string& userInfo() const { return userInfo_; }

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    const FormParameters& params() const { return params_; }
    const std::string& boundary() const { return boundary_; }
    bool mIsUploadCancelled() const { return mIsUploadCancelled_.load(std::memory_order_acquire); }

    // The MD5 signature of the parameters sorted by name without regard to case, then the secret.
    static std::string generateSig(const FormParameters& params, const std::string& secret);
    // The multipart body; for a movie upload, its head up to the movie's bytes.
    std::string generatePostBody() const;
    // The result of an answer, or the error it stands for: the service's "error_response" in the
    // domain of `host`, or a parse error.
    static std::variant<XMLNode, FBError> parseXMLResponse(std::string_view answer, const std::string& host);
    // "\r\n--BOUNDARY\r\n", after every part.
    std::string closingLine() const;

    void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, std::string_view data) override;
    void connectionDidFinishLoading(platform::URLConnection&) override;
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error) override;

private:
    bool isAuthMethod() const;
    void sign();
    std::string secretForSignature() const;
    std::string makeBoundary() const;
    platform::URLRequest urlRequest() const;
    void buildHeadInBackground(platform::URLRequest request);
    void uploadVideo(platform::URLRequest request, std::string head);
    void start(platform::URLRequest request);
    void failWithError(const FBError& error);
    void finished();
    std::shared_ptr<FBRequestDelegate> liveDelegate() const;

    std::shared_ptr<FBSession> session_;
    std::weak_ptr<FBRequestDelegate> delegate_;
    std::string url_;
    std::string method_;
    std::string userInfo_;
    FormParameters params_;
    std::optional<platform::Image> dataParam_;
    std::shared_ptr<platform::URLConnection> connection_;
    std::string responseText_;
    std::filesystem::path mFilePath_;
    std::string boundary_;
    std::atomic<bool> mIsUploadCancelled_ = false;
    std::shared_ptr<NXStream> mInputStream_;
    bool queued_ = false;
    // Set once, by the end on the request's thread or by a cancel from the screen's.
    std::atomic<bool> ended_ = false;
};
