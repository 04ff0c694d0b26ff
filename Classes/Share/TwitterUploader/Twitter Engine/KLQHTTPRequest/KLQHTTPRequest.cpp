/*
 * Runs one HTTP exchange per request object. It builds the message, finds a proxy, sends over a
 * pooled or fresh connection, reads the response, and reports the outcome to a queue and a
 * delegate. start hands the request to a detached thread, while startSynchronous runs it on the
 * caller's thread; both go through startAsynchronous, which brackets main with beginWork and
 * endWork. main repeats runOnce while it answers Next::Again, as performRedirect and a timeout
 * retry do. cancelledLock_ guards the cancel, error and completion state shared with other
 * threads. KLQRunningRequests tracks running requests so that the process exit can stop them.
 */
#include "KLQHTTPRequest.h"

#include "KLQBandwidthThrottle.h"
#include "KLQGzip.h"
#include "KLQHTTPRequestQueue.h"
#include "KLQHandOver.h"
#include "KLQInputStream.h"
#include "KLQProgressIndicator.h"
#include "KLQRunningRequests.h"
#include "KLQSessionCredentials.h"
#include "KLQTemporaryFile.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/HTTPAuthentication.h"
#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/HTTPClientConnection.h"
#include "Platform/Foundation/HTTPConnectionPool.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/HTTPErrorCategories.h"
#include "Platform/Foundation/HTTPProxyAutoConfiguration.h"
#include "Platform/Foundation/HTTPProxySettings.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPResponseParser.h"
#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/StringEncoding.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Services/Device.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>

using platform::httptext::equalsIgnoringCase;

namespace {

// The count is raised before it is checked, so five redirects are followed and the sixth fails
// with tooManyRedirects.
constexpr int maxRedirects = 5;
// A request without a time-out still gives up on a peer silent for a day.
constexpr double noTimeOut = 86400;
// A proxy script comes from the local network or not at all: it does not hold a request up long.
constexpr double pacFetchTimeOut = 30;

// The request whose body this thread is sending. Pooled connections outlive the request that
// opened them and keep its options, so their byte counter must not point at any one request.
thread_local KLQHTTPRequest* sendingRequest = nullptr;

// How long the process's exit waits for the threads of the requests it stops. They end within
// moments of the stop; the wait is the last stop for a thread held up elsewhere.
constexpr auto exitPatience = std::chrono::seconds(5);

// A function-local static, so it exists from its first use on any thread. It serialises the
// end-of-response progress and body work in handleStreamComplete across all requests.
std::recursive_mutex& progressLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The proxy scripts fetched so far, by address. Never destroyed: a request's thread may look one up
// while the process exits.
struct ProxyScripts {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const platform::HTTPProxyAutoConfiguration>> byAddress;
};

ProxyScripts& proxyScripts()
{
    static auto* scripts = new ProxyScripts;
    return *scripts;
}

void stopRequestsAtExit()
{
    // A thread still held elsewhere once the patience is over does not keep the process from ending.
    (void)KLQRunningRequests::shared().stopAll(exitPatience);
}

// Static objects made before the exit handler is registered are destroyed after it has run, that
// is after the requests' threads have let go of them.
void prepareForExit()
{
    // call_once makes the first start, from whichever thread, create every shared object below and
    // register the exit handler exactly once.
    static std::once_flag once;
    std::call_once(once, [] {
        platform::makeHTTPErrorCategories();
        (void)progressLock();
        (void)proxyScripts();
        (void)platform::Bundle::main();
        (void)platform::Device::current();
        (void)platform::HTTPConnectionPool::shared();
        (void)platform::HTTPCookieStorage::shared();
        (void)KLQBandwidthThrottle::shared();
        (void)KLQSessionCredentials::servers();
        (void)KLQSessionCredentials::proxies();
        (void)KLQHTTPRequest::sessionCookies();
        (void)KLQHTTPRequest::extraTrustedCertificateAuthorityFile();
        (void)KLQRunningRequests::shared();
        std::atexit(stopRequestsAtExit);
    });
}

// Header names compare case-insensitively and the first match wins. The answer is nullopt when no
// field has the name.
std::optional<std::string> headerIn(const KLQHTTPRequest::Headers& headers, std::string_view name)
{
    for (const auto& [field, value] : headers) {
        if (equalsIgnoringCase(field, name))
            return value;
    }
    return std::nullopt;
}

// Replaces the value of the first field that matches case-insensitively, keeping that field's
// spelling of the name. Otherwise a new field is appended, so this path never makes a second field
// of one name.
void setHeaderIn(KLQHTTPRequest::Headers& headers, const std::string& name, const std::string& value)
{
    for (auto& [field, existing] : headers) {
        if (equalsIgnoringCase(field, name)) {
            existing = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

// The number after `key` ("timeout=") in `text`, reading from `from`; npos-safe.
std::optional<int> integerAfter(std::string_view text, std::string_view key, std::size_t& from)
{
    // With text "timeout=15, max=100" and from at 0, this returns 15 and leaves from at 10, so a
    // following lookup of "max=" starts after it.
    auto at = text.find(key, from);
    if (at == std::string_view::npos)
        return std::nullopt;
    at += key.size();
    int value = 0;
    // from_chars accepts only an optional minus sign followed by digits, so "timeout= 15" with a
    // space fails the lookup.
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    from = static_cast<std::size_t>(end - text.data());
    return value;
}

// Picks the response text encoding from the charset parameter of Content-Type. For example,
// "text/html; charset=UTF-8" looks up the name "utf-8". A missing header, a missing parameter or
// an unknown name yields fallback.
std::uint32_t encodingForCharset(const std::optional<std::string>& contentType, std::uint32_t fallback)
{
    if (!contentType)
        return fallback;
    auto lower = platform::httptext::lowercased(*contentType);
    auto at = lower.find("charset=");
    if (at == std::string::npos)
        return fallback;
    // 8 is the length of "charset=". With no ';' after it, find gives npos and the count stays
    // huge, so substr takes the rest of the string.
    auto name = lower.substr(at + 8, lower.find(';', at) - (at + 8));
    return platform::StringEncoding::forIANAName(name).value_or(fallback);
}

// The transport's time-outs come in Asio's own system category, which does not map them to the
// portable condition.
bool isTimeOut(std::error_code cause)
{
    std::string_view category = cause.category().name();
    return cause == std::errc::timed_out
        || (cause.value() == ETIMEDOUT && (category == "asio.system" || category == "system"));
}

}

// The exchange of one message on one connection.
struct KLQHTTPRequest::Exchange {
    platform::HTTPResponseParser parser;
    // Null when opening, sending or reading failed, or when a proxy refused the tunnel; receive
    // branches on that first.
    std::unique_ptr<platform::HTTPClientConnection> connection;
    std::error_code error;
    // Cleared for a connection opened outside the pool or a Keep-Alive the request cannot honour,
    // so the connection goes back with no keep time.
    bool mayKeep = true;
    // The proxy's answer when it would not open a tunnel.
    int tunnelStatus = 0;
    platform::HTTPConnectionOptions::HeaderFields tunnelFields;
};

// ---- Creation and copying -------------------------------------------------------------------

std::shared_ptr<KLQHTTPRequest> KLQHTTPRequest::requestWithURL(const std::string& url)
{
    // Made as a shared_ptr because start, cancel and the callbacks call shared_from_this, which
    // needs an owning shared_ptr.
    return std::shared_ptr<KLQHTTPRequest>(new KLQHTTPRequest(url));
}

// Each request gets its own cancellation object. startRequest hands it to the connection options,
// and cancel and stopAtExit signal it.
KLQHTTPRequest::KLQHTTPRequest(std::string url)
    : url_(std::move(url))
    , cancellation_(std::make_shared<platform::HTTPCancellation>())
{
}

KLQHTTPRequest::~KLQHTTPRequest()
{
    // A request dropped before it ran still owns the body files it made.
    discardTemporaryFiles();
}

void KLQHTTPRequest::discardTemporaryFiles()
{
    // The request has ended, however it ended: its body files may hold secrets.
    if (!didCreateTemporaryPostDataFile_)
        return;
    std::error_code ignored; // the request's outcome is told already; a file already gone is fine
    for (auto* path : { &postBodyFilePath_, &compressedPostBodyFilePath_ }) {
        if (!path->empty())
            std::filesystem::remove(*path, ignored);
        path->clear();
    }
    // Cleared so that a later call, as from the destructor after endWork, removes nothing twice.
    didCreateTemporaryPostDataFile_ = false;
}

// The HEAD copy points back at this request through mainRequest_. Its errors, content length and
// callbacks are therefore reported against the main request, and it takes the main request's
// headers in buildRequestHeaders.
std::shared_ptr<KLQHTTPRequest> KLQHTTPRequest::HEADRequest()
{
    auto head = makeEmptyCopy();
    head->setRequestMethod("HEAD");
    head->mainRequest_ = shared_from_this();
    return head;
}

// Subclasses override this to make a request of their own type, and both copy and HEADRequest rely
// on it.
std::shared_ptr<KLQHTTPRequest> KLQHTTPRequest::makeEmptyCopy() const
{
    return requestWithURL(url_);
}

std::shared_ptr<KLQHTTPRequest> KLQHTTPRequest::copy() const
{
    auto other = makeEmptyCopy();
    copySettingsTo(*other);
    return other;
}

// Copies configuration and the built body under the lock. It does not copy the queue, the
// cancellation object, the main-request link or the temporary-file ownership flag. A copy
// therefore shares the body file path but never removes that file itself.
void KLQHTTPRequest::copySettingsTo(KLQHTTPRequest& other) const
{
    std::lock_guard lock(cancelledLock_);
    other.delegate_ = delegate_;
    other.requestMethod_ = requestMethod_;
    other.postBody_ = postBody_;
    other.shouldStreamPostDataFromDisk_ = shouldStreamPostDataFromDisk_;
    other.postBodyFilePath_ = postBodyFilePath_;
    other.requestHeaders_ = requestHeaders_;
    other.requestCookies_ = requestCookies_;
    other.useCookiePersistance_ = useCookiePersistance_;
    other.useKeychainPersistance_ = useKeychainPersistance_;
    other.useSessionPersistance_ = useSessionPersistance_;
    other.allowCompressedResponse_ = allowCompressedResponse_;
    other.downloadDestinationPath_ = downloadDestinationPath_;
    other.temporaryFileDownloadPath_ = temporaryFileDownloadPath_;
    other.username_ = username_;
    other.password_ = password_;
    other.domain_ = domain_;
    other.proxyUsername_ = proxyUsername_;
    other.proxyPassword_ = proxyPassword_;
    other.proxyDomain_ = proxyDomain_;
    other.proxyHost_ = proxyHost_;
    other.proxyPort_ = proxyPort_;
    other.uploadProgressDelegate_ = uploadProgressDelegate_;
    other.downloadProgressDelegate_ = downloadProgressDelegate_;
    other.shouldPresentAuthenticationDialog_ = shouldPresentAuthenticationDialog_;
    other.shouldPresentProxyAuthenticationDialog_ = shouldPresentProxyAuthenticationDialog_;
    other.postLength_ = postLength_;
    other.haveBuiltPostBody_ = haveBuiltPostBody_;
    other.didStartSelector_ = didStartSelector_;
    other.didFinishSelector_ = didFinishSelector_;
    other.didFailSelector_ = didFailSelector_;
    other.timeOutSeconds_ = timeOutSeconds_;
    other.shouldResetProgressIndicators_ = shouldResetProgressIndicators_;
    other.showAccurateProgress_ = showAccurateProgress_;
    other.defaultResponseEncoding_ = defaultResponseEncoding_;
    other.allowResumeForFileDownloads_ = allowResumeForFileDownloads_;
    other.userInfo_ = userInfo_;
    other.useHTTPVersionOne_ = useHTTPVersionOne_;
    other.shouldRedirect_ = shouldRedirect_;
    other.validatesSecureCertificate_ = validatesSecureCertificate_;
    other.PACurl_ = PACurl_;
    other.shouldPresentCredentialsBeforeChallenge_ = shouldPresentCredentialsBeforeChallenge_;
    other.numberOfTimesToRetryOnTimeout_ = numberOfTimesToRetryOnTimeout_;
}

// ---- Configuration --------------------------------------------------------------------------

void KLQHTTPRequest::addRequestHeaderValue(const std::string& header, const std::string& value)
{
    // Replaces any earlier value for the same header name, compared case-insensitively.
    setHeaderIn(requestHeaders_, header, value);
}

std::optional<std::string> KLQHTTPRequest::requestHeader(const std::string& name) const
{
    return headerIn(requestHeaders_, name);
}

std::optional<std::string> KLQHTTPRequest::responseHeader(const std::string& name) const
{
    return headerIn(responseHeaders_, name);
}

void KLQHTTPRequest::setDelegate(std::weak_ptr<KLQHTTPRequestDelegate> delegate)
{
    // Set under cancelledLock_, the same lock copySettingsTo holds while reading these fields.
    std::lock_guard lock(cancelledLock_);
    delegate_ = std::move(delegate);
}

void KLQHTTPRequest::setQueue(std::weak_ptr<KLQHTTPRequestQueue> queue)
{
    std::lock_guard lock(cancelledLock_);
    queue_ = std::move(queue);
}

void KLQHTTPRequest::setUploadProgressDelegate(std::weak_ptr<KLQProgressIndicator> indicator)
{
    std::lock_guard lock(cancelledLock_);
    uploadProgressDelegate_ = std::move(indicator);
}

void KLQHTTPRequest::setDownloadProgressDelegate(std::weak_ptr<KLQProgressIndicator> indicator)
{
    std::lock_guard lock(cancelledLock_);
    downloadProgressDelegate_ = std::move(indicator);
}

void KLQHTTPRequest::setRequestThread(std::weak_ptr<platform::RunLoop> thread)
{
    // The run loop that deliver hands delegate calls to; start sets it to the caller's loop.
    mThreadRequested_ = std::move(thread);
}

std::optional<KLQHTTPRequestError> KLQHTTPRequest::error() const
{
    std::lock_guard lock(cancelledLock_);
    return error_;
}

// ---- Running --------------------------------------------------------------------------------

void KLQHTTPRequest::start()
{
    // Makes sure the shared objects and the exit handler exist before any request thread can use
    // them.
    prepareForExit();
    auto& caller = platform::RunLoop::current();
    setRequestThread(caller.handle());
    auto& running = KLQRunningRequests::shared();
    // Registered before the thread starts, so the exit handler can stop this request even if the
    // thread has not begun. The token removes the entry later.
    auto token = running.add(weak_from_this());
    // The lambda holds a strong reference, which keeps the request alive for the whole run even
    // after the caller lets go.
    bool started = platform::Thread::detach([self = shared_from_this(), token]() mutable {
        platform::Thread::setName("KLQHTTPRequest");
        self->startAsynchronous();
        // The exit waits for this thread's last use of the request, letting go of it included.
        self.reset();
        KLQRunningRequests::shared().remove(token);
    });
    if (started)
        return;
    // The thread never ran, so its own removal never happens and is done here instead.
    running.remove(token);
    // Told on the caller's next turn, as any other failure is: the caller may still hold the locks
    // it started the request under.
    caller.post([self = shared_from_this()] {
        self->failWithError(KLQHTTPRequestError::make(
            KLQHTTPRequestError::InternalErrorWhileBuildingRequestType, "Unable to start HTTP connection"));
        self->endWork();
    });
}

void KLQHTTPRequest::startAsynchronous()
{
    // beginWork refuses a request that is already cancelled, failed or complete. Such a request
    // only has inProgress_ cleared again.
    inProgress_ = true;
    if (!beginWork()) {
        markAsFinished();
        return;
    }
    try {
        main();
    } catch (const std::exception& exception) {
        auto failure = KLQHTTPRequestError::make(KLQHTTPRequestError::UnhandledExceptionError, exception.what());
        failure.underlyingError = std::make_shared<KLQHTTPRequestError>(failure);
        failWithError(failure);
    }
    // Runs after an exception too. It applies a cancel that arrived while the thread worked and
    // removes the body files.
    endWork();
    markAsFinished();
}

void KLQHTTPRequest::startSynchronous()
{
    prepareForExit();
    auto& running = KLQRunningRequests::shared();
    auto token = running.add(weak_from_this());
    // Marks the run synchronous, so deliver calls the delegate directly on this thread instead of
    // using a run loop.
    isSynchronous_ = true;
    startAsynchronous();
    running.remove(token);
}

// Sets threadAtWork_ under the same lock cancel checks. A cancel then either sees the thread at
// work and leaves cleanup to endWork, or stops the request before it begins.
bool KLQHTTPRequest::beginWork()
{
    std::lock_guard lock(cancelledLock_);
    if (cancelled_ || error_ || complete())
        return false;
    threadAtWork_ = true;
    return true;
}

void KLQHTTPRequest::endWork()
{
    std::lock_guard lock(cancelledLock_);
    // A cancel during the run left its cleanup to this thread, which does it now that it no longer
    // touches the body files.
    if (cancelled_) {
        // Nothing goes again after a cancel, whatever a challenge asked for.
        authenticationNeeded_ = 0;
        cancelLoad();
    }
    discardTemporaryFiles();
    threadAtWork_ = false;
}

void KLQHTTPRequest::main()
{
    // Each pass sends the request once, and the loop ends at the first Finished. For example, a
    // chain of redirects gives Again five times at most.
    while (runOnce() == Next::Again) { }
}

// Only the first cancel of an unfinished request acts. It records the cancelled error on this
// request and on its main request, then signals the cancellation. Finally it tells the queue and
// hands the delegate its failure call without waiting for it.
void KLQHTTPRequest::cancel()
{
    {
        std::lock_guard lock(cancelledLock_);
        if (cancelled_ || complete())
            return;
        error_ = KLQHTTPRequestError::cancelled();
        if (mainRequest_)
            mainRequest_->error_ = error_;
        cancelled_ = true;
        complete_ = true;
        // A thread at work on the request may be writing its body this moment: it cleans up as it
        // ends. Without one, nothing else touches the files.
        if (!threadAtWork_)
            cancelLoad();
    }
    // Signalled after the lock is released. This is the cancellation object the connection options
    // were given in startRequest.
    cancellation_->cancel();
    platform::Operation::cancel();
    if (auto queue = queue_.lock()) {
        // Waits only when called on the main thread. From any other thread the queue call is
        // posted and cancel goes on.
        platform::performOnMainThread([queue, self = shared_from_this()] { queue->requestDidFail(self); },
            platform::Thread::isMainThread() ? platform::WaitUntilDone::Yes : platform::WaitUntilDone::No);
    }
    deliver(didFailSelector_, Wait::No);
    markAsFinished();
}

// Used at process exit. It marks the request cancelled without telling the queue or the delegate
// and keeps any earlier error. It then signals the cancellation so that the request's thread can
// end.
void KLQHTTPRequest::stopAtExit()
{
    {
        std::lock_guard lock(cancelledLock_);
        if (!error_)
            error_ = KLQHTTPRequestError::cancelled();
        cancelled_ = true;
        complete_ = true;
    }
    cancellation_->cancel();
}

KLQHTTPRequest::Next KLQHTTPRequest::runOnce()
{
    // Each pass starts not complete. An error already recorded, as by a cancel, ends the run
    // through failWithError(nullopt), which reports nothing new.
    complete_ = false;
    if (error()) {
        failWithError(std::nullopt);
        return Next::Finished;
    }
    auto target = platform::URL::parse(url_);
    if (!target) {
        failWithError(KLQHTTPRequestError::unableToCreateRequest());
        return Next::Finished;
    }
    // Set only on the first pass, so it stays the origin of the URL before any redirect.
    if (!originalOrigin_)
        originalOrigin_ = target->origin();
    // A HEAD companion sends no body and skips building one. A build that answers false ends the
    // run.
    if (!isHEADOfMainRequest() && !buildPostBody())
        return Next::Finished;
    platform::HTTPRequestMessage message(requestMethod_, target->requestTarget());
    if (useHTTPVersionOne_)
        message.setVersion("HTTP/1.0");
    // Built once per request object. A redirect clears haveBuiltRequestHeaders_, so the new URL
    // gets fresh cookies and headers.
    buildRequestHeaders();
    applyAuthorizationHeader(*target);
    message.setHeaderField("Host", target->hostField());
    for (const auto& [name, value] : requestHeaders_)
        message.setHeaderField(name, value);
    if (!applyChallengeCredentials(message))
        return Next::Finished;
    // A value with a line break would let it write more of the head than its own field.
    if (!message.serializedHead()) {
        failWithError(KLQHTTPRequestError::unableToCreateRequest());
        return Next::Finished;
    }
    return startRequest(message, *target);
}

void KLQHTTPRequest::buildRequestHeaders()
{
    if (haveBuiltRequestHeaders_)
        return;
    haveBuiltRequestHeaders_ = true;
    // A HEAD companion builds the main request's headers first and copies them, so both carry the
    // same cookies, agent and Range.
    if (isHEADOfMainRequest()) {
        mainRequest_->buildRequestHeaders();
        for (const auto& [name, value] : mainRequest_->requestHeaders_)
            setHeaderIn(requestHeaders_, name, value);
        return;
    }
    // Stored cookies are appended to those set by the caller. All are joined as "a=1; b=2" into
    // one Cookie header.
    if (useCookiePersistance_) {
        if (auto target = platform::URL::parse(url_)) {
            auto stored = platform::HTTPCookieStorage::shared().cookiesForURL(*target);
            requestCookies_.insert(requestCookies_.end(), stored.begin(), stored.end());
        }
    }
    if (!requestCookies_.empty()) {
        std::string cookies;
        for (const auto& cookie : requestCookies_)
            cookies += (cookies.empty() ? "" : "; ") + cookie.name + "=" + cookie.value;
        setHeaderIn(requestHeaders_, "Cookie", cookies);
    }
    // A User-Agent set by the caller is kept.
    if (!requestHeader("User-Agent")) {
        if (auto agent = defaultUserAgentString())
            setHeaderIn(requestHeaders_, "User-Agent", *agent);
    }
    if (allowCompressedResponse_)
        setHeaderIn(requestHeaders_, "Accept-Encoding", "gzip");
    if (shouldCompressRequestBody_)
        setHeaderIn(requestHeaders_, "Content-Encoding", "gzip");
    // Resumes only when the temporary file from an earlier attempt still exists. For example, a
    // 4096-byte partial file asks for "bytes=4096-" and records 4096 as the partial size.
    if (allowResumeForFileDownloads_ && !downloadDestinationPath_.empty() && !temporaryFileDownloadPath_.empty()
        && std::filesystem::exists(temporaryFileDownloadPath_)) {
        std::error_code sizeError;
        auto size = std::filesystem::file_size(temporaryFileDownloadPath_, sizeError);
        if (sizeError) {
            failWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError,
                "Failed to get attributes for file at path '" + temporaryFileDownloadPath_.string() + "'")
                              .withUnderlying(sizeError));
            // The failure is recorded and header building stops. startRequest then sees the error
            // and ends the pass before sending.
            return;
        }
        partialDownloadSize_ = size;
        setHeaderIn(requestHeaders_, "Range", "bytes=" + std::to_string(size) + "-");
    }
}

// Chooses the body source in this order: when streaming from disk, the compressed body file if it
// exists, else the plain one. Otherwise the compressed in-memory body when compression is on, else
// the plain body, else an empty stream.
std::shared_ptr<KLQInputStream> KLQHTTPRequest::makeBodyStream()
{
    if (shouldStreamPostDataFromDisk_ && !postBodyFilePath_.empty() && std::filesystem::exists(postBodyFilePath_)) {
        const auto& path = !compressedPostBodyFilePath_.empty() && std::filesystem::exists(compressedPostBodyFilePath_)
            ? compressedPostBodyFilePath_
            : postBodyFilePath_;
        return KLQInputStream::inputStreamWithFileAtPath(path);
    }
    if (!postBody_.empty()) {
        if (shouldCompressRequestBody_ && compressedPostBody_)
            return KLQInputStream::inputStreamWithData(*compressedPostBody_);
        return KLQInputStream::inputStreamWithData(postBody_);
    }
    return KLQInputStream::inputStreamWithData({});
}

bool KLQHTTPRequest::findProxy(const platform::URL& target)
{
    // Runs only when no proxy was set explicitly. A proxy script is tried first, then the
    // environment's proxy settings. The choice is stored on the request, so later passes reuse it.
    if (proxyHost_.empty() && proxyPort_ == 0) {
        if (!PACurl_.empty()) {
            auto proxies = proxiesForURLFromPAC(target.string(), PACurl_);
            if (!proxies) {
                failWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::InternalErrorWhileBuildingRequestType,
                    "Unable to obtain information on proxy servers needed for request"));
                return false;
            }
            // An empty first choice leaves the request without a proxy.
            if (const auto& first = proxies->front()) {
                proxyHost_ = first->host;
                proxyPort_ = first->port;
            }
            return true;
        }
        if (auto proxy = platform::HTTPProxySettings::fromEnvironment().proxyFor(target.origin())) {
            proxyHost_ = proxy->host;
            proxyPort_ = proxy->port;
        }
    }
    return true;
}

// Looks the script up by its URL in the process-wide cache. Failing that, it fetches it
// synchronously on this thread with no cookies, no session credentials and the short time-out. Any
// error, a status other than 200 or an oversized script gives nullopt, and nothing is cached.
std::optional<std::vector<std::optional<platform::HTTPOrigin>>> KLQHTTPRequest::proxiesForURLFromPAC(
    const std::string& url, const std::string& PACurl)
{
    auto& known = proxyScripts();
    std::shared_ptr<const platform::HTTPProxyAutoConfiguration> script;
    {
        std::lock_guard guard(known.lock);
        if (auto found = known.byAddress.find(PACurl); found != known.byAddress.end())
            script = found->second;
    }
    if (!script) {
        auto fetch = requestWithURL(PACurl);
        fetch->setUseCookiePersistance(false);
        fetch->setUseSessionPersistance(false);
        fetch->setShouldPresentProxyAuthenticationDialog(false);
        fetch->setTimeOutSeconds(pacFetchTimeOut);
        fetch->startSynchronous();
        auto body = fetch->responseData();
        if (fetch->error() || fetch->responseStatusCode() != 200
            || body.size() > platform::HTTPProxyAutoConfiguration::maxScriptLength)
            return std::nullopt;
        script = std::make_shared<const platform::HTTPProxyAutoConfiguration>(std::move(body));
        // Two threads may fetch the same script at once. emplace keeps whichever was stored first,
        // and this thread goes on with its own copy.
        std::lock_guard guard(known.lock);
        known.byAddress.emplace(PACurl, script);
    }
    auto target = platform::URL::parse(url);
    return script->choicesForURL(url, target ? target->host() : std::string());
}

KLQHTTPRequest::Next KLQHTTPRequest::startRequest(platform::HTTPRequestMessage& message, const platform::URL& target)
{
    // A cancel, or a failure from header building, ends the pass before anything is sent.
    if (isCancelledOrFailed())
        return Next::Finished;
    requestStarted();
    totalBytesRead_ = 0;
    lastBytesRead_ = 0;
    // Takes back from the queue the upload bytes counted in an earlier pass, so a body sent again
    // is not counted twice.
    if (lastBytesSent_ > 0) {
        if (auto queue = queue_.lock())
            queue->decrementUploadProgressBy(static_cast<std::int64_t>(lastBytesSent_));
        lastBytesSent_ = 0;
    }
    totalBytesSent_ = 0;
    if (shouldResetProgressIndicators_) {
        contentLength_ = 0;
        setProgressForIndicator(0, downloadProgressDelegate_);
        setProgressForIndicator(0, uploadProgressDelegate_);
    }
    responseHeaders_.clear();
    responseStatusCode_ = 0;
    responseStatusMessage_.clear();
    inflatedResponseData_.reset();
    resumesDownload_ = false;
    unfollowableRedirect_.reset();
    // With a download destination, pieces go to a file and the memory buffer is left as it is.
    if (downloadDestinationPath_.empty())
        rawResponseData_.clear();

    auto body = makeBodyStream();
    if (!body) {
        failWithError(KLQHTTPRequestError::make(
            KLQHTTPRequestError::InternalErrorWhileBuildingRequestType, "Unable to create read stream"));
        return Next::Finished;
    }
    // The body stream is attached only when there is a length to send.
    if (postLength_ > 0)
        message.setBodySource(body);
    if (!findProxy(target))
        return Next::Finished;

    platform::HTTPConnectionOptions options;
    // A time-out of zero or less means the day-long ceiling. The same value bounds both connecting
    // and each read or write.
    options.connectTimeout = timeOutSeconds_ > 0 ? timeOutSeconds_ : noTimeOut;
    options.ioTimeout = options.connectTimeout;
    options.extraTrustedCAFile = extraTrustedCertificateAuthorityFile().string();
    if (!proxyHost_.empty() && proxyPort_ > 0)
        options.proxy = platform::HTTPOrigin { "http", proxyHost_, static_cast<std::uint16_t>(proxyPort_) };
    options.cancellation = cancellation_;
    // The callback holds no request pointer, because pooled connections outlive the request. It
    // reports through the thread-local, which is set only around the send below.
    options.bodyBytesWritten = [](std::uint64_t sent) {
        if (sendingRequest)
            sendingRequest->updateUploadProgress(sent);
    };
    Exchange exchange;
    // https through a proxy uses a CONNECT tunnel, and setting it up moves the proxy credentials
    // off the message.
    if (options.proxy && target.scheme() == "https" && !prepareTunnel(message, target, options, exchange))
        return Next::Finished;

    if (isCancelledOrFailed())
        return Next::Finished;
    sendingRequest = this;
    // The pool path sends and reads the first part of the response in one call. The fresh path
    // opens, sends, sets the parser up for HEAD or ordinary, and reads. On any error the fresh
    // path drops the connection, so receive sees the failure.
    if (shouldAttemptPersistentConnection_) {
        exchange.connection = platform::HTTPConnectionPool::shared().sendRequest(
            target.origin(), options, message, exchange.parser, exchange.error);
    } else {
        // A connection opened outside the pool is never kept for reuse.
        exchange.mayKeep = false;
        exchange.connection = platform::HTTPClientConnection::open(target.origin(), options, exchange.error);
        if (exchange.connection)
            exchange.error = exchange.connection->sendRequest(message);
        if (exchange.connection && !exchange.error) {
            exchange.parser = platform::HTTPResponseParser(requestMethod_ == "HEAD"
                    ? platform::HTTPResponseParser::RequestKind::Head
                    : platform::HTTPResponseParser::RequestKind::Ordinary);
            exchange.connection->readResponse(exchange.parser, exchange.error);
        }
        if (exchange.error)
            exchange.connection.reset();
    }
    sendingRequest = nullptr;
    auto next = receive(exchange, target);
    // A cancel that arrived during the exchange wins over any Again.
    return isCancelledOrFailed() ? Next::Finished : next;
}

KLQHTTPRequest::Next KLQHTTPRequest::receive(Exchange& exchange, const platform::URL& target)
{
    // A proxy that refused the tunnel with 407 gets its challenge answered instead of a connection
    // error.
    if (!exchange.connection && exchange.tunnelStatus == 407)
        return answerRefusedTunnel(exchange, target);
    if (!exchange.connection)
        return handleStreamError(exchange.error);
    readResponseHeaders(exchange.parser, target);
    readKeepAlive(exchange.parser);
    // A Keep-Alive that readKeepAlive did not accept marks the connection as not to be kept.
    if (responseHeader("Keep-Alive") && !canUsePersistentConnection_)
        exchange.mayKeep = false;
    for (;;) {
        if (isCancelledOrFailed())
            return Next::Finished;
        std::error_code error;
        // Each read yields one body piece or the end. Anything else, or an error, ends the
        // exchange through handleStreamError, using bad_message when no error code came back.
        auto result = exchange.connection->readResponse(exchange.parser, error);
        if (result == platform::HTTPResponseParser::Result::Complete)
            break;
        if (result != platform::HTTPResponseParser::Result::BodyPiece || error)
            return handleStreamError(error ? error : std::make_error_code(std::errc::bad_message));
        if (!handleBytesAvailable(exchange.parser.bodyPiece()))
            return Next::Finished;
    }
    totalBytesSent_ = exchange.connection->bodyBytesWritten();
    // Only a completed response returns its connection to the pool. The keep time is
    // closeStreamTime_ from Keep-Alive, or zero when the connection may not be kept.
    platform::HTTPConnectionPool::shared().giveBack(
        std::move(exchange.connection), exchange.mayKeep ? closeStreamTime_ : 0);
    return handleStreamComplete(target);
}

bool KLQHTTPRequest::prepareTunnel(platform::HTTPRequestMessage& message, const platform::URL& target,
    platform::HTTPConnectionOptions& options, Exchange& exchange)
{
    // Everything after the CONNECT goes through the tunnel to the server, which must not see the
    // proxy's credentials.
    auto origin = target.origin();
    // The CONNECT target is the server's host and port, as in "host:443".
    platform::HTTPRequestMessage connect("CONNECT", origin.host + ":" + std::to_string(origin.port));
    if (auto early = message.headerField("Proxy-Authorization"))
        connect.setHeaderField("Proxy-Authorization", *early);
    message.removeHeaderField("Proxy-Authorization");
    if (proxyAuthentication_ && proxyCredentials_
        && !proxyAuthentication_->applyCredentials(*proxyCredentials_, connect)) {
        KLQSessionCredentials::proxies().remove(*proxyCredentials_);
        endWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::InternalErrorWhileApplyingCredentialsType,
            "Failed to apply proxy credentials to request"));
        return false;
    }
    // The tunnel's proxy authorization travels in the options and is empty when none applies.
    options.proxyAuthorization = connect.headerField("Proxy-Authorization").value_or("");
    // NTLM's challenge and answer belong to the connection that carried its first message.
    if (proxyAuthentication_ && proxyCredentials_ && proxyAuthentication_->method() == "NTLM") {
        // For NTLM, the connection calls back on a 407 while opening the tunnel. The proxy's reply
        // is fed to the authentication, and the next header value is returned, or an empty string
        // when it cannot be built.
        options.tunnelChallenged = [this, connect](
                                       const platform::HTTPConnectionOptions::HeaderFields& fields) mutable {
            proxyAuthentication_->takeResponse(407, fields);
            if (!proxyAuthentication_->isValid()
                || !proxyAuthentication_->applyCredentials(*proxyCredentials_, connect))
                return std::string();
            ++proxyAuthenticationRetryCount_;
            return connect.headerField("Proxy-Authorization").value_or("");
        };
    }
    // Captures the exchange by reference. The exchange lives in startRequest for the whole send,
    // so receive sees the refusal.
    options.tunnelRefused = [&exchange](int status, const platform::HTTPConnectionOptions::HeaderFields& fields) {
        exchange.tunnelStatus = status;
        exchange.tunnelFields = fields;
    };
    return true;
}

KLQHTTPRequest::Next KLQHTTPRequest::answerRefusedTunnel(const Exchange& exchange, const platform::URL& target)
{
    responseStatusCode_ = exchange.tunnelStatus;
    responseHeaders_ = exchange.tunnelFields;
    // 2 marks a proxy challenge, the same value readResponseHeaders gives an http proxy's 407.
    authenticationNeeded_ = 2;
    return answerChallenge(true, target);
}

void KLQHTTPRequest::readResponseHeaders(const platform::HTTPResponseParser& parser, const platform::URL& target)
{
    // Reset for each response. A 401 asks for server credentials (1) and a 407 from an http proxy
    // asks for proxy credentials (2). A challenged response stops here without touching
    // credentials, cookies, length or redirects.
    authenticationNeeded_ = 0;
    responseHeaders_ = parser.headerFields();
    responseStatusCode_ = parser.statusCode();
    responseStatusMessage_ = parser.statusLine();
    if (responseStatusCode_ == 401)
        authenticationNeeded_ = 1;
    else if (responseStatusCode_ == 407 && isForwardedByProxy(target))
        authenticationNeeded_ = 2;
    if (authenticationNeeded_ != 0)
        return;
    storeAcceptedCredentials(target);
    // A 206 counts as a resumed download only when a partial file was offered through Range.
    resumesDownload_ = responseStatusCode_ == 206 && partialDownloadSize_ > 0;
    if (auto length = parser.contentLength()) {
        contentLength_ = *length;
        if (mainRequest_)
            mainRequest_->contentLength_ = *length;
    } else if (showAccurateProgress_ && shouldResetProgressIndicators_) {
        (mainRequest_ ? mainRequest_.get() : this)->showAccurateProgress_ = false;
    }
    responseEncoding_ = encodingForCharset(responseHeader("Content-Type"), defaultResponseEncoding_);
    responseCookies_.clear();
    auto now = std::chrono::system_clock::now();
    for (const auto& [name, value] : responseHeaders_) {
        if (!equalsIgnoringCase(name, "Set-Cookie"))
            continue;
        auto cookie = platform::HTTPCookie::parse(value, target, now);
        if (!cookie)
            continue;
        responseCookies_.push_back(*cookie);
        // Persisted cookies go both to the shared storage and to the session list.
        if (useCookiePersistance_) {
            platform::HTTPCookieStorage::shared().setCookie(*cookie);
            addSessionCookie(*cookie);
        }
    }
    auto location = responseHeader("Location");
    // Only 301, 302 and 303 are followed, and each turns the request into a bodiless GET.
    bool redirectStatus = responseStatusCode_ == 301 || responseStatusCode_ == 302 || responseStatusCode_ == 303;
    if (!shouldRedirect_ || !location || !redirectStatus)
        return;
    auto next = target.resolve(*location);
    // A Location that does not resolve, or that names a scheme other than http or https, is kept
    // and reported as an error in handleStreamComplete.
    if (!next || (next->scheme() != "http" && next->scheme() != "https")) {
        unfollowableRedirect_ = *location;
        return;
    }
    requestMethod_ = "GET";
    postBody_.clear();
    compressedPostBody_.reset();
    shouldStreamPostDataFromDisk_ = false;
    postLength_ = 0;
    // All headers are dropped, including those the caller set, and are rebuilt for the new URL on
    // the next pass.
    requestHeaders_.clear();
    haveBuiltRequestHeaders_ = false;
    url_ = next->string();
    forgetChallenges();
    needsRedirect_ = true;
    requestCookies_.clear();
}

void KLQHTTPRequest::readKeepAlive(const platform::HTTPResponseParser& parser)
{
    canUsePersistentConnection_ = false;
    auto connection = parser.headerField("Connection");
    auto keepAlive = parser.headerField("Keep-Alive");
    // The Connection value must be exactly "Keep-Alive".
    if (!shouldAttemptPersistentConnection_ || connection != "Keep-Alive" || !keepAlive)
        return;
    std::size_t from = 0;
    // max is searched after timeout, so both must appear in that order. For example, "timeout=15,
    // max=100" keeps the connection for 15, while a max of 5 or less keeps nothing.
    auto timeout = integerAfter(*keepAlive, "timeout=", from);
    auto max = integerAfter(*keepAlive, "max=", from);
    if (timeout && max && *max > 5) {
        canUsePersistentConnection_ = true;
        closeStreamTime_ = *timeout;
    }
}

bool KLQHTTPRequest::isForwardedByProxy(const platform::URL& target) const
{
    // An https request's proxy speaks only to the CONNECT; what comes through the tunnel is the
    // server's, and a server's 407 names no proxy of ours.
    return !proxyHost_.empty() && proxyPort_ > 0 && target.scheme() == "http";
}

bool KLQHTTPRequest::answerIsTheDownload() const
{
    // A download that starts afresh takes whatever the server answers, as it always has; one that
    // goes on from a partial file takes only the rest of it (206) or the whole file again (200).
    return partialDownloadSize_ == 0 || responseStatusCode_ == 200 || responseStatusCode_ == 206;
}

bool KLQHTTPRequest::resumesAtPartialSize() const
{
    // Anything but the very range asked for would splice unrelated bytes onto the partial file.
    auto range = responseHeader("Content-Range");
    // For example, a partial size of 4096 requires Content-Range to begin with "bytes 4096-".
    auto expected = "bytes " + std::to_string(partialDownloadSize_) + "-";
    return range && range->starts_with(expected);
}

// Called at the first body piece and by finishDownload. It appends to the temporary file when the
// server resumed, otherwise it truncates the file.
bool KLQHTTPRequest::openDownloadFile()
{
    if (temporaryFileDownloadPath_.empty()) {
        // When no temporary file can be made, the path stays empty and no stream opens, so the
        // write in handleBytesAvailable fails.
        if (auto path = KLQTemporaryFile::create())
            temporaryFileDownloadPath_ = *path;
    }
    if (resumesDownload_ && !resumesAtPartialSize()) {
        cancelLoad();
        failWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::ConnectionFailureErrorType,
            "The server resumed the download at another place than asked"));
        return false;
    }
    // A server that ignored the Range sends the whole body again: it replaces the partial file.
    if (!resumesDownload_)
        partialDownloadSize_ = 0;
    if (!temporaryFileDownloadPath_.empty())
        fileDownloadOutputStream_.reset(std::fopen(temporaryFileDownloadPath_.c_str(), resumesDownload_ ? "ab" : "wb"));
    // Pieces arrive in large reads: each goes to the file in one write, not split by a buffer.
    if (fileDownloadOutputStream_)
        std::setvbuf(fileDownloadOutputStream_.get(), nullptr, _IONBF, 0);
    return true;
}

bool KLQHTTPRequest::handleBytesAvailable(std::string_view bytes)
{
    // Every piece, kept or not, counts towards the bytes read and the shared bandwidth total.
    // performThrottling then runs on this thread before the piece is stored.
    totalBytesRead_ += bytes.size();
    auto& throttle = KLQBandwidthThrottle::shared();
    throttle.incrementBandwidthUsedInLastSecond(bytes.size());
    throttle.performThrottling();
    if (!downloadDestinationPath_.empty()) {
        // What a refusal to resume says is not the file: the partial file stays as it is.
        if (!answerIsTheDownload()) {
            updateDownloadProgress();
            return true;
        }
        if (!fileDownloadOutputStream_ && !openDownloadFile())
            return false;
        if (!fileDownloadOutputStream_
            || std::fwrite(bytes.data(), 1, bytes.size(), fileDownloadOutputStream_.get()) != bytes.size()) {
            cancelLoad();
            failWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError,
                "Failed to write to file at path '" + temporaryFileDownloadPath_.string() + "'"));
            return false;
        }
    } else {
        // In-memory bodies are capped while still raw. A piece that would take the buffer past
        // maxDecompressedLength ends the request with tooLargeError.
        if (rawResponseData_.size() + bytes.size() > maxDecompressedLength()) {
            cancelLoad();
            failWithError(tooLargeError());
            return false;
        }
        rawResponseData_.append(bytes);
    }
    updateDownloadProgress();
    return true;
}

// Runs once the body is complete. It sets progress to full and removes the body files unless a
// challenge will send them again. It then finishes the body in memory or as a download. The
// outcome follows in order: an unfollowable redirect, a redirect, a challenge, a file error, then
// success.
KLQHTTPRequest::Next KLQHTTPRequest::handleStreamComplete(const platform::URL& target)
{
    {
        std::lock_guard lock(progressLock());
        // Without accurate progress or a known length, download progress jumps straight to 1 here.
        if (!showAccurateProgress_ || contentLength_ == 0)
            setProgressForIndicator(1, downloadProgressDelegate_);
        setProgressForIndicator(1, uploadProgressDelegate_);
        if (authenticationNeeded_ == 0)
            removePostDataFile();
        fileError_.reset();
        if (downloadDestinationPath_.empty())
            checkDecompressedBody();
        else if (answerIsTheDownload())
            finishDownload();
        else
            fileError_ = KLQHTTPRequestError::make(KLQHTTPRequestError::ConnectionFailureErrorType,
                "The server did not resume the download: " + responseStatusMessage_);
    }
    if (unfollowableRedirect_) {
        failWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::UnableToCreateRequestErrorType,
            "Unable to follow the redirect to '" + *unfollowableRedirect_ + "'"));
        return Next::Finished;
    }
    if (needsRedirect_)
        return performRedirect();
    if (authenticationNeeded_ != 0)
        return answerChallenge(authenticationNeeded_ == 2, target);
    if (fileError_)
        failWithError(fileError_);
    else
        requestFinished();
    return Next::Finished;
}

bool KLQHTTPRequest::finishDownload()
{
    // No stream means no piece was written to the file.
    bool wroteNothing = !fileDownloadOutputStream_;
    fileDownloadOutputStream_.reset();
    // An empty body wrote nothing: the destination is an empty file, whatever a resumed partial
    // file held, unless the server resumed it with nothing more to send.
    if (wroteNothing && !resumesDownload_)
        openDownloadFile();
    fileDownloadOutputStream_.reset();
    std::error_code error;
    // A gzip download is inflated from the temporary file into the destination. The temporary file
    // is removed whatever happens, and on failure the partial destination is removed too.
    if (isResponseCompressed()) {
        // A file on disk is bounded by the disk alone.
        int status = KLQGzip::uncompressZippedDataFromFile(
            temporaryFileDownloadPath_, downloadDestinationPath_, std::numeric_limits<std::uint64_t>::max());
        std::filesystem::remove(temporaryFileDownloadPath_, error);
        if (status != KLQGzip::ok) {
            std::filesystem::remove(downloadDestinationPath_, error);
            char description[512];
            // The status is a zlib code, such as tooLarge, printed as a short.
            std::snprintf(description, sizeof description, "Decompression of %s failed with code %hi",
                temporaryFileDownloadPath_.c_str(), static_cast<short>(status));
            fileError_ = KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError, description);
        }
    } else {
        // An existing destination is removed first. If that fails, it is the error and the
        // temporary file stays.
        if (std::filesystem::exists(downloadDestinationPath_)
            && !std::filesystem::remove(downloadDestinationPath_, error)) {
            fileError_ = KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError,
                "Unable to remove file at path '" + downloadDestinationPath_.string() + "'")
                             .withUnderlying(error);
        } else {
            moveFile(temporaryFileDownloadPath_, downloadDestinationPath_, error);
            if (error) {
                fileError_ = KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError,
                    "Failed to move file from '" + temporaryFileDownloadPath_.string() + "' to '"
                        + downloadDestinationPath_.string() + "'")
                                 .withUnderlying(error);
                std::error_code ignored; // the move's failure is what gets reported
                std::filesystem::remove(temporaryFileDownloadPath_, ignored);
            }
        }
    }
    // Cleared so that a later run starts a new temporary file.
    temporaryFileDownloadPath_.clear();
    return !fileError_;
}

bool KLQHTTPRequest::checkDecompressedBody()
{
    if (!isResponseCompressed() || rawResponseData_.empty())
        return true;
    // Inflated once, here, and kept: a gzip answer that would inflate past the cap is refused
    // rather than held; a corrupt one only has no data.
    int status = KLQGzip::ok;
    inflatedResponseData_ = KLQGzip::uncompressZippedData(rawResponseData_, maxDecompressedLength(), &status);
    // For example, a corrupt stream gives Z_DATA_ERROR. The inflated data becomes empty and the
    // request still finishes. Only passing the cap drops the raw body and sets an error.
    if (inflatedResponseData_ || status != KLQGzip::tooLarge) {
        if (!inflatedResponseData_)
            inflatedResponseData_.emplace();
        return true;
    }
    rawResponseData_.clear();
    fileError_ = tooLargeError();
    return false;
}

KLQHTTPRequestError KLQHTTPRequest::tooLargeError()
{
    return KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError,
        "The response is larger than " + std::to_string(maxDecompressedLength()) + " bytes");
}

void KLQHTTPRequest::moveFile(
    const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)
{
    // Within one file system, rename replaces the destination in one step. Only a cross-device
    // error falls through to copying.
    std::filesystem::rename(from, to, error);
    if (error != std::errc::cross_device_link)
        return;
    // Another file system: a copy beside the destination first, so that the destination is only
    // ever the whole file.
    auto beside = to.parent_path() / ("." + to.filename().string() + ".download");
    std::filesystem::copy_file(from, beside, std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        std::filesystem::rename(beside, to, error);
    std::error_code ignored; // the copy's own outcome is what gets reported
    if (error)
        std::filesystem::remove(beside, ignored);
    else
        std::filesystem::remove(from, ignored);
}

KLQHTTPRequest::Next KLQHTTPRequest::handleStreamError(std::error_code cause)
{
    // The stop of a cancelled call is ours, not the peer's: nothing to tell, nor to read from its
    // category, which at exit may be going.
    if (isCancelledOrFailed())
        return Next::Finished;
    // Time-outs are retried numberOfTimesToRetryOnTimeout_ times, each retry as a fresh pass
    // through runOnce. For example, with 2 allowed, the third time-out fails with timedOut. Any
    // other error fails at once as a connection failure.
    if (isTimeOut(cause)) {
        if (retryCount_ < numberOfTimesToRetryOnTimeout_) {
            ++retryCount_;
            return Next::Again;
        }
        cancelLoad();
        failWithError(KLQHTTPRequestError::timedOut());
        return Next::Finished;
    }
    cancelLoad();
    failWithError(KLQHTTPRequestError::connectionFailure(cause));
    return Next::Finished;
}

KLQHTTPRequest::Next KLQHTTPRequest::performRedirect()
{
    {
        // Updated under the lock, which guards the state other threads read.
        std::lock_guard lock(cancelledLock_);
        needsRedirect_ = false;
        ++redirectCount_;
    }
    if (redirectCount_ > maxRedirects) {
        failWithError(KLQHTTPRequestError::tooManyRedirects());
        return Next::Finished;
    }
    return Next::Again;
}

void KLQHTTPRequest::cancelLoad()
{
    // Drops the response so far: the download stream closes and the memory body is cleared. The
    // temporary download file is removed unless downloads may resume.
    fileDownloadOutputStream_.reset();
    rawResponseData_.clear();
    // Pending credentials mean the same body goes again.
    if (authenticationNeeded_ == 0)
        removePostDataFile();
    if (!temporaryFileDownloadPath_.empty() && !allowResumeForFileDownloads_) {
        std::error_code ignored; // a file that is already gone is what we want
        std::filesystem::remove(temporaryFileDownloadPath_, ignored);
        temporaryFileDownloadPath_.clear();
    }
}

bool KLQHTTPRequest::isCancelledOrFailed() const
{
    std::lock_guard lock(cancelledLock_);
    return cancelled_ || error_.has_value();
}

bool KLQHTTPRequest::isHEADOfMainRequest() const
{
    return mainRequest_ && requestMethod_ == "HEAD";
}

// ---- Callbacks ------------------------------------------------------------------------------

void KLQHTTPRequest::requestStarted()
{
    // Nothing is announced for a request that already has an error, nor for a HEAD companion.
    if (error() || isHEADOfMainRequest())
        return;
    auto self = shared_from_this();
    auto wait = platform::Thread::isMainThread() ? platform::WaitUntilDone::Yes : platform::WaitUntilDone::No;
    if (auto queue = queue_.lock())
        platform::performOnMainThread([queue, self] { queue->requestDidStart(self); }, wait);
    auto delegate = delegate_.lock();
    if (delegate && didStartSelector_) {
        // The start call is skipped if the request completed before it ran on the main thread.
        platform::performOnMainThread(
            [delegate, self, selector = didStartSelector_] {
                if (!self->complete())
                    ((*delegate).*selector)(self);
            },
            wait);
    }
}

// A request cancelled or failed meanwhile only clears inProgress_. Otherwise it becomes complete
// under the lock, and then the queue and the delegate hear of the success, the delegate with
// waiting.
void KLQHTTPRequest::requestFinished()
{
    {
        std::lock_guard lock(cancelledLock_);
        if (cancelled_ || error_) {
            markAsFinished();
            return;
        }
        complete_ = true;
    }
    if (!isHEADOfMainRequest()) {
        if (auto queue = queue_.lock()) {
            platform::performOnMainThread([queue, self = shared_from_this()] { queue->requestDidFinish(self); },
                platform::Thread::isMainThread() ? platform::WaitUntilDone::Yes : platform::WaitUntilDone::No);
        }
        deliver(didFinishSelector_, Wait::Yes);
    }
    markAsFinished();
}

// Only the first error is kept and reported, and never one after a cancel, which reports on its
// own. With nullopt it only marks the request complete and finished. A HEAD companion reports the
// failure as its main request's and finishes that request too.
void KLQHTTPRequest::failWithError(std::optional<KLQHTTPRequestError> failure)
{
    bool report = false;
    {
        std::lock_guard lock(cancelledLock_);
        complete_ = true;
        if (failure && !cancelled_ && !error_) {
            error_ = failure;
            if (mainRequest_)
                mainRequest_->error_ = failure;
            report = true;
        }
    }
    if (report) {
        auto subject = mainRequest_ ? mainRequest_ : shared_from_this();
        if (auto queue = queue_.lock()) {
            platform::performOnMainThread([queue, subject] { queue->requestDidFail(subject); },
                platform::Thread::isMainThread() ? platform::WaitUntilDone::Yes : platform::WaitUntilDone::No);
        }
        deliver(didFailSelector_, Wait::Yes);
    }
    markAsFinished();
    if (mainRequest_)
        mainRequest_->markAsFinished();
}

void KLQHTTPRequest::markAsFinished()
{
    inProgress_ = false;
}

// Calls the delegate method with the main request when there is one, else with this request. The
// call runs directly for a synchronous run, when the caller's loop is gone or current, or on the
// main thread. Otherwise it goes to the caller's loop, waiting only for Wait::Yes.
void KLQHTTPRequest::deliver(KLQHTTPRequestSelector selector, Wait wait)
{
    auto delegate = delegate_.lock();
    if (!delegate || !selector)
        return;
    auto subject = mainRequest_ ? mainRequest_ : shared_from_this();
    auto call = [delegate, subject, selector] { ((*delegate).*selector)(subject); };
    auto thread = mThreadRequested_.lock();
    if (isSynchronous_ || !thread || thread->isCurrent() || platform::Thread::isMainThread()) {
        call();
        return;
    }
    // Waiting keeps the request's thread from running ahead of its caller; a caller's thread that
    // has ended, or a stop at exit, drops the call instead of holding us forever.
    if (wait == Wait::Yes)
        KLQHandOver::performAndWait(thread, call, *cancellation_);
    else
        thread->post(call);
}
