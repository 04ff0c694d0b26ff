/*
 * Builds each search's address from the settings, the app ID and the request, then hands it to a
 * BingAsyncRequest that later answers the delegate. searchWithRequest follows the same path with a
 * collecting delegate and turns the run loop until the answer arrives. The newest request and its
 * connection are kept so that cancelRequest can stop them. The app ID is read and written under
 * its own lock.
 */
#include "Classes/WebSearch/Bing.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/WebSearch/BingAsyncRequest.h"
#include "Classes/WebSearch/BingQueryText.h"
#include "Classes/WebSearch/BingRequest.h"
#include "Classes/WebSearch/BingResponseDelegate.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

// Seconds the connection may take; searchWithRequest waits five seconds more.
constexpr double timeoutSeconds = 60;

// Keeps the one answer of a search that someone waits for.
struct AnswerCollector : BingResponseDelegate {
    void receiveBingResponse(const std::shared_ptr<BingResponse>& response, const BingError* error) override
    {
        // The error is copied because the callers shown pass the address of a local that ends with
        // the call.
        answer = { response, error ? std::optional<BingError>(*error) : std::nullopt };
        arrived = true;
    }

    Bing::Answer answer;
    bool arrived = false;
};

// The sources of a bundle stay joined by "+", as the service reads them; each name is escaped.
std::string escapedSources(const std::string& sources)
{
    std::string escaped;
    std::size_t start = 0;
    // Example: "web+image" gives escaped("web") + "+" + escaped("image"). A string with no "+"
    // skips the loop and is escaped whole.
    for (std::size_t plus = sources.find('+'); plus != std::string::npos; plus = sources.find('+', start)) {
        escaped += BingQueryText::escaped(std::string_view(sources).substr(start, plus - start)) + "+";
        start = plus + 1;
    }
    return escaped + BingQueryText::escaped(std::string_view(sources).substr(start));
}

std::string setting(std::string_view key, std::string_view fallback)
{
    auto value = platform::UserDefaults::standard().stringForKey(key);
    // A setting that is present but empty counts as absent and gives the fallback.
    return value && !value->empty() ? *value : std::string(fallback);
}

}

std::shared_ptr<Bing> Bing::initWithApplicationID(std::string appId)
{
    return std::make_shared<Bing>(std::move(appId));
}

Bing::Bing(std::string appId)
    : appId_(std::move(appId))
{
}

std::string Bing::serviceURL()
{
    return setting(VKSettingsKeys::BingServiceURL, defaultServiceURL);
}

std::string Bing::applicationID()
{
    return setting(VKSettingsKeys::BingAppID, defaultAppID);
}

std::string Bing::appId() const
{
    std::lock_guard lock(appIdLock_);
    return appId_;
}

void Bing::setAppId(std::string appId)
{
    std::lock_guard lock(appIdLock_);
    appId_ = std::move(appId);
}

std::string Bing::requestUrl(const std::string& query, const BingRequest& request) const
{
    // Parameters are appended directly after the service address, so the address has to end where
    // a query may continue, as the default's "?" does. A request with no source sends an empty
    // Sources.
    std::string address = serviceURL() + "xmltype=attributebased&AppId=" + BingQueryText::escaped(appId())
        + "&Query=" + BingQueryText::escaped(query) + "&Sources=" + escapedSources(request.sourceType().value_or(""));
    // The request's options are appended as the request built them; nothing is escaped here.
    if (auto options = request.requestOptions())
        address += *options;
    return address;
}

void Bing::search(const std::string& query, const BingRequest& request, std::shared_ptr<BingResponseDelegate> delegate)
{
    auto asyncRequest = BingAsyncRequest::initWithDelegate(delegate);
    auto url = platform::URL::parse(requestUrl(query, request));
    // An address the platform cannot parse is answered at once on this thread, before any request
    // is kept.
    if (!url) {
        auto error = platform::URLError::withCode(platform::URLError::badURL);
        BingError failure { error.code, error.description };
        delegate->receiveBingResponse(nullptr, &failure);
        return;
    }
    platform::URLRequest urlRequest(*url);
    urlRequest.timeoutInterval = timeoutSeconds;
    // A search kept from before is replaced, not cancelled: its answer still comes.
    asyncRequest_ = asyncRequest;
    // The started request also holds itself, so dropping asyncRequest_ later does not end it.
    mConnection_ = asyncRequest->start(std::move(urlRequest));
}

Bing::Answer Bing::searchWithRequest(const std::string& query, const BingRequest& request)
{
    auto answer = std::make_shared<AnswerCollector>();
    search(query, request, answer);
    // A little past the connection's own time-out, so that it is the one that ends a slow fetch.
    if (!platform::RunLoop::current().runUntil([&] { return answer->arrived; }, timeoutSeconds + 5)) {
        // Cancelling drops the request's delegate, so a late answer never reaches this collector.
        cancelRequest();
        const auto timedOut = platform::URLError::withCode(platform::URLError::timedOut);
        return { nullptr, BingError { timedOut.code, timedOut.description } };
    }
    return answer->answer;
}

void Bing::cancelRequest()
{
    if (asyncRequest_)
        asyncRequest_->cancel();
    asyncRequest_.reset();
    mConnection_.reset();
}
