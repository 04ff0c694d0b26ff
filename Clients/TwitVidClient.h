#pragma once

#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class URLConnection;
}

class TwitVidClient;
class TwitVidRequest;

// Why a TwitVid request did not answer: the connection's failure, or an answer too long or not
// one of the service's ("URLError", with the platform's URL error code), or an HTTP status other
// than success ("HTTP", with the status as code).
struct TwitVidFailure {
    std::string domain;
    int code = 0;
    std::string description;
};

// Told on the thread that started the request. After stop() nothing more comes.
class TwitVidClientDelegate {
public:
    virtual ~TwitVidClientDelegate() = default;
    // The service's answer: "status", "status_id", "error" and whatever else it sent.
    virtual void twitVidRequestDidAnswer(TwitVidRequest& request, const platform::Dictionary& answer) = 0;
    virtual void twitVidRequestDidFail(TwitVidRequest& request, const TwitVidFailure& failure) = 0;
    virtual void twitVidRequestDidSendBytes(TwitVidRequest&, std::uint64_t /*sent*/, std::uint64_t /*total*/) { }
    virtual void twitVidRequestDidReceiveBytes(TwitVidRequest&, std::uint64_t /*received*/, std::uint64_t /*total*/) { }
};

// One call to the service, under way until it answers, fails or is stopped.
class TwitVidRequest {
public:
    virtual ~TwitVidRequest() = default;
    virtual void stop() = 0;
};

// The video service's client. Signing in is by OAuth Echo: the service checks the given
// verify-credentials header with Twitter and answers a token of its own, which the upload then
// carries. The upload is a multipart form whose video streams from its file. Our wire format:
//   POST BASE/authenticate  headers X-Auth-Service-Provider, X-Verify-Credentials-Authorization
//   POST BASE/uploadAndPost multipart: token, message, the optional fields, media (the file)
// and every answer is <rsp status="ok|fail"> with child elements such as status_id and token; a
// failure carries <err code="..." msg="..."/>.
class TwitVidClient : public std::enable_shared_from_this<TwitVidClient> {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // `baseURL` is the service's address ("https://host/api").
    static std::shared_ptr<TwitVidClient> create(std::string baseURL, std::weak_ptr<TwitVidClientDelegate> delegate);

    std::shared_ptr<TwitVidRequest> authenticate(const std::string& echoAuthorization, const std::string& providerURL);
    // Nothing when the file cannot be read.
    std::shared_ptr<TwitVidRequest> uploadAndPost(
        const std::filesystem::path& video, const std::string& message, const Fields& fields, bool realTimePosting);
    bool hasValidToken() const { return !token_.empty(); }
    void logout() { token_.clear(); }

private:
    friend class TwitVidConnection;
    TwitVidClient(std::string baseURL, std::weak_ptr<TwitVidClientDelegate> delegate);
    void keepToken(const platform::Dictionary& answer);

    std::string baseURL_;
    std::weak_ptr<TwitVidClientDelegate> delegate_;
    std::string token_;
};
