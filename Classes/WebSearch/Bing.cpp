#include "Classes/WebSearch/Bing.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/WebSearch/BingAsyncRequest.h"
#include "Classes/WebSearch/BingQueryText.h"
#include "Classes/WebSearch/BingRequest.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

constexpr double timeoutSeconds = 60;

std::string setting(std::string_view key, std::string_view fallback)
{
    auto value = platform::UserDefaults::standard().stringForKey(key);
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
    std::string address = serviceURL() + "xmltype=attributebased&AppId=" + BingQueryText::escaped(appId()) + "&Query="
        + BingQueryText::escaped(query) + "&Sources=" + BingQueryText::escaped(request.sourceType().value_or(""));
    if (auto options = request.requestOptions())
        address += *options;
    return address;
}

void Bing::search(const std::string& query, const BingRequest& request, std::shared_ptr<BingResponseDelegate> delegate)
{
    auto asyncRequest = BingAsyncRequest::initWithDelegate(delegate);
    auto url = platform::URL::parse(requestUrl(query, request));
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
    mConnection_ = asyncRequest->start(std::move(urlRequest));
}

void Bing::cancelRequest()
{
    if (asyncRequest_)
        asyncRequest_->cancel();
    asyncRequest_.reset();
    mConnection_.reset();
}
