#pragma once

#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLRequest.h"

#include <cstddef>
#include <memory>
#include <string>

namespace platform {
class URLConnection;
}

class ZWTwitterHTTPURLConnection;

// Where a Twitter connection sends its events (the engine), with the connection itself.
class ZWTwitterConnectionDelegate {
public:
    virtual ~ZWTwitterConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(ZWTwitterHTTPURLConnection&, const platform::URLResponse&) = 0;
    virtual void connectionDidReceiveData(ZWTwitterHTTPURLConnection&, std::string_view data) = 0;
    virtual void connectionDidFailWithError(ZWTwitterHTTPURLConnection&, const platform::URLError&) = 0;
    virtual void connectionDidReceiveAuthenticationChallenge(
        ZWTwitterHTTPURLConnection&, platform::URLAuthenticationChallenge&)
        = 0;
    virtual void connectionDidFinishLoading(ZWTwitterHTTPURLConnection&) = 0;
};

// One request of the Twitter engine: a URL connection tagged with the request's and the reply's
// types and a new identifier, gathering the body as it comes. It starts loading as it is made and
// reports on the thread that made it. An answer longer than maxAnswerBytes is no answer of the
// service's: the connection stops and fails.
class ZWTwitterHTTPURLConnection : public platform::URLConnectionDelegate,
                                   public std::enable_shared_from_this<ZWTwitterHTTPURLConnection> {
public:
    // Far above the service's largest answers (a page of 200 statuses, a profile picture).
    static constexpr std::size_t maxAnswerBytes = 8 * 1024 * 1024;

    // Nothing when the connection could not start.
    static std::shared_ptr<ZWTwitterHTTPURLConnection> initWithRequestDelegateRequestTypeResponseType(
        platform::URLRequest request, std::weak_ptr<ZWTwitterConnectionDelegate> delegate, int requestType,
        int responseType);
    ~ZWTwitterHTTPURLConnection() override;

    int requestType() const { return requestType_; }
    int responseType() const { return responseType_; }
    const std::string& identifier() const { return identifier_; }
    const platform::URL& URL() const { return URL_; }
    const std::string& data() const { return data_; }
    void appendData(std::string_view data) { data_.append(data); }
    void resetDataLength() { data_.clear(); }
    void cancel();
    std::string description() const;

private:
    ZWTwitterHTTPURLConnection(
        platform::URL url, std::weak_ptr<ZWTwitterConnectionDelegate> delegate, int requestType, int responseType);

    void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection&, std::string_view data) override;
    void connectionDidReceiveAuthenticationChallenge(
        platform::URLConnection&, platform::URLAuthenticationChallenge& challenge) override;
    void connectionDidFinishLoading(platform::URLConnection&) override;
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error) override;

    std::string data_;
    int requestType_;
    int responseType_;
    std::string identifier_;
    platform::URL URL_;
    std::weak_ptr<ZWTwitterConnectionDelegate> delegate_;
    std::shared_ptr<platform::URLConnection> connection_;
};
