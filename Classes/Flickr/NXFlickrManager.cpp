/*
 * Shared Flickr sign-in state. After expectSignInAnswer, an incoming address is parsed for a frob,
 * which the shared request exchanges through flickr.auth.getToken. The reply handler tells the
 * steps apart by the request's session info, stores the token and user name, then calls didLogin,
 * which sets the flags and tells the delegate. doLogout drops the context and the request, so the
 * next flickrContext rebuilds the context from the credentials.
 */
#include "Classes/Flickr/NXFlickrManager.h"

#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Foundation/UserDefaults.h"

std::shared_ptr<NXFlickrManager> NXFlickrManager::sharedManager()
{
    static platform::Singleton<NXFlickrManager> instance;
    return instance.get([] { return std::make_shared<NXFlickrManager>(); });
}

std::shared_ptr<FlickrAPIContext> NXFlickrManager::flickrContext()
{
    // Built once. The stored token is applied only when it is present and not empty.
    if (!mFlickrContext_) {
        mFlickrContext_ = std::make_shared<FlickrAPIContext>(FlickrAPIContext::fromCredentials());
        auto token = platform::UserDefaults::standard().stringForKey(VKSettingsKeys::FlickrAuthToken);
        if (token && !token->empty())
            mFlickrContext_->setAuthToken(*token);
    }
    return mFlickrContext_;
}

std::shared_ptr<FlickrAPIRequest> NXFlickrManager::flickrRequest()
{
    if (!mFlickrRequest_)
        mFlickrRequest_ = std::make_shared<FlickrAPIRequest>(flickrContext(), weak_from_this());
    return mFlickrRequest_;
}

bool NXFlickrManager::resumeSessionWithDelegate(std::weak_ptr<NXFlickrManagerDelegate> delegate)
{
    mDelegate_ = std::move(delegate);
    // An existing context means this run already built it, so nothing is resumed; only the
    // delegate is replaced. A stored token is accepted without asking the service.
    if (mFlickrContext_)
        return false;
    auto context = flickrContext();
    if (context->authToken().empty())
        return false;
    didLogin();
    return true;
}

void NXFlickrManager::setAndStoreFlickrAuthToken(const std::string& token)
{
    auto& defaults = platform::UserDefaults::standard();
    // Both doLogout and a failed token check come through this empty-token path, which clears the
    // live token and the stored one.
    if (token.empty()) {
        flickrContext()->setAuthToken("");
        defaults.removeObjectForKey(VKSettingsKeys::FlickrAuthToken);
        return;
    }
    flickrContext()->setAuthToken(token);
    // A token the settings cannot hold serves this run only.
    (void)VKSettingValues::storeText(VKSettingsKeys::FlickrAuthToken, token);
}

std::optional<std::string> NXFlickrManager::frobOfURL(const std::string& url)
{
    const std::string prefix = std::string(callbackScheme) + "://" + std::string(callbackHost);
    if (url.size() < prefix.size() || url.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::string_view rest = std::string_view(url).substr(prefix.size());
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '?')
        return std::nullopt;
    rest.remove_prefix(1);
    if (auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    std::optional<std::string> frob;
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (!pair.starts_with("frob="))
            continue;
        // Two frobs are no answer of the service.
        if (frob)
            return std::nullopt;
        frob = std::string(pair.substr(5));
    }
    // A frob is a short run of digits and hyphens; anything else was not made by the service.
    if (!frob || frob->empty() || frob->size() > 128
        || frob->find_first_not_of("0123456789abcdefABCDEF-") != std::string::npos)
        return std::nullopt;
    return frob;
}

bool NXFlickrManager::applicationHandleOpenURL(platform::Application&, const std::string& url)
{
    // The flag is cleared before the request goes out, so each expectSignInAnswer admits one
    // answer and a repeated address is refused.
    if (!signInPending_)
        return false;
    auto frob = frobOfURL(url);
    if (!frob)
        return false;
    signInPending_ = false;
    auto request = flickrRequest();
    // The tag lets the reply handler know which step answered.
    request->setSessionInfo(std::string(kGetAuthTokenStep));
    request->callAPIMethodWithGET("flickr.auth.getToken", { { "frob", *frob } });
    return true;
}

void NXFlickrManager::flickrAPIRequestDidCompleteWithResponse(FlickrAPIRequest& request, const XMLNode& response)
{
    if (request.sessionInfo() == kGetAuthTokenStep) {
        auto token = response.valueForKeyPath("auth.token").value_or("");
        if (token.empty()) {
            // This reports the failure with the exchange tag, so the stored token is left as it
            // was.
            flickrAPIRequestDidFailWithError(request, 0, "The answer holds no token.");
            return;
        }
        setAndStoreFlickrAuthToken(token);
        mFlickrUserName_ = response.valueForKeyPath("auth.user.username").value_or("");
    } else if (request.sessionInfo() == kCheckTokenStep) {
        mFlickrUserName_ = response.valueForKeyPath("auth.user.username").value_or("");
    }
    didLogin();
}

void NXFlickrManager::didLogin()
{
    mCanUpload_ = true;
    mLoginStatus_ = true;
    if (auto delegate = mDelegate_.lock())
        delegate->flickrDidLogin();
}

void NXFlickrManager::flickrAPIRequestDidFailWithError(FlickrAPIRequest& request, int, const std::string&)
{
    // Only a failed check forgets the stored token.
    if (request.sessionInfo() == kCheckTokenStep)
        setAndStoreFlickrAuthToken("");
    if (auto delegate = mDelegate_.lock())
        delegate->flickrLoginFailed();
}

void NXFlickrManager::doLogout()
{
    mCanUpload_ = false;
    mLoginStatus_ = false;
    signInPending_ = false;
    platform::HTTPCookieStorage::shared().removeAllCookies();
    setAndStoreFlickrAuthToken("");
    // Its tag is cleared, so a reply that still arrives matches neither step.
    if (mFlickrRequest_) {
        mFlickrRequest_->cancel();
        mFlickrRequest_->setSessionInfo("");
    }
    mFlickrRequest_.reset();
    mFlickrContext_.reset();
}
