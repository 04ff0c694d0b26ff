/*
 * Runs Twitter sign-in and the posts made after it. An OAuth engine signs the user in through a
 * PIN screen, and the access data is kept in user defaults under VKSettingsKeys::TAT. A follow
 * query is remembered by one "query+identifier" string. Photo posts are handed to
 * NXPhotoUploadRequest objects. Video posts go through a TwitVid client: it is first signed in
 * with an OAuth header, and then the upload is sent. mQueryInfo_ holds a post that waits for that
 * sign-in, videoPost_ keeps the current post for retries, and only answers from mVideoRequest_
 * count. Results reach the delegate returned by liveDelegate.
 */
#include "Classes/Share/TwitterUploader/RTTwitterQueryController.h"

#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/NXPhotoUploadRequest.h"
#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Classes/Share/TwitterUploader/NXTwitterMediaKeys.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/TwitterServiceSettings.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace {

// A status_id equal to this value counts as success, both for the sign-in answer and for the
// upload answer.
constexpr int twitVidSuccess = 1111;

std::string text(const platform::Dictionary& dictionary, std::string_view key)
{
    const auto* value = dictionary.find(key);
    // A missing key gives an empty string.
    return value ? value->stringValue() : std::string();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The four-iterator std::equal also requires equal lengths, so "FAIL" matches "fail" but
    // "fails" does not.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The whole number a text starts with (after blanks and a plus sign), 0 when it starts with none.
int integerValue(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    int value = 0;
    // Trailing text is ignored: " +42abc" gives 42. A number too large for int makes from_chars
    // report an error, which gives 0.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

}

std::shared_ptr<RTTwitterQueryController> RTTwitterQueryController::init()
{
    return std::shared_ptr<RTTwitterQueryController>(new RTTwitterQueryController());
}

std::shared_ptr<RTTwitterQueryController> RTTwitterQueryController::initWithSavedAuthCredentials()
{
    auto controller = init();
    // The engine is built after the shared_ptr exists, so weak_from_this is not empty when it is
    // handed to the engine.
    controller->initTwitterEngineWithSavedCredentials(true);
    return controller;
}

void RTTwitterQueryController::initTwitterEngineWithSavedCredentials(bool saved)
{
    // With saved set, the engine starts from the stored sign-in; otherwise it starts fresh. Both
    // get the application keys.
    mTwitterEngine_ = saved ? ZWTwitterOAuthEngine::OAuthEngineFromSavedSignIn(weak_from_this())
                            : ZWTwitterOAuthEngine::OAuthEngineWithDelegate(weak_from_this());
    mTwitterEngine_->setConsumerKey(TwitterServiceSettings::consumerKey());
    mTwitterEngine_->setConsumerSecret(TwitterServiceSettings::consumerSecret());
}

bool RTTwitterQueryController::isTwitterLoggedIn()
{
    auto data = platform::UserDefaults::standard().stringForKey(VKSettingsKeys::TAT);
    // Signed in means a non-empty TAT string in defaults; the engine itself is not checked.
    return data && !data->empty();
}

void RTTwitterQueryController::removeCachedTwitterOAuthData()
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObjectForKey(VKSettingsKeys::TAT);
    (void)defaults.synchronize(); // a failed write leaves the key out of memory all the same
}

void RTTwitterQueryController::storeCachedTwitterOAuthDataForUsername(const std::string& data, const std::string&)
{
    // The username is ignored: there is one TAT key, so only one account is kept.
    if (!VKSettingValues::storeText(VKSettingsKeys::TAT, data))
        return; // The engine keeps the sign-in for this run; the next one asks again.
    (void)platform::UserDefaults::standard()
        .synchronize(); // kept in memory for this run even when the file could not be written
}

std::optional<std::string> RTTwitterQueryController::cachedTwitterOAuthDataForUsername(const std::string&)
{
    return platform::UserDefaults::standard().stringForKey(VKSettingsKeys::TAT);
}

// --- Signing in and out ---------------------------------------------------------------------------

std::shared_ptr<ZWTwitterPINViewController> RTTwitterQueryController::startLogin()
{
    // Signing out first clears any earlier token, the cookies and the video session, so the PIN
    // screen starts clean.
    logOut();
    if (!mTwitterEngine_)
        initTwitterEngineWithSavedCredentials(false);
    if (!TwitterServiceSettings::hasConsumerKeys()) {
        // The screen shows only the usual sign-in failure; the reason is for whoever runs it.
        platform::log("Twitter sign-in not tried: the application keys TwitterConsumerKey and TwitterConsumerSecret "
                      "of the credentials file are empty");
        return nullptr;
    }
    // The PIN screen is kept in a member as well as returned.
    twitterViewController_ = ZWTwitterPINViewController::create(mTwitterEngine_, weak_from_this());
    return twitterViewController_;
}

void RTTwitterQueryController::logOut()
{
    if (mTwitterEngine_)
        mTwitterEngine_->clearAccessToken();
    removeCachedTwitterOAuthData();
    // Every cookie in the shared storage is removed, not only Twitter's.
    platform::HTTPCookieStorage::shared().removeAllCookies();
    if (mTwitVidEngine_) {
        mTwitVidEngine_->logout();
        mTwitVidEngine_.reset();
    }
}

void RTTwitterQueryController::twitterSignOut()
{
    logOut();
    // Forgetting the identifier makes any late answer to the follow query be ignored.
    mRequestIdentifier_.reset();
}

void RTTwitterQueryController::twitterPINScreenDidAuthenticate()
{
    if (auto delegate = liveDelegate())
        delegate->authenticatedWithInfo(platform::Value());
}

void RTTwitterQueryController::twitterPINScreenDidFail(const std::optional<ZWTwitterError>& error)
{
    if (auto delegate = liveDelegate())
        delegate->authenticationFailed(error);
}

void RTTwitterQueryController::twitterPINScreenDidCancel()
{
    // A cancelled PIN screen signs out completely before the delegate is told.
    twitterSignOut();
    if (auto delegate = liveDelegate())
        delegate->authenticationCancelled();
}

// --- The follow query -----------------------------------------------------------------------------

void RTTwitterQueryController::sendQueryParameters(const std::string& query, const platform::Dictionary& parameters)
{
    std::lock_guard lock(queryLock_);
    // Only FollowUserQuery is handled. A new query replaces the one remembered before it.
    if (query != FollowUserQuery || !mTwitterEngine_)
        return;
    if (auto identifier = mTwitterEngine_->enableUpdatesFor(text(parameters, UserNameKey)))
        mRequestIdentifier_ = query + "+" + *identifier;
}

std::optional<std::string> RTTwitterQueryController::queryAnswered(const std::string& identifier) const
{
    if (!mRequestIdentifier_)
        return std::nullopt;
    // The stored string is split at its first '+'. For example, with "Q+17" stored, identifier
    // "17" gives "Q" and "18" gives nothing.
    const auto plus = mRequestIdentifier_->find('+');
    if (plus == std::string::npos || mRequestIdentifier_->substr(plus + 1) != identifier)
        return std::nullopt;
    return mRequestIdentifier_->substr(0, plus);
}

void RTTwitterQueryController::followUserInfoReceivedForRequest(
    const ZWTwitterRecords& records, const std::string& identifier)
{
    auto query = queryAnswered(identifier);
    auto delegate = query ? liveDelegate() : nullptr;
    if (delegate)
        delegate->queryExecutedInfo(*query, platform::Value(platform::Array(records.begin(), records.end())));
}

void RTTwitterQueryController::requestFailedWithError(const std::string& identifier, const ZWTwitterError& error)
{
    auto query = queryAnswered(identifier);
    auto delegate = query ? liveDelegate() : nullptr;
    if (delegate)
        delegate->queryExecutionFailedInfo(*query, error);
}

// --- Photo posts ----------------------------------------------------------------------------------

std::shared_ptr<NXPhotoUploadRequest> RTTwitterQueryController::getPhotoUploadRequestObject(
    std::weak_ptr<NXTwitterQueryDelegate> delegate)
{
    // With no cached token, the request gets an empty string.
    return NXPhotoUploadRequest::initWithAccessTokenDelegate(
        cachedTwitterOAuthDataForUsername("").value_or(""), std::move(delegate));
}

std::shared_ptr<NXPhotoUploadRequest> RTTwitterQueryController::uploadAndPostImageDataWithMessage(
    std::string data, std::optional<std::string> message)
{
    // The request is returned so that the caller can cancel it.
    auto request = getPhotoUploadRequestObject(mDelegate_);
    request->uploadAndPostImageDataWithMessage(std::move(data), std::move(message));
    return request;
}

std::shared_ptr<NXPhotoUploadRequest> RTTwitterQueryController::uploadAndPostImageAtPathWithMessage(
    const std::filesystem::path& path, std::optional<std::string> message)
{
    auto request = getPhotoUploadRequestObject(mDelegate_);
    request->uploadAndPostImageAtPathWithMessage(path, std::move(message));
    return request;
}

// --- Video posts ----------------------------------------------------------------------------------

void RTTwitterQueryController::uploadAndPostVideoAtPathWithMessageInfo(
    const std::filesystem::path& path, const std::string& message, const platform::Dictionary& info)
{
    // Counts attempts, starting at 1 for this first one.
    mTwitVidRetryCount_ = 1;
    // Without an authorized engine, the post fails at once and no request is made.
    if (!mTwitterEngine_ || !mTwitterEngine_->isAuthorized()) {
        if (auto delegate = liveDelegate())
            delegate->videoUploadFailedWithError({ NXTwitterErrors::NotAuthorizedDomain,
                NXTwitterErrors::NotAuthorizedCode, "Twitter is not signed in." });
        return;
    }
    platform::Dictionary post = info;
    post.set(NXTwitterMediaKeys::MediaPath, platform::Value(path.string()));
    post.set(NXTwitterMediaKeys::MediaMessage, platform::Value(message));
    // Kept so that a retry after a fail answer can send the same post again.
    videoPost_ = post;
    if (mTwitVidEngine_ && mTwitVidEngine_->hasValidToken()) {
        startUpload(post);
        return;
    }
    // The post waits here until the video service's sign-in answer arrives.
    mQueryInfo_ = post;
    handleTwitVidAuthenticationProcess();
}

void RTTwitterQueryController::handleTwitVidAuthenticationProcess()
{
    // Any earlier client is logged out and dropped before a new one is created.
    if (mTwitVidEngine_) {
        mTwitVidEngine_->logout();
        mTwitVidEngine_.reset();
    }
    authenticateTwitVid();
}

void RTTwitterQueryController::authenticateTwitVid()
{
    // Signs a GET to the verify_credentials address with the user's access token and passes both
    // the header and that address to the video service.
    OAuthSigner signer(TwitterServiceSettings::consumerKey(), TwitterServiceSettings::consumerSecret());
    signer.setToken(mTwitterEngine_ ? mTwitterEngine_->accessToken() : std::nullopt);
    signer.setAuthorized(true);
    const std::string provider = TwitterServiceSettings::apiURL() + "/account/verify_credentials.xml";
    const std::string header = signer.authorizationHeader("GET", provider);
    mTwitVidEngine_ = TwitVidClient::create(TwitterServiceSettings::twitVidURL(), weak_from_this());
    mVideoRequest_ = mTwitVidEngine_->authenticate(header, provider);
    if (!mVideoRequest_)
        failVideoPost({ "URLError", -1000, "The video service's address is not usable." });
}

void RTTwitterQueryController::startUpload(const platform::Dictionary& post)
{
    TwitVidClient::Fields fields;
    // Only the upload fields present in the post are sent, each under its service name.
    for (const auto& field : NXTwitterMediaKeys::uploadFields) {
        if (const auto* value = post.find(field.key))
            fields.emplace_back(std::string(field.serviceName), value->stringValue());
    }
    mVideoRequest_ = mTwitVidEngine_ ? mTwitVidEngine_->uploadAndPost(text(post, NXTwitterMediaKeys::MediaPath),
                         text(post, NXTwitterMediaKeys::MediaMessage), fields, false)
                                     : nullptr;
    if (!mVideoRequest_)
        failVideoPost(
            { NXTwitterErrors::FileMissingDomain, NXTwitterErrors::FileMissingCode, "The video cannot be read." });
}

void RTTwitterQueryController::endVideoPost()
{
    // Clearing all three makes any later answer from the old request be ignored.
    mQueryInfo_.reset();
    videoPost_.reset();
    mVideoRequest_.reset();
}

void RTTwitterQueryController::failVideoPost(const ZWTwitterError& error)
{
    // State is cleared before the delegate is told, so a new post started from that callback finds
    // nothing left over.
    endVideoPost();
    if (auto delegate = liveDelegate())
        delegate->videoUploadFailedWithError(error);
}

void RTTwitterQueryController::cancelVideoUpload()
{
    // The request is stopped and dropped without any report to the delegate.
    mQueryInfo_.reset();
    videoPost_.reset();
    if (mVideoRequest_)
        mVideoRequest_->stop();
    mVideoRequest_.reset();
}

void RTTwitterQueryController::twitVidRequestDidAnswer(TwitVidRequest& request, const platform::Dictionary& answer)
{
    // A cancelled post, or an answer to a request this post no longer waits for, changes nothing.
    if (!mVideoRequest_ || mVideoRequest_.get() != &request)
        return;
    const std::string status = text(answer, "status");
    const std::string sid = text(answer, "status_id");
    // A fail answer retries by signing in again until mTwitVidRetryCount_ reaches
    // maximumTwitVidAttempts, then reports the service's error code and text.
    if (equalsIgnoringCase(status, "fail")) {
        if (mTwitVidRetryCount_ >= maximumTwitVidAttempts) {
            failVideoPost({ "TwitVid", integerValue(text(answer, "error_code")), text(answer, "error") });
            return;
        }
        ++mTwitVidRetryCount_;
        // A renewed sign-in sends the upload again once it succeeds.
        mQueryInfo_ = videoPost_;
        handleTwitVidAuthenticationProcess();
        return;
    }
    const int code = integerValue(sid);
    if (code == twitVidSuccess) {
        // With a post still waiting, this success was the sign-in answer, so the upload starts
        // now; otherwise the upload itself succeeded.
        if (mQueryInfo_) {
            auto post = std::move(*mQueryInfo_);
            mQueryInfo_.reset();
            startUpload(post);
            return;
        }
        endVideoPost();
        if (auto delegate = liveDelegate())
            delegate->videoUploadSucceededWithInfo(platform::Value(answer));
        return;
    }
    // A non-empty status_id that is not a success becomes the error's domain, with its number as
    // the code.
    if (!sid.empty())
        failVideoPost({ sid, code, text(answer, "error") });
    else
        failVideoPost({ NXTwitterErrors::UnknownTwitVidErrorDomain, NXTwitterErrors::UnknownTwitVidErrorCode,
            text(answer, "error") });
}

void RTTwitterQueryController::twitVidRequestDidFail(TwitVidRequest& request, const TwitVidFailure& failure)
{
    if (!mVideoRequest_ || mVideoRequest_.get() != &request)
        return;
    // The transport failure is passed on with its own domain, code and description.
    failVideoPost({ failure.domain, failure.code, failure.description });
}

void RTTwitterQueryController::twitVidRequestDidSendBytes(
    TwitVidRequest& request, std::uint64_t sent, std::uint64_t total)
{
    // Progress is not reported while a post waits for sign-in, so the bar shows only the upload.
    if (mQueryInfo_ || !mVideoRequest_ || mVideoRequest_.get() != &request)
        return;
    if (auto delegate = liveDelegate())
        delegate->requestDidSendBytesTotalExpected(sent, total);
}

void RTTwitterQueryController::twitVidRequestDidReceiveBytes(
    TwitVidRequest& request, std::uint64_t received, std::uint64_t total)
{
    // Received bytes are passed on during sign-in as well as during the upload.
    if (!mVideoRequest_ || mVideoRequest_.get() != &request)
        return;
    if (auto delegate = liveDelegate())
        delegate->requestDidReceiveBytesTotalExpected(received, total);
}
