#pragma once

#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQFormDataRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/TwitterServiceSettings.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterOAuthEngine.h"
#include "Platform/Foundation/RunLoop.h"

#include <optional>
#include <string>

// Signing in at the Twitter stand-in as a person does on its authorise page (its form sent with
// the test user's name), for tests that need an access token. Header only: only the Twitter test
// programs use it.
namespace twitter_test {

// The PIN the authorise page hands out once its form is sent with the test user's name.
inline std::optional<std::string> pinFromAuthorizePage(const std::string& authorizeURL)
{
    const auto query = authorizeURL.find("?oauth_token=");
    if (query == std::string::npos)
        return std::nullopt;
    auto form = KLQFormDataRequest::requestWithURL(authorizeURL.substr(0, query));
    form->setPostFormat(KLQFormDataRequest::URLEncodedPostFormat);
    form->setPostValueForKey(authorizeURL.substr(query + 13), "oauth_token");
    form->setPostValueForKey("tester", "session[username_or_email]");
    form->setPostValueForKey("secret", "session[password]");
    form->setUseCookiePersistance(false);
    form->startSynchronous();
    const std::string body = form->responseData();
    const auto start = body.find("<code>");
    const auto end = body.find("</code>");
    if (start == std::string::npos || end == std::string::npos)
        return std::nullopt;
    return body.substr(start + 6, end - start - 6);
}

// Both token steps, the calling thread's run loop turning until each has answered.
inline bool signIn(ZWTwitterOAuthEngine& engine)
{
    engine.setConsumerKey(TwitterServiceSettings::consumerKey());
    engine.setConsumerSecret(TwitterServiceSettings::consumerSecret());
    std::optional<std::optional<std::string>> page;
    engine.requestRequestTokenAndAuthorizeURL([&](const auto& url, const ZWTwitterError&) { page = url; });
    if (!platform::RunLoop::current().runUntil([&] { return page.has_value(); }, 60))
        engine.cancelTokenStep();
    auto pin = page && *page ? pinFromAuthorizePage(**page) : std::nullopt;
    if (!pin)
        return false;
    std::optional<bool> authorized;
    engine.requestAccessTokenWithPIN(*pin, [&](bool done, const ZWTwitterError&) { authorized = done; });
    if (!platform::RunLoop::current().runUntil([&] { return authorized.has_value(); }, 60))
        engine.cancelTokenStep();
    return authorized.value_or(false);
}

// Access data ("TAT") of a new sign-in.
inline std::string accessData()
{
    class Keeper : public ZWTwitterOAuthEngineDelegate {
    public:
        void storeCachedTwitterOAuthDataForUsername(const std::string& data, const std::string&) override
        {
            kept = data;
        }
        std::string kept;
    };
    auto keeper = std::make_shared<Keeper>();
    auto engine = ZWTwitterOAuthEngine::OAuthEngineWithDelegate(keeper);
    return signIn(*engine) ? keeper->kept : std::string();
}

}
