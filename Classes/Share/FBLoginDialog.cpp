/*
 * Signs in through three steps. load asks for a token. When the token arrives, requestDidLoad
 * opens the login page with it and with the success and cancel addresses. When the page heads for
 * success, pageDidSucceed asks for the session, and its key and secret begin the session. Every
 * cancel or failure reaches session()->failLogin through didEndWithoutSuccess.
 */
#include "Classes/Share/FBLoginDialog.h"

#include "Clients/OAuthSigner.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/URLError.h"

#include <cstdlib>

FBLoginDialog::FBLoginDialog(std::shared_ptr<FBSession> session)
    : FBDialog(std::move(session), platform::localizedString("Facebook Login"))
{
}

void FBLoginDialog::load()
{
    call("facebook.auth.createToken", {});
}

void FBLoginDialog::call(const std::string& method, FormParameters params)
{
    // Each call replaces the request held before it, and request_ keeps the new one alive while it
    // runs. This dialog is its delegate, recovered with dynamic_pointer_cast from the
    // ViewController pointer.
    request_ = FBRequest::requestWithSession(session(), std::dynamic_pointer_cast<FBLoginDialog>(shared_from_this()));
    request_->callParams(method, std::move(params));
}

void FBLoginDialog::requestDidLoad(FBRequest& request, const XMLNode& result)
{
    // Results are told apart by method name, and any answer that is not the token is read as the
    // session.
    if (request.method() == "facebook.auth.createToken") {
        authToken_ = result.text();
        loadPage("/login.php",
            formEncoded({ { "api_key", session()->apiKey() }, { "v", "1.0" }, { "auth_token", authToken_ },
                { "fbconnect", "1" }, { "next", successURL() }, { "cancel_url", cancelURL() } }));
        return;
    }
    const auto key = result.valueForKeyPath("session_key");
    const auto secret = result.valueForKeyPath("secret");
    // A missing or empty key, or a missing secret, counts as a bad answer. An empty secret is
    // accepted.
    if (!key || key->empty() || !secret) {
        fail(platform::URLError::withCode(platform::URLError::badServerResponse));
        return;
    }
    // succeed pops the dialog, so `keep` holds it alive until beginSession has run.
    auto keep = shared_from_this();
    succeed();
    // The uid and expiry become 0 when they are missing, and atoll also gives 0 for text that is
    // not a number.
    session()->beginSession(*key, *secret, std::atoll(result.valueForKeyPath("uid").value_or("0").c_str()),
        std::atoll(result.valueForKeyPath("expires").value_or("0").c_str()));
}

void FBLoginDialog::requestDidFailWithError(FBRequest&, const FBError& error)
{
    // fail pops the dialog, so `keep` holds it alive through the call.
    auto keep = shared_from_this();
    fail(platform::URLError { error.code, error.description });
}

void FBLoginDialog::pageDidSucceed(const platform::URL& url)
{
    // The service names the token it approved in the address it leads to; the one it handed out
    // at the start stands in when it does not.
    std::string token = authToken_;
    for (auto& [name, value] : OAuthSigner::decodeForm(url.query().value_or("")))
        if (name == "auth_token" && !value.empty())
            token = std::move(value);
    call("facebook.auth.getSession", { { "auth_token", token } });
}

void FBLoginDialog::didEndWithoutSuccess()
{
    // Every end that is not a success tells the session that the login failed.
    session()->failLogin();
}
