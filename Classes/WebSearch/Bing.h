#pragma once

#include "Classes/WebSearch/BingResponseDelegate.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class URLConnection;
}

class BingAsyncRequest;
class BingRequest;
class BingResponse;

// The entry point of the web image search client: builds a search's address under the service
// address (the setting "BingServiceURL") and runs searches, one answer per search, delivered on
// the calling thread. It keeps the newest search, so that it can be cancelled.
class Bing {
public:
    // What the settings give when they say nothing: the service's XML interface over plain HTTP,
    // and the application ID the service issued.
    static constexpr std::string_view defaultServiceURL = "http://api.bing.net/xml.aspx?";
    static constexpr std::string_view defaultAppID = "5C5A5D8D1DB16F1D8F0DCC0E1C6E9B44C43E9A21";

    static std::shared_ptr<Bing> initWithApplicationID(std::string appId);
    explicit Bing(std::string appId);

    // The settings "BingServiceURL" and "BingAppID", or their defaults.
    static std::string serviceURL();
    static std::string applicationID();

    std::string appId() const;
    void setAppId(std::string appId);
    const std::shared_ptr<platform::URLConnection>& mConnection() const { return mConnection_; }

    std::string requestUrl(const std::string& query, const BingRequest& request) const;
    // The answer comes later as receiveBingResponse on the delegate; a search whose address is no
    // http address is answered with an error at once.
    void search(const std::string& query, const BingRequest& request, std::shared_ptr<BingResponseDelegate> delegate);
    // The same search, waited for: the calling thread turns its run loop, where the answer
    // arrives, until it has come or the time-out has passed (then the search is cancelled and
    // the answer is a time-out error).
    struct Answer {
        std::shared_ptr<BingResponse> response;
        std::optional<BingError> error;
    };
    Answer searchWithRequest(const std::string& query, const BingRequest& request);
    // Nothing is delivered for the newest search after this; with none it does nothing.
    void cancelRequest();

private:
    mutable std::mutex appIdLock_;
    std::string appId_;
    std::shared_ptr<platform::URLConnection> mConnection_;
    std::shared_ptr<BingAsyncRequest> asyncRequest_;
};
