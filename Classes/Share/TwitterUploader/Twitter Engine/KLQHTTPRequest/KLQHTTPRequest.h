#pragma once

#include "KLQHTTPRequestDelegate.h"
#include "KLQHTTPRequestError.h"
#include "KLQSessionCredentials.h"
#include "Platform/Foundation/URL.h"

#include "Platform/Foundation/HTTPCookie.h"
#include "Platform/Foundation/HTTPCredentials.h"
#include "Platform/Foundation/Operation.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class HTTPAuthentication;
class HTTPCancellation;
struct HTTPConnectionOptions;
struct HTTPOrigin;
class HTTPClientConnection;
class HTTPRequestMessage;
class HTTPResponseParser;
class RunLoop;
}

class KLQHTTPRequestQueue;
class KLQInputStream;
class KLQProgressIndicator;
class KLQRunningRequests;

// One HTTP request: what to send (URL, method, headers, cookies, body, credentials), and what came
// back (status, headers, body in memory or in a file). It follows redirects, times out and retries,
// reuses kept-alive connections, reports progress, and tells its delegate that it started, finished
// or failed.
//
// `start` runs the request on a new thread and hands finish and failure back to the calling thread,
// which must keep turning its run loop (a request that finds no thread to run on fails there, as
// unable to start its connection); `startSynchronous` runs it on the calling thread. The
// network calls block the request's own thread, never the caller's: `cancel` from any thread ends
// the request at once and stops the connection's call under way. While a thread runs the request,
// that thread alone touches its files: after a cancel it stops writing the body and removes the
// body and download files as it ends. The process's exit stops the requests under way and waits a
// moment for their threads (KLQRunningRequests).
class KLQHTTPRequest : public platform::Operation, public std::enable_shared_from_this<KLQHTTPRequest> {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;
    using Cookies = std::vector<platform::HTTPCookie>;

    // The platform's text encoding numbers.
    static constexpr std::uint32_t UTF8StringEncoding = 4;
    static constexpr std::uint32_t ISOLatin1StringEncoding = 5;

    static std::shared_ptr<KLQHTTPRequest> requestWithURL(const std::string& url);
    ~KLQHTTPRequest() override;

    // A HEAD request for the same URL that belongs to this one.
    std::shared_ptr<KLQHTTPRequest> HEADRequest();
    // A new request for the same URL with this one's settings (copyWithZone).
    std::shared_ptr<KLQHTTPRequest> copy() const;

    // Running.
    void start();
    void startAsynchronous();
    void startSynchronous();
    void cancel();
    void setRequestThread(std::weak_ptr<platform::RunLoop> thread);
    void main() override;

    // What to send.
    const std::string& url() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }
    const std::string& requestMethod() const { return requestMethod_; }
    void setRequestMethod(std::string method) { requestMethod_ = std::move(method); }
    void addRequestHeaderValue(const std::string& header, const std::string& value);
    const Headers& requestHeaders() const { return requestHeaders_; }
    std::optional<std::string> requestHeader(const std::string& name) const;
    const Cookies& requestCookies() const { return requestCookies_; }
    void setRequestCookies(Cookies cookies) { requestCookies_ = std::move(cookies); }
    bool useHTTPVersionOne() const { return useHTTPVersionOne_; }
    void setUseHTTPVersionOne(bool value) { useHTTPVersionOne_ = value; }
    const std::map<std::string, std::string>& userInfo() const { return userInfo_; }
    void setUserInfo(std::map<std::string, std::string> info) { userInfo_ = std::move(info); }

    // The body (also see the form request).
    const std::string& postBody() const { return postBody_; }
    void setPostBody(std::string body);
    void appendPostData(std::string_view data);
    // False when the file cannot be read.
    bool appendPostDataFromFile(const std::filesystem::path& path);
    bool shouldStreamPostDataFromDisk() const { return shouldStreamPostDataFromDisk_; }
    void setShouldStreamPostDataFromDisk(bool value) { shouldStreamPostDataFromDisk_ = value; }
    const std::filesystem::path& postBodyFilePath() const { return postBodyFilePath_; }
    void setPostBodyFilePath(std::filesystem::path path) { postBodyFilePath_ = std::move(path); }
    bool didCreateTemporaryPostDataFile() const { return didCreateTemporaryPostDataFile_; }
    bool shouldCompressRequestBody() const { return shouldCompressRequestBody_; }
    void setShouldCompressRequestBody(bool value) { shouldCompressRequestBody_ = value; }
    std::uint64_t postLength() const { return postLength_; }
    // Prepares the body once; false when the request failed doing so.
    virtual bool buildPostBody();

    // Where the answer goes.
    const std::filesystem::path& downloadDestinationPath() const { return downloadDestinationPath_; }
    void setDownloadDestinationPath(std::filesystem::path path) { downloadDestinationPath_ = std::move(path); }
    const std::filesystem::path& temporaryFileDownloadPath() const { return temporaryFileDownloadPath_; }
    void setTemporaryFileDownloadPath(std::filesystem::path path) { temporaryFileDownloadPath_ = std::move(path); }
    bool allowResumeForFileDownloads() const { return allowResumeForFileDownloads_; }
    void setAllowResumeForFileDownloads(bool value) { allowResumeForFileDownloads_ = value; }
    bool allowCompressedResponse() const { return allowCompressedResponse_; }
    void setAllowCompressedResponse(bool value) { allowCompressedResponse_ = value; }
    std::uint32_t defaultResponseEncoding() const { return defaultResponseEncoding_; }
    void setDefaultResponseEncoding(std::uint32_t encoding) { defaultResponseEncoding_ = encoding; }

    // How to send it.
    double timeOutSeconds() const { return timeOutSeconds_; }
    void setTimeOutSeconds(double seconds) { timeOutSeconds_ = seconds; }
    int numberOfTimesToRetryOnTimeout() const { return numberOfTimesToRetryOnTimeout_; }
    void setNumberOfTimesToRetryOnTimeout(int count) { numberOfTimesToRetryOnTimeout_ = count; }
    bool shouldRedirect() const { return shouldRedirect_; }
    void setShouldRedirect(bool value) { shouldRedirect_ = value; }
    // Certificates are always verified; a request asked not to is still verified, and says so.
    bool validatesSecureCertificate() const { return validatesSecureCertificate_; }
    void setValidatesSecureCertificate(bool value) { validatesSecureCertificate_ = value; }
    bool shouldAttemptPersistentConnection() const { return shouldAttemptPersistentConnection_; }
    void setShouldAttemptPersistentConnection(bool value) { shouldAttemptPersistentConnection_ = value; }
    const std::string& proxyHost() const { return proxyHost_; }
    void setProxyHost(std::string host) { proxyHost_ = std::move(host); }
    int proxyPort() const { return proxyPort_; }
    void setProxyPort(int port) { proxyPort_ = port; }
    const std::string& PACurl() const { return PACurl_; }
    void setPACurl(std::string url) { PACurl_ = std::move(url); }
    bool useCookiePersistance() const { return useCookiePersistance_; }
    void setUseCookiePersistance(bool value) { useCookiePersistance_ = value; }
    bool useSessionPersistance() const { return useSessionPersistance_; }
    void setUseSessionPersistance(bool value) { useSessionPersistance_ = value; }
    bool useKeychainPersistance() const { return useKeychainPersistance_; }
    void setUseKeychainPersistance(bool value) { useKeychainPersistance_ = value; }

    // Who we are.
    const std::string& username() const { return username_; }
    void setUsername(std::string value) { username_ = std::move(value); }
    const std::string& password() const { return password_; }
    void setPassword(std::string value) { password_ = std::move(value); }
    const std::string& domain() const { return domain_; }
    void setDomain(std::string value) { domain_ = std::move(value); }
    const std::string& proxyUsername() const { return proxyUsername_; }
    void setProxyUsername(std::string value) { proxyUsername_ = std::move(value); }
    const std::string& proxyPassword() const { return proxyPassword_; }
    void setProxyPassword(std::string value) { proxyPassword_ = std::move(value); }
    const std::string& proxyDomain() const { return proxyDomain_; }
    void setProxyDomain(std::string value) { proxyDomain_ = std::move(value); }
    bool shouldPresentCredentialsBeforeChallenge() const { return shouldPresentCredentialsBeforeChallenge_; }
    void setShouldPresentCredentialsBeforeChallenge(bool value) { shouldPresentCredentialsBeforeChallenge_ = value; }
    void addBasicAuthenticationHeaderWithUsernameAndPassword(const std::string& user, const std::string& password);
    // The delegate's answers to authenticationNeededForRequest.
    void retryUsingSuppliedCredentials();
    void cancelAuthentication();
    int authenticationNeeded() const { return authenticationNeeded_; }
    const std::string& authenticationScheme() const { return authenticationScheme_; }
    const std::string& authenticationRealm() const { return authenticationRealm_; }
    const std::string& proxyAuthenticationScheme() const { return proxyAuthenticationScheme_; }
    const std::string& proxyAuthenticationRealm() const { return proxyAuthenticationRealm_; }
    void setShouldPresentAuthenticationDialog(bool value) { shouldPresentAuthenticationDialog_ = value; }
    void setShouldPresentProxyAuthenticationDialog(bool value) { shouldPresentProxyAuthenticationDialog_ = value; }
    int authenticationRetryCount() const { return authenticationRetryCount_; }
    // The keychain: credentials kept in the private credentials file, one per server (or proxy)
    // and realm, that outlive the process. The save and remove operations answer false when the
    // file could not be written.
    static bool saveCredentialsForHost(const platform::HTTPCredentials& credentials, const std::string& host,
        std::uint16_t port, const std::string& protocol, const std::string& realm);
    static bool saveCredentialsForProxy(const platform::HTTPCredentials& credentials, const std::string& host,
        std::uint16_t port, const std::string& realm);
    static std::optional<platform::HTTPCredentials> savedCredentialsForHost(
        const std::string& host, std::uint16_t port, const std::string& protocol, const std::string& realm);
    static std::optional<platform::HTTPCredentials> savedCredentialsForProxy(
        const std::string& host, std::uint16_t port, const std::string& realm);
    static bool removeCredentialsForHost(
        const std::string& host, std::uint16_t port, const std::string& protocol, const std::string& realm);
    static bool removeCredentialsForProxy(const std::string& host, std::uint16_t port, const std::string& realm);
    // Forgets the credentials every request of the process has learnt, and the session cookies.
    static void clearSession();
    // Every cookie a response gave while cookies persist, for the process's life.
    static Cookies sessionCookies();
    static void setSessionCookies(Cookies cookies);
    // Replaces a cookie with the same domain, path and name.
    static void addSessionCookie(const platform::HTTPCookie& cookie);

    // Who is told.
    void setDelegate(std::weak_ptr<KLQHTTPRequestDelegate> delegate);
    void setQueue(std::weak_ptr<KLQHTTPRequestQueue> queue);
    void setUploadProgressDelegate(std::weak_ptr<KLQProgressIndicator> indicator);
    void setDownloadProgressDelegate(std::weak_ptr<KLQProgressIndicator> indicator);
    void setDidStartSelector(KLQHTTPRequestSelector selector) { didStartSelector_ = selector; }
    void setDidFinishSelector(KLQHTTPRequestSelector selector) { didFinishSelector_ = selector; }
    void setDidFailSelector(KLQHTTPRequestSelector selector) { didFailSelector_ = selector; }
    bool showAccurateProgress() const { return showAccurateProgress_; }
    void setShowAccurateProgress(bool value) { showAccurateProgress_ = value; }
    void setShouldResetProgressIndicators(bool value) { shouldResetProgressIndicators_ = value; }

    // What came back.
    int responseStatusCode() const { return responseStatusCode_; }
    const std::string& responseStatusMessage() const { return responseStatusMessage_; }
    const Headers& responseHeaders() const { return responseHeaders_; }
    std::optional<std::string> responseHeader(const std::string& name) const;
    const Cookies& responseCookies() const { return responseCookies_; }
    // The body, inflated when the answer was gzip (empty when it cannot be).
    std::string responseData() const;
    // The body as UTF-8 text, read in responseEncoding; nothing without a body.
    std::optional<std::string> responseString() const;
    std::uint32_t responseEncoding() const { return responseEncoding_; }
    bool isResponseCompressed() const;
    const std::string& rawResponseData() const { return rawResponseData_; }
    std::optional<KLQHTTPRequestError> error() const;
    bool complete() const { return complete_.load(std::memory_order_acquire); }
    bool inProgress() const { return inProgress_.load(std::memory_order_acquire); }
    std::uint64_t contentLength() const { return contentLength_; }
    std::uint64_t partialDownloadSize() const { return partialDownloadSize_; }
    std::uint64_t totalBytesRead() const { return totalBytesRead_; }
    std::uint64_t totalBytesSent() const { return totalBytesSent_; }
    int redirectCount() const { return redirectCount_; }
    int retryCount() const { return retryCount_; }
    bool canUsePersistentConnection() const { return canUsePersistentConnection_; }
    double closeStreamTime() const { return closeStreamTime_; }
    const std::shared_ptr<KLQHTTPRequest>& mainRequest() const { return mainRequest_; }

    // Class operations.
    static std::optional<std::string> defaultUserAgentString();
    static std::string base64forData(std::string_view data);
    static std::string mimeTypeForFileAtPath(const std::filesystem::path& path);
    // The proxies the auto-configuration script at `PACurl` names for `url`, in its order (no origin:
    // direct); nullopt when the script cannot be fetched. Each address is fetched once per process.
    static std::optional<std::vector<std::optional<platform::HTTPOrigin>>> proxiesForURLFromPAC(
        const std::string& url, const std::string& PACurl);
    static void setMaxBandwidthPerSecond(std::uint64_t bytes);
    static std::uint64_t maxBandwidthPerSecond();
    static bool isBandwidthThrottled();
    static std::uint64_t averageBandwidthUsedPerSecond();
    static void setShouldThrottleBandwidthForWWAN(bool throttle);
    static void throttleBandwidthForWWANUsingLimit(std::uint64_t limit);
    // The most an answer kept in memory may hold, as received and as inflated (32 MB unless set);
    // above it the request fails. Answers written to a file are bounded by the disk alone.
    static void setMaxDecompressedLength(std::uint64_t bytes);
    static std::uint64_t maxDecompressedLength();
    // One more certificate authority to trust besides the system's (tests point it at theirs).
    static void setExtraTrustedCertificateAuthorityFile(std::filesystem::path path);
    static std::filesystem::path extraTrustedCertificateAuthorityFile();

protected:
    explicit KLQHTTPRequest(std::string url);
    // Copies this request's settings into `other` (a new request of the same class).
    virtual void copySettingsTo(KLQHTTPRequest& other) const;
    virtual std::shared_ptr<KLQHTTPRequest> makeEmptyCopy() const;
    // Ends the request with `error` (or, without one, with the error already recorded) and tells
    // the delegate once.
    void failWithError(std::optional<KLQHTTPRequestError> error);
    void setupPostBody();
    void removePostDataFile();
    bool haveBuiltPostBody() const { return haveBuiltPostBody_; }

private:
    friend class KLQRunningRequests;
    enum class Next { Finished, Again };
    enum class Wait { No, Yes };
    struct Exchange;

    Next runOnce();
    bool prepareMessage(platform::HTTPRequestMessage& message);
    void buildRequestHeaders();
    void applyAuthorizationHeader(const platform::URL& target);
    std::shared_ptr<KLQInputStream> makeBodyStream();
    bool findProxy(const platform::URL& target);
    Next startRequest(platform::HTTPRequestMessage& message, const platform::URL& target);
    Next receive(Exchange& exchange, const platform::URL& target);
    // An https request through a proxy: the proxy's credentials go on the CONNECT, and its refusal
    // is kept in the exchange. False when they could not be applied.
    bool prepareTunnel(platform::HTTPRequestMessage& message, const platform::URL& target,
        platform::HTTPConnectionOptions& options, Exchange& exchange);
    Next answerRefusedTunnel(const Exchange& exchange, const platform::URL& target);
    void readResponseHeaders(const platform::HTTPResponseParser& parser, const platform::URL& target);
    void readKeepAlive(const platform::HTTPResponseParser& parser);
    bool handleBytesAvailable(std::string_view bytes);
    Next handleStreamComplete(const platform::URL& target);
    bool finishDownload();
    bool openDownloadFile();
    bool answerIsTheDownload() const;
    bool resumesAtPartialSize() const;
    bool isForwardedByProxy(const platform::URL& target) const;
    bool checkDecompressedBody();
    static KLQHTTPRequestError tooLargeError();
    // Renames, or copies across file systems through a file beside the destination.
    static void moveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);
    Next handleStreamError(std::error_code cause);
    Next performRedirect();
    // Answers a 401 (or with `proxy` a 407) challenge: Again when the request goes once more.
    Next answerChallenge(bool proxy, const platform::URL& target);
    Next waitForSuppliedCredentials(bool proxy, const platform::URL& target);
    std::optional<platform::HTTPCredentials> findCredentials(bool proxy, const platform::URL& target) const;
    // Puts the credentials of answered challenges on the message; false when one cannot be.
    bool applyChallengeCredentials(platform::HTTPRequestMessage& message);
    void forgetChallenges();
    bool mayCarryCredentials(const platform::URL& target) const;
    void storeAcceptedCredentials(const platform::URL& target);
    void saveAcceptedCredentialsToKeychain(const platform::URL& target);
    platform::HTTPOrigin proxyOrigin() const;
    void endWithError(std::optional<KLQHTTPRequestError> failure);
    // The thread that runs the request takes over its files from cancel(); false when it was
    // cancelled or failed before.
    bool beginWork();
    // Removes what the request wrote (everything, after a cancel) and hands the files back.
    void endWork();
    void cancelLoad();
    void discardTemporaryFiles();
    bool isCancelledOrFailed() const;
    // The process is exiting: the request ends at once and tells nobody.
    void stopAtExit();
    void requestStarted();
    void requestFinished();
    void markAsFinished();
    void deliver(KLQHTTPRequestSelector selector, Wait wait);
    void resetProgress();
    void updateDownloadProgress();
    void updateUploadProgress(std::uint64_t sent);
    static void setProgressForIndicator(double progress, const std::weak_ptr<KLQProgressIndicator>& indicator);
    bool isHEADOfMainRequest() const;

    // Guards state that cancel() from another thread changes: the error, the complete and
    // cancelled flags, and the hand-over of clean-up between cancel() and the request's thread.
    mutable std::recursive_mutex cancelledLock_;

    std::string url_;
    std::weak_ptr<KLQHTTPRequestDelegate> delegate_;
    std::weak_ptr<KLQHTTPRequestQueue> queue_;
    std::weak_ptr<KLQProgressIndicator> uploadProgressDelegate_;
    std::weak_ptr<KLQProgressIndicator> downloadProgressDelegate_;
    std::string requestMethod_ = "GET";
    std::string postBody_;
    std::optional<std::string> compressedPostBody_;
    bool shouldStreamPostDataFromDisk_ = false;
    std::filesystem::path postBodyFilePath_;
    std::filesystem::path compressedPostBodyFilePath_;
    bool didCreateTemporaryPostDataFile_ = false;
    bool postBodyFileStarted_ = false;
    // Writing the body file failed: the request fails before it sends anything.
    bool bodyWriteFailed_ = false;
    Headers requestHeaders_;
    bool haveBuiltRequestHeaders_ = false;
    Headers responseHeaders_;
    Cookies requestCookies_;
    Cookies responseCookies_;
    bool useCookiePersistance_ = true;
    bool useKeychainPersistance_ = false;
    bool useSessionPersistance_ = true;
    bool allowCompressedResponse_ = true;
    bool shouldCompressRequestBody_ = false;
    std::filesystem::path downloadDestinationPath_;
    std::filesystem::path temporaryFileDownloadPath_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fileDownloadOutputStream_ { nullptr, &std::fclose };
    std::atomic<bool> complete_ = false;
    std::optional<KLQHTTPRequestError> error_;
    std::optional<KLQHTTPRequestError> fileError_;
    std::string username_;
    std::string password_;
    std::string domain_;
    std::string proxyUsername_;
    std::string proxyPassword_;
    std::string proxyDomain_;
    std::string rawResponseData_;
    // The gzip body inflated when the answer ended.
    std::optional<std::string> inflatedResponseData_;
    // The server answered the Range asked for: the body goes after the partial file.
    bool resumesDownload_ = false;
    // A Location that is no address this client can go to.
    std::optional<std::string> unfollowableRedirect_;
    std::shared_ptr<platform::HTTPAuthentication> requestAuthentication_;
    std::shared_ptr<platform::HTTPAuthentication> proxyAuthentication_;
    std::optional<platform::HTTPCredentials> requestCredentials_;
    std::optional<platform::HTTPCredentials> proxyCredentials_;
    // Basic credentials sent before any challenge (the request's own, or the session's).
    std::optional<platform::HTTPCredentials> sentBeforeChallenge_;
    std::optional<platform::HTTPCredentials> proxySentBeforeChallenge_;
    // Session entries of answered challenges (Digest, NTLM), put on the message when it is built.
    std::optional<KLQSessionCredentials::Entry> sessionChallengeEntry_;
    std::optional<KLQSessionCredentials::Entry> proxySessionChallengeEntry_;
    int authenticationRetryCount_ = 0;
    int proxyAuthenticationRetryCount_ = 0;
    std::string authenticationScheme_;
    std::string authenticationRealm_;
    std::string proxyAuthenticationScheme_;
    std::string proxyAuthenticationRealm_;
    bool shouldPresentAuthenticationDialog_ = false;
    bool shouldPresentProxyAuthenticationDialog_ = true;
    int responseStatusCode_ = 0;
    std::string responseStatusMessage_;
    std::uint64_t contentLength_ = 0;
    std::uint64_t partialDownloadSize_ = 0;
    std::uint64_t postLength_ = 0;
    std::atomic<std::uint64_t> totalBytesRead_ = 0;
    std::atomic<std::uint64_t> totalBytesSent_ = 0;
    std::uint64_t lastBytesRead_ = 0;
    std::uint64_t lastBytesSent_ = 0;
    KLQHTTPRequestSelector didStartSelector_ = &KLQHTTPRequestDelegate::requestStarted;
    KLQHTTPRequestSelector didFinishSelector_ = &KLQHTTPRequestDelegate::requestFinished;
    KLQHTTPRequestSelector didFailSelector_ = &KLQHTTPRequestDelegate::requestFailed;
    double timeOutSeconds_ = 120.0;
    bool shouldResetProgressIndicators_ = true;
    std::shared_ptr<KLQHTTPRequest> mainRequest_;
    bool showAccurateProgress_ = true;
    bool haveBuiltPostBody_ = false;
    std::uint64_t uploadBufferSize_ = 0;
    bool uploadBufferSizeKnown_ = false;
    std::uint32_t defaultResponseEncoding_ = ISOLatin1StringEncoding;
    std::uint32_t responseEncoding_ = ISOLatin1StringEncoding;
    bool allowResumeForFileDownloads_ = false;
    std::map<std::string, std::string> userInfo_;
    bool useHTTPVersionOne_ = false;
    bool shouldRedirect_ = true;
    bool needsRedirect_ = false;
    int redirectCount_ = 0;
    bool validatesSecureCertificate_ = true;
    std::string proxyHost_;
    int proxyPort_ = 0;
    std::string PACurl_;
    int authenticationNeeded_ = 0;
    bool shouldPresentCredentialsBeforeChallenge_ = true;
    bool isSynchronous_ = false;
    std::atomic<bool> inProgress_ = false;
    int numberOfTimesToRetryOnTimeout_ = 0;
    int retryCount_ = 0;
    bool shouldAttemptPersistentConnection_ = true;
    bool canUsePersistentConnection_ = false;
    double closeStreamTime_ = 2.0;
    std::weak_ptr<platform::RunLoop> mThreadRequested_;
    // The origin of the first URL: credentials given to the request go there and nowhere else.
    std::optional<platform::HTTPOrigin> originalOrigin_;
    bool cancelled_ = false;
    // A thread runs the request (between beginWork and endWork); clean-up after a cancel is then
    // its job.
    bool threadAtWork_ = false;
    // Stops the connection's blocking calls when the request is cancelled from another thread.
    std::shared_ptr<platform::HTTPCancellation> cancellation_;
    // The delegate's answer to a credentials question: 0 none yet, 1 retry, 2 cancel.
    std::atomic<int> credentialsAnswer_ = 0;
};
