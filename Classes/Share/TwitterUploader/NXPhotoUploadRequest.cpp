/*
 * Uploads one picture to TwitPic as a multipart form and, when a message was given, posts that
 * message with the address parsed from TwitPic's XML reply as a status through the OAuth engine.
 * Both entry points lead to uploadImageWithMessage, whose form request reports to requestFinished
 * or requestFailed. requestFinished then ends the upload or hands it to postMessage, whose engine
 * reports to statusesReceivedForRequest or requestFailedWithError. Results pass through report,
 * which stays silent once cancelUpload has set the flag, and the shown outcome paths end in
 * requestCompleted, which drops the request, the engine and the identifier. mCancelLock_ guards
 * only the flag, and mCancelRequestLock_ guards the request and engine that cancelUpload reaches
 * from another thread.
 */
#include "Classes/Share/TwitterUploader/NXPhotoUploadRequest.h"

#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQFormDataRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/TwitterServiceSettings.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterOAuthEngine.h"
#include "Clients/OAuthSigner.h"
#include "Platform/Foundation/RunLoop.h"

namespace {

// Carries the HTTP layer's domain, code and description over unchanged into the Twitter error type
// the delegate receives.
ZWTwitterError errorOf(const KLQHTTPRequestError& error)
{
    return { error.domain, error.code, error.localizedDescription };
}

}

std::shared_ptr<NXPhotoUploadRequest> NXPhotoUploadRequest::initWithAccessTokenDelegate(
    std::string accessToken, std::weak_ptr<NXTwitterQueryDelegate> delegate)
{
    // Built with new because the constructor is private, so make_shared could not reach it. The
    // object must live in a shared_ptr before any upload, since weak_from_this and
    // shared_from_this hand it to the form request, the engine and posted tasks.
    return std::shared_ptr<NXPhotoUploadRequest>(new NXPhotoUploadRequest(std::move(accessToken), std::move(delegate)));
}

NXPhotoUploadRequest::NXPhotoUploadRequest(std::string accessToken, std::weak_ptr<NXTwitterQueryDelegate> delegate)
    : mDelegate_(std::move(delegate))
    , mAccessToken_(std::move(accessToken))
{
    requestStarted();
}

void NXPhotoUploadRequest::requestStarted()
{
    std::lock_guard lock(mCancelLock_);
    // Each construction starts uncancelled, with no message, request, engine or parsed value.
    mIsRequestCancelled_ = false;
    mUploadMessage_.reset();
    mPhotoRequest_.reset();
    mRequestIdentifier_.reset();
    mTwitterEngine_.reset();
    mCurrentValue_.reset();
}

bool NXPhotoUploadRequest::isPhotoUploadRequestCancelled() const
{
    std::lock_guard lock(mCancelLock_);
    return mIsRequestCancelled_;
}

void NXPhotoUploadRequest::report(const std::function<void(NXTwitterQueryDelegate&)>& call)
{
    // A cancelled upload reports nothing, and a delegate that is already destroyed is skipped
    // without error.
    if (isPhotoUploadRequestCancelled())
        return;
    if (auto delegate = mDelegate_.lock())
        call(*delegate);
}

void NXPhotoUploadRequest::uploadAndPostImageDataWithMessage(std::string data, std::optional<std::string> message)
{
    // Empty data fails at once with the file-missing error, before any network work, and still
    // runs requestCompleted.
    if (data.empty()) {
        report([](NXTwitterQueryDelegate& delegate) {
            delegate.photoUploadFailedWithError(
                { NXTwitterErrors::FileMissingDomain, NXTwitterErrors::FileMissingCode, "No image data." });
        });
        requestCompleted();
        return;
    }
    // Kept for requestFinished: whether a message is set decides if a status is posted after
    // TwitPic answers.
    mUploadMessage_ = std::move(message);
    uploadImageWithMessage({ std::move(data), {} });
}

void NXPhotoUploadRequest::uploadAndPostImageAtPathWithMessage(
    const std::filesystem::path& path, std::optional<std::string> message)
{
    mUploadMessage_ = std::move(message);
    uploadImageWithMessage({ {}, path });
}

void NXPhotoUploadRequest::uploadImageWithMessage(Picture picture)
{
    // The stored access text is parsed into a key and secret; if that fails there is no upload,
    // only an authentication-needed error.
    auto token = OAuthToken::fromHTTPResponseBody(mAccessToken_);
    if (!token) {
        // Without access data nothing could ever answer, so the job would wait for ever.
        report([](NXTwitterQueryDelegate& delegate) {
            delegate.photoUploadFailedWithError(errorOf(KLQHTTPRequestError::authenticationNeeded()));
        });
        requestCompleted();
        return;
    }
    // Remembers this thread's run loop so that cancelUpload, called from any thread, can close the
    // engine's connection here.
    jobLoop_ = platform::RunLoop::current().handle();
    // Held across the whole form setup so that cancelUpload cannot run between the cancelled check
    // and the assignment of mPhotoRequest_; a cancel that came first returns without any report.
    std::lock_guard lock(mCancelRequestLock_);
    if (isPhotoUploadRequestCancelled())
        return;
    mPhotoRequest_ = KLQFormDataRequest::requestWithURL(TwitterServiceSettings::twitPicURL() + "/1/upload.xml");
    mPhotoRequest_->setDelegate(weak_from_this());
    mPhotoRequest_->setPostFormat(KLQFormDataRequest::multipartFormDataPostFormat);
    mPhotoRequest_->setPostValueForKey(TwitterServiceSettings::twitPicKey(), "key");
    mPhotoRequest_->setPostValueForKey(TwitterServiceSettings::consumerKey(), "consumer_token");
    mPhotoRequest_->setPostValueForKey(TwitterServiceSettings::consumerSecret(), "consumer_secret");
    mPhotoRequest_->setPostValueForKey(token->key, "oauth_token");
    mPhotoRequest_->setPostValueForKey(token->secret, "oauth_secret");
    // An absent message is sent as an empty field.
    mPhotoRequest_->setPostValueForKey(mUploadMessage_.value_or(""), "message");
    // An empty path means the bytes are sent; otherwise the file at the path goes under the same
    // media field.
    if (picture.path.empty())
        mPhotoRequest_->setDataForKey(std::move(picture.data), "media");
    else
        mPhotoRequest_->setFileForKey(picture.path, "media");
    mPhotoRequest_->start();
}

void NXPhotoUploadRequest::requestFinished(const std::shared_ptr<KLQHTTPRequest>& request)
{
    if (isPhotoUploadRequestCancelled())
        return;
    const int status = request->responseStatusCode();
    // Any status outside 200 to 299, for example 401 or 500, fails with domain "HTTP" and that
    // status as the code.
    if (status < 200 || status > 299) {
        // A refusal is a failure, whatever body came with it.
        report([status](NXTwitterQueryDelegate& delegate) {
            delegate.photoUploadFailedWithError({ "HTTP", status, "TwitPic refused the picture." });
        });
        requestCompleted();
        return;
    }
    const std::string body = request->responseData();
    // Without a message the upload ends here and the delegate gets TwitPic's raw reply as a string
    // value.
    if (!mUploadMessage_) {
        report([&body](
                   NXTwitterQueryDelegate& delegate) { delegate.photoUploadSucceededWithInfo(platform::Value(body)); });
        requestCompleted();
        return;
    }
    if (auto address = parseData(body)) {
        // The status is the message, one blank, then the address. Completion waits for the
        // engine's callback, so requestCompleted is not called on this path.
        postMessage(*mUploadMessage_ + " " + *address);
        mUploadMessage_.reset();
        mCurrentValue_.reset();
        return;
    }
    // A successful reply without a non-empty url element fails with the internal parse error.
    report([](NXTwitterQueryDelegate& delegate) {
        delegate.photoUploadFailedWithError({ NXTwitterErrors::InternalParseErrorDomain,
            NXTwitterErrors::InternalParseErrorCode, "TwitPic's reply gave no address." });
    });
    requestCompleted();
}

void NXPhotoUploadRequest::requestFailed(const std::shared_ptr<KLQHTTPRequest>& request)
{
    if (isPhotoUploadRequestCancelled())
        return;
    // A failure that carries no error object is reported as a connection failure.
    auto error = request->error().value_or(
        KLQHTTPRequestError::make(KLQHTTPRequestError::ConnectionFailureErrorType, "The picture could not be sent."));
    // A cancellation is not reported, but the cleanup still runs.
    if (error.code != KLQHTTPRequestError::RequestCancelledErrorType)
        report([&error](NXTwitterQueryDelegate& delegate) { delegate.photoUploadFailedWithError(errorOf(error)); });
    requestCompleted();
}

std::optional<std::string> NXPhotoUploadRequest::parseData(const std::string& body)
{
    // Cleared before parsing so the result reflects only this body.
    mCurrentValue_.reset();
    insideURL_ = false;
    // A parse error leaves what the url element gave so far; text elsewhere never counts.
    (void)platform::XMLParser::parse(body, *this);
    if (!mCurrentValue_ || mCurrentValue_->empty())
        return std::nullopt;
    return mCurrentValue_;
}

void NXPhotoUploadRequest::parserDidStartElement(std::string_view name, const Attributes&)
{
    // Only the first url element is captured, because mCurrentValue_ is already set for any later
    // one; an empty element yields an empty string, which parseData treats as none.
    if (name == "url" && !mCurrentValue_) {
        insideURL_ = true;
        mCurrentValue_ = std::string();
    }
}

void NXPhotoUploadRequest::parserDidEndElement(std::string_view name)
{
    if (name == "url")
        insideURL_ = false;
}

void NXPhotoUploadRequest::parserFoundCharacters(std::string_view text)
{
    // Text may arrive in several pieces, which are joined in order.
    if (insideURL_)
        mCurrentValue_->append(text);
}

void NXPhotoUploadRequest::postMessage(const std::string& text)
{
    std::lock_guard lock(mCancelRequestLock_);
    if (isPhotoUploadRequestCancelled())
        return;
    // The engine gets the same access token and consumer key and secret as the TwitPic form, and
    // reports back here through the weak pointer.
    mTwitterEngine_ = ZWTwitterOAuthEngine::OAuthEngineWithAccessData(weak_from_this(), mAccessToken_);
    mTwitterEngine_->setConsumerKey(TwitterServiceSettings::consumerKey());
    mTwitterEngine_->setConsumerSecret(TwitterServiceSettings::consumerSecret());
    mRequestIdentifier_ = mTwitterEngine_->sendUpdate(text);
    // No identifier means the update never started. The failure is posted to the run loop instead
    // of being called directly: requestFailedWithError leads to requestCompleted, which takes
    // mCancelRequestLock_, still held here and not recursive.
    if (!mRequestIdentifier_) {
        mTwitterEngine_.reset();
        platform::RunLoop::current().post([self = shared_from_this()] {
            self->requestFailedWithError("", { "HTTP", 0, "The status update could not be started." });
        });
    }
}

void NXPhotoUploadRequest::statusesReceivedForRequest(const ZWTwitterRecords& statuses, const std::string&)
{
    // The posted status's records are copied into an array value for the delegate.
    platform::Array list(statuses.begin(), statuses.end());
    report([&list](NXTwitterQueryDelegate& delegate) { delegate.photoUploadSucceededWithInfo(platform::Value(list)); });
    requestCompleted();
}

void NXPhotoUploadRequest::requestFailedWithError(const std::string&, const ZWTwitterError& error)
{
    report([&error](NXTwitterQueryDelegate& delegate) { delegate.photoUploadFailedWithError(error); });
    requestCompleted();
}

void NXPhotoUploadRequest::requestCompleted()
{
    // The engine is moved out under the lock, so a concurrent cancelUpload finds none and does not
    // close it a second time.
    std::shared_ptr<ZWTwitterOAuthEngine> engine;
    {
        std::lock_guard lock(mCancelRequestLock_);
        mRequestIdentifier_.reset();
        engine = std::move(mTwitterEngine_);
        mPhotoRequest_.reset();
    }
    // Closed outside the lock, and later: this may be one of the engine's own callbacks.
    if (engine)
        platform::RunLoop::current().post([engine] { engine->closeAllConnections(); });
}

void NXPhotoUploadRequest::cancelUpload()
{
    {
        std::lock_guard lock(mCancelLock_);
        // Set first, under its own lock, so every report after this point stays silent even if a
        // callback is already running.
        mIsRequestCancelled_ = true;
    }
    std::lock_guard lock(mCancelRequestLock_);
    // During the status step the engine exists and its connection is closed on the job's loop;
    // during the TwitPic step only the form request exists, and it is cancelled directly.
    if (mTwitterEngine_) {
        // The engine lives on the job's thread; its connection is closed there.
        auto engine = std::move(mTwitterEngine_);
        // An empty identifier is passed when none was recorded.
        auto identifier = mRequestIdentifier_.value_or("");
        if (jobLoop_)
            jobLoop_->post([engine, identifier] { engine->closeConnection(identifier); });
    } else if (mPhotoRequest_) {
        mPhotoRequest_->cancel();
        mPhotoRequest_.reset();
    }
}
