/*
 * Runs the request client end to end against local test servers. It covers redirects, the thread
 * that hears a request's end, progress, failure codes and cleanup, retries, gzip and charsets,
 * HEAD, keep-alive and cookies. It also covers the login dialog, cancel, Basic, Digest, NTLM and
 * proxy authentication, the keychain, TLS downloads and stopping requests at exit. Most tests go
 * through run(), which attaches a Recorder as delegate, starts the request and turns the main loop
 * until the Recorder hears an end. One RequestTestServer serves the suite, while other servers are
 * made per test. SetUp clears the session and restores the decompression cap, so no test inherits
 * another's state.
 */
#include "RequestTestServer.h"

#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQAuthenticationDialog.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQFormDataRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQHTTPRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQProgressIndicator.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQRunningRequests.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQTemporaryFile.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/HTTPTestServers.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"
#include "Support/ThreadCount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

using namespace pelmo::test;

namespace {

// A delegate that counts its callbacks in atomics, since a request started on a worker reports on
// that worker, and that records the thread of the last end.
class Recorder : public KLQHTTPRequestDelegate {
public:
    void requestStarted(const std::shared_ptr<KLQHTTPRequest>&) override { ++started; }
    void requestFinished(const std::shared_ptr<KLQHTTPRequest>&) override
    {
        ++finished;
        endThread = platform::Thread::currentId();
    }
    void requestFailed(const std::shared_ptr<KLQHTTPRequest>&) override
    {
        ++failed;
        endThread = platform::Thread::currentId();
    }
    // With no password to give, it returns false and leaves the challenge unanswered. Otherwise it
    // sets the credentials, asks the request to retry with them and returns true.
    bool authenticationNeededForRequest(const std::shared_ptr<KLQHTTPRequest>& request) override
    {
        ++asked;
        if (suppliedPassword.empty())
            return false;
        request->setUsername("user");
        request->setPassword(suppliedPassword);
        request->retryUsingSuppliedCredentials();
        return true;
    }
    // A request must end exactly once, so tests expect 1 here, or 0 after stopAll.
    int ends() const { return finished + failed; }

    std::atomic<int> started = 0;
    std::atomic<int> finished = 0;
    std::atomic<int> failed = 0;
    std::atomic<int> asked = 0;
    // Compared with the main or worker thread id to check where the end was delivered.
    std::atomic<pid_t> endThread = 0;
    // Set before start and read only from the callback.
    std::string suppliedPassword;
};

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True when the folder is absent or holds nothing. If is_empty fails it reports false through
// `error`, so a folder that can't be read counts as not empty.
bool temporaryFolderIsEmpty()
{
    std::error_code error;
    return !std::filesystem::exists(KLQTemporaryFile::folder())
        || std::filesystem::is_empty(KLQTemporaryFile::folder(), error);
}

int errorCode(const KLQHTTPRequest& request)
{
    auto error = request.error();
    return error ? error->code : 0;
}

class KLQHTTPRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new RequestTestServer(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server_->running());
        KLQHTTPRequest::clearSession();
        // 256 MiB is 268435456 bytes. It is restored for every test, because
        // FailuresCarryTheirCodes lowers the cap.
        KLQHTTPRequest::setMaxDecompressedLength(256ull * 1024 * 1024);
    }

    // Starts the request from the main thread and turns the main loop until it has ended; the
    // delegate answers a challenge with `suppliedPassword` when there is one.
    std::shared_ptr<Recorder> run(
        const std::shared_ptr<KLQHTTPRequest>& request, const std::string& suppliedPassword = "")
    {
        auto recorder = std::make_shared<Recorder>();
        recorder->suppliedPassword = suppliedPassword;
        request->setDelegate(recorder);
        request->start();
        // Waits up to 30 seconds; the caller uses the returned Recorder to see which end happened.
        EXPECT_TRUE(runMainUntil([&] { return recorder->ends() > 0; }, 30));
        return recorder;
    }
    std::string url(const std::string& path) const { return server_->url(path); }
    // A fresh session's request for nginx's "tunnelled.txt" over https through `proxy` as "user".
    static std::shared_ptr<KLQHTTPRequest> tunnelledRequest(
        const NginxServer& nginx, const AuthServer& proxy, const std::string& password)
    {
        KLQHTTPRequest::clearSession();
        auto request = KLQHTTPRequest::requestWithURL(
            "https://localhost:" + std::to_string(nginx.httpsPort()) + "/tunnelled.txt");
        request->setProxyHost("127.0.0.1");
        request->setProxyPort(proxy.port());
        request->setProxyUsername("user");
        request->setProxyPassword(password);
        request->setShouldPresentProxyAuthenticationDialog(false);
        return request;
    }

    TestHome home_;
    static RequestTestServer* server_;
};

RequestTestServer* KLQHTTPRequestTest::server_ = nullptr;

TEST_F(KLQHTTPRequestTest, FollowsRedirectsUpToFiveAndStopsLoops)
{
    struct Case {
        std::string path;
        std::string body;
        int status;
        int error;
        int redirects;
        std::string landedMethod;
    };
    // Five redirects are followed. The sixth is refused with code 9 while 302 stays the status,
    // and the loop ends the same way. 301 and 303 land as a GET, and 302 lands without the body. A
    // 307 with a body is not followed, so its own status and 0 redirects remain.
    const Case cases[] = {
        { "/redirect/5", "", 200, 0, 5, "" },
        { "/redirect/6", "", 302, 9, 6, "" },
        { "/loop", "", 302, 9, 6, "" },
        { "/status/301?to=/echo", "", 200, 0, 1, "\"method\": \"GET\"" },
        { "/status/303?to=/echo", "payload", 200, 0, 1, "\"method\": \"GET\"" },
        { "/status/302?to=/echo", "payload", 200, 0, 1, "\"body_length\": 0" },
        { "/status/307?to=/echo", "payload", 307, 0, 0, "" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        auto request = KLQHTTPRequest::requestWithURL(url(test.path));
        // An empty string leaves the request a GET, as ABodyMakesAPostAndAnEmptyOneChangesNothing
        // checks.
        request->appendPostData(test.body);
        auto recorder = run(request);
        EXPECT_EQ(recorder->ends(), 1);
        EXPECT_EQ(request->responseStatusCode(), test.status);
        EXPECT_EQ(errorCode(*request), test.error);
        EXPECT_EQ(request->redirectCount(), test.redirects);
        if (!test.landedMethod.empty()) {
            // Looks in the echoed answer for the method or body length the server saw at the end
            // of the chain.
            EXPECT_NE(request->responseString().value_or("").find(test.landedMethod), std::string::npos);
        }
    }
}

TEST_F(KLQHTTPRequestTest, CredentialsStayWithTheOriginTheyWereGivenFor)
{
    struct Case {
        std::string to;
        bool carriesCredentials;
    };
    // The relative target keeps the credentials. The absolute one names the host as localhost, and
    // the test expects it treated as another origin, so the credentials are dropped.
    const Case cases[] = {
        { "/echo", true },
        { "http://localhost:" + std::to_string(server_->port()) + "/echo", false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.to);
        auto request = KLQHTTPRequest::requestWithURL(url("/status/302?to=" + test.to));
        request->setUsername("user");
        request->setPassword("secret");
        run(request);
        ASSERT_EQ(request->responseStatusCode(), 200);
        // The echo shows the Authorization header of the final hop; a "Basic " value means the
        // credentials crossed the redirect.
        bool carried = request->responseString().value_or("").find("\"authorization\": \"Basic ") != std::string::npos;
        EXPECT_EQ(carried, test.carriesCredentials);
    }
}

// A request started on the main thread reports there. One started on a worker reports on that
// worker, once, while the worker runs its own loop.
TEST_F(KLQHTTPRequestTest, FinishIsDeliveredOnceOnTheStartingThread)
{
    auto onMain = KLQHTTPRequest::requestWithURL(url("/echo"));
    auto mainRecorder = run(onMain);
    EXPECT_EQ(mainRecorder->finished, 1);
    EXPECT_EQ(mainRecorder->endThread, platform::Thread::mainThreadId());

    auto workerRecorder = std::make_shared<Recorder>();
    pid_t worker = 0;
    // The main loop is not turned in this thread, so only the worker's own run loop can deliver
    // its request's end.
    std::thread thread([&] {
        worker = platform::Thread::currentId();
        auto request = KLQHTTPRequest::requestWithURL(url("/echo"));
        request->setDelegate(workerRecorder);
        request->start();
        platform::RunLoop::current().runUntil([&] { return workerRecorder->ends() > 0; }, 30);
        // A second turn shows that nothing more arrives.
        platform::RunLoop::current().runFor(0.2);
    });
    // `worker` is read only after join, so the thread has written it by then.
    thread.join();
    EXPECT_EQ(workerRecorder->finished, 1);
    EXPECT_EQ(workerRecorder->failed, 0);
    EXPECT_EQ(workerRecorder->endThread, worker);
}

class Progress : public KLQProgressIndicator {
public:
    // Records every fraction, so the order and the final value can be checked.
    void setProgress(double fraction) override { shown.push_back(fraction); }
    std::vector<double> shown;
};

TEST_F(KLQHTTPRequestTest, SynchronousRequestReportsProgressAndEndsBeforeReturning)
{
    auto request = KLQHTTPRequest::requestWithURL(url("/raw"));
    // The test expects the 200000-byte body to come back as a 200000-byte answer.
    request->appendPostData(std::string(200000, 'p'));
    auto recorder = std::make_shared<Recorder>();
    auto upload = std::make_shared<Progress>();
    auto download = std::make_shared<Progress>();
    request->setDelegate(recorder);
    request->setUploadProgressDelegate(upload);
    request->setDownloadProgressDelegate(download);
    // startSynchronous returns only after the delegate has been told: `finished` is already 1 with
    // no loop turned.
    request->startSynchronous();
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(request->responseData().size(), 200000u);
    EXPECT_EQ(request->totalBytesSent(), 200000u);
    for (const auto* progress : { upload.get(), download.get() }) {
        ASSERT_FALSE(progress->shown.empty());
        // From the second value on, the fractions must never fall, and both lists must end at
        // exactly 1.0.
        EXPECT_TRUE(std::is_sorted(progress->shown.begin() + 1, progress->shown.end()));
        EXPECT_EQ(progress->shown.back(), 1.0);
    }
}

TEST_F(KLQHTTPRequestTest, FailuresCarryTheirCodes)
{
    struct Case {
        std::string name;
        std::string url;
        double timeOut;
        std::uint64_t cap;
        int code;
        std::string headerValue = "plain";
        bool threads = true;
    };
    // A loopback port with nothing listening, for the refused case.
    auto closedPort = freeLoopbackPort();
    // A cap of 0 keeps the suite's 256 MiB. The gzip bomb and the endless body lower it to 1 << 20
    // (1048576 bytes), so they fail quickly.
    const Case cases[] = {
        { "truncated reply", url("/truncated"), 10, 0, KLQHTTPRequestError::ConnectionFailureErrorType },
        { "refused connection", "http://127.0.0.1:" + std::to_string(closedPort) + "/", 10, 0,
            KLQHTTPRequestError::ConnectionFailureErrorType },
        { "silent server", url("/silent?seconds=10"), 1, 0, KLQHTTPRequestError::RequestTimedOutErrorType },
        { "stalled handshake", "https://127.0.0.1:" + std::to_string(server_->stallPort()) + "/", 1, 0,
            KLQHTTPRequestError::RequestTimedOutErrorType },
        { "gzip bomb", url("/gzipbomb"), 10, 1 << 20, KLQHTTPRequestError::FileManagementError },
        { "endless chunked body", url("/endless"), 10, 1 << 20, KLQHTTPRequestError::FileManagementError },
        { "no URL", "not a url", 10, 0, KLQHTTPRequestError::UnableToCreateRequestErrorType },
        { "header value with a line break", url("/echo"), 10, 0, KLQHTTPRequestError::UnableToCreateRequestErrorType,
            "a\r\nInjected: yes" },
        { "no thread to run on", url("/echo"), 10, 0, KLQHTTPRequestError::InternalErrorWhileBuildingRequestType,
            "plain", false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.cap)
            KLQHTTPRequest::setMaxDecompressedLength(test.cap);
        auto request = KLQHTTPRequest::requestWithURL(test.url);
        request->setTimeOutSeconds(test.timeOut);
        // A value holding CR LF must make building the request fail instead of adding a header
        // line; the other cases send a harmless value.
        request->addRequestHeaderValue("X-Test", test.headerValue);
        // A body on disk, which must not outlive the failure.
        request->setShouldStreamPostDataFromDisk(true);
        request->appendPostData("secret body");
        // Live only across run(), so the request can't start its thread. It is reset straight
        // after, so the checks and later cases can make threads.
        std::optional<NoNewThreads> refusing;
        if (!test.threads)
            refusing.emplace();
        auto recorder = run(request);
        refusing.reset();
        EXPECT_EQ(recorder->failed, 1);
        EXPECT_EQ(recorder->finished, 0) << request->responseStatusCode() << " " << request->totalBytesRead();
        ASSERT_TRUE(request->error());
        EXPECT_EQ(errorCode(*request), test.code)
            << request->error()->localizedDescription << ": "
            << (request->error()->underlyingError ? request->error()->underlyingError->localizedDescription : "");
        // Every failure, whatever its cause, carries this one domain.
        EXPECT_EQ(request->error()->domain, "KLQHTTPRequestErrorDomain");
        // The failure can be reported before the request has wound down; once it has, its body
        // file must be gone.
        EXPECT_TRUE(runMainUntil([&] { return !request->inProgress(); }));
        EXPECT_TRUE(temporaryFolderIsEmpty());
        // Put back at the end of each case, since the next case may not set a cap.
        KLQHTTPRequest::setMaxDecompressedLength(256ull * 1024 * 1024);
    }
}

TEST_F(KLQHTTPRequestTest, TimedOutRequestsAreRetriedAsOftenAsAsked)
{
    auto request = KLQHTTPRequest::requestWithURL(url("/silent?seconds=5"));
    request->setTimeOutSeconds(0.5);
    // Against a server silent for 5 s, each try times out after 0.5 s. retryCount reaches 2, and
    // the delegate still hears a single failure.
    request->setNumberOfTimesToRetryOnTimeout(2);
    auto recorder = run(request);
    EXPECT_EQ(request->retryCount(), 2);
    EXPECT_EQ(recorder->failed, 1);
    EXPECT_EQ(errorCode(*request), KLQHTTPRequestError::RequestTimedOutErrorType);
}

TEST_F(KLQHTTPRequestTest, GzipAnswersAreInflatedInMemoryAndOnDisk)
{
    std::string expected;
    // 11000 bytes of repeated text, so the compressed body is clearly smaller than the inflated
    // one.
    for (int i = 0; i < 1000; ++i)
        expected += "hello gzip ";
    auto inMemory = KLQHTTPRequest::requestWithURL(url("/gzip"));
    run(inMemory);
    EXPECT_TRUE(inMemory->isResponseCompressed());
    EXPECT_LT(inMemory->rawResponseData().size(), expected.size());
    EXPECT_EQ(inMemory->responseData(), expected);

    auto toFile = KLQHTTPRequest::requestWithURL(url("/gzip"));
    auto destination = home_.documents() / "inflated.txt";
    // Inflated into the destination on the way, leaving no temporary file behind.
    toFile->setDownloadDestinationPath(destination);
    auto recorder = run(toFile);
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(fileText(destination), expected);
    EXPECT_TRUE(temporaryFolderIsEmpty());

    // A corrupt body in memory only has no data; on disk it is a failed download.
    auto corrupt = KLQHTTPRequest::requestWithURL(url("/corruptgzip"));
    // In memory, a corrupt body still finishes; only responseData comes back empty.
    EXPECT_EQ(run(corrupt)->finished, 1);
    EXPECT_EQ(corrupt->responseData(), "");
    auto corruptFile = KLQHTTPRequest::requestWithURL(url("/corruptgzip"));
    corruptFile->setDownloadDestinationPath(home_.documents() / "corrupt.txt");
    EXPECT_EQ(run(corruptFile)->failed, 1);
    EXPECT_EQ(errorCode(*corruptFile), KLQHTTPRequestError::FileManagementError);
    // The failed download must not leave a destination behind.
    EXPECT_FALSE(std::filesystem::exists(home_.documents() / "corrupt.txt"));
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(KLQHTTPRequestTest, TextIsReadInTheAnnouncedEncodingOrLatinOne)
{
    // The Latin 1 answer and the UTF-8 answer must both read back as the same UTF-8 text.
    for (const std::string path : { "/latin1", "/utf8" }) {
        SCOPED_TRACE(path);
        auto request = KLQHTTPRequest::requestWithURL(url(path));
        run(request);
        EXPECT_EQ(request->responseString(), "caf\xc3\xa9");
    }
    struct Case {
        std::string charset;
        std::string hex;
        std::optional<std::string> text;
    };
    // `hex` is the raw body and `text` is the UTF-8 expected back, or none when the bytes don't
    // fit the named charset. A quoted name and any letter case are accepted. The utf-16le result
    // is built with an explicit length, because a plain literal would stop at its NUL.
    const Case cases[] = {
        { "windows-1252", "80", "\xe2\x82\xac" },
        { "\"Shift_JIS\"", "93fa967b", "\xe6\x97\xa5\xe6\x9c\xac" },
        { "utf-16le", "41000000", std::string("A\0", 2) },
        { "koi8-r", "c4c1", "\xd0\xb4\xd0\xb0" },
        // A name nobody knows falls back to Latin 1; bytes the named encoding can't hold give no text.
        { "x-unheard-of", "e9", "\xc3\xa9" },
        { "shift_jis", "ff", std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.charset);
        auto request = KLQHTTPRequest::requestWithURL(url("/text?charset=" + test.charset + "&hex=" + test.hex));
        run(request);
        EXPECT_EQ(request->responseString(), test.text);
    }
}

TEST_F(KLQHTTPRequestTest, HeadRequestAsksWithItsMainRequestsHeadersAndTellsItTheLength)
{
    auto main = KLQHTTPRequest::requestWithURL(url("/echo"));
    main->addRequestHeaderValue("X-Probe", "main");
    main->appendPostData("a body the HEAD request must not send");
    // The test expects the HEAD to carry the main request's headers but not its body.
    auto head = main->HEADRequest();
    head->startSynchronous();
    EXPECT_FALSE(head->error());
    EXPECT_EQ(head->requestMethod(), "HEAD");
    EXPECT_EQ(head->responseStatusCode(), 200);
    // The server reflects X-Probe back, so its value shows which headers were sent.
    EXPECT_EQ(head->responseHeader("X-Seen-Probe"), "main");
    EXPECT_TRUE(head->responseData().empty());
    const auto announced = std::stoull(head->responseHeader("Content-Length").value_or("0"));
    EXPECT_GT(announced, 0u);
    // The test expects the main request's contentLength to take the length its HEAD was told.
    EXPECT_EQ(main->contentLength(), announced);
}

TEST_F(KLQHTTPRequestTest, KeepAliveHeaderDecidesHowLongAConnectionIsKept)
{
    struct Case {
        int max;
        bool reusable;
        double keptFor;
    };
    // With max=100 the connection stays reusable and is kept for 15 s; with max=5 the test expects
    // no reuse and a 2 s close time.
    for (const auto& test : { Case { 100, true, 15 }, Case { 5, false, 2 } }) {
        SCOPED_TRACE(test.max);
        auto request = KLQHTTPRequest::requestWithURL(url("/keepalive?max=" + std::to_string(test.max)));
        run(request);
        EXPECT_EQ(request->canUsePersistentConnection(), test.reusable);
        EXPECT_EQ(request->closeStreamTime(), test.keptFor);
    }
}

TEST_F(KLQHTTPRequestTest, CookiesGoOutAndComeBackThroughTheSharedStore)
{
    platform::HTTPCookieStorage::shared().removeAllCookies();
    auto request = KLQHTTPRequest::requestWithURL(url("/cookies"));
    platform::HTTPCookie a;
    a.name = "a";
    a.value = "1";
    platform::HTTPCookie b;
    b.name = "b";
    b.value = "2";
    // The cookies go out as one Cookie header in the order given, and the server answers with that
    // header.
    request->setRequestCookies({ a, b });
    run(request);
    EXPECT_EQ(request->responseString(), "a=1; b=2");
    std::vector<std::string> received;
    for (const auto& cookie : request->responseCookies())
        received.push_back(cookie.name + "=" + cookie.value);
    EXPECT_EQ(received, (std::vector<std::string> { "first=1", "second=two" }));
    // Both cookies the server set enter the session store.
    EXPECT_EQ(KLQHTTPRequest::sessionCookies().size(), 2u);

    // A later request sends them only when cookie persistence is on; otherwise it sends no Cookie
    // header at all.
    for (bool persistent : { true, false }) {
        auto later = KLQHTTPRequest::requestWithURL(url("/cookies"));
        later->setUseCookiePersistance(persistent);
        run(later);
        EXPECT_EQ(later->responseString().value_or(""), persistent ? "first=1; second=two" : "");
    }
    KLQHTTPRequest::clearSession();
    EXPECT_TRUE(KLQHTTPRequest::sessionCookies().empty());
    // The shared store is cleared again so later tests start without these cookies.
    platform::HTTPCookieStorage::shared().removeAllCookies();
}

TEST_F(KLQHTTPRequestTest, LoginDialogAsksTheUserAndANewOneEndsTheOld)
{
    auto window = platform::Window::create(platform::Screen::mainScreen().bounds());
    window->makeKeyAndVisible();
    // Starts a Basic-protected request with the dialog allowed. It waits until a visible dialog is
    // up for this request's path, so a dialog left from an earlier call can't satisfy the wait.
    auto ask = [&](const std::string& path) {
        auto request = KLQHTTPRequest::requestWithURL(url(path));
        request->setShouldPresentAuthenticationDialog(true);
        auto recorder = std::make_shared<Recorder>();
        request->setDelegate(recorder);
        request->start();
        EXPECT_TRUE(runMainUntil([&] {
            auto dialog = KLQAuthenticationDialog::currentDialog();
            return dialog && dialog->loginDialog()->isVisible() && platform::URL::parse(request->url())->path() == path;
        }));
        return std::make_pair(request, recorder);
    };
    auto firstAsk = ask("/basic/first");
    auto first = firstAsk.first;
    auto firstRecorder = firstAsk.second;
    auto firstDialog = KLQAuthenticationDialog::currentDialog();
    // For this Basic challenge the dialog shows the realm as its first header, two fields, and
    // focus in the first field.
    EXPECT_EQ(firstDialog->numberOfSectionsInTableView(), 2);
    EXPECT_EQ(firstDialog->tableViewTitleForFooterInSection(1), "Password will be sent in the clear.");
    EXPECT_EQ(firstDialog->tableViewTitleForHeaderInSection(0), first->authenticationRealm());
    EXPECT_EQ(firstDialog->fields().size(), 2u);
    EXPECT_TRUE(firstDialog->fields()[0]->isEditing());

    // Asking again while the first dialog is up ends the first request with an authentication
    // error and hides that dialog.
    auto secondAsk = ask("/basic/second");
    auto second = secondAsk.first;
    auto secondRecorder = secondAsk.second;
    EXPECT_TRUE(runMainUntil([&] { return firstRecorder->ends() > 0; }));
    EXPECT_EQ(errorCode(*first), KLQHTTPRequestError::AuthenticationErrorType);
    EXPECT_FALSE(firstDialog->loginDialog()->isVisible());

    auto dialog = KLQAuthenticationDialog::currentDialog();
    dialog->fields()[0]->setText("user");
    dialog->fields()[1]->setText("secret");
    // 32,15 lies inside the login button; it is converted to window coordinates for the tap.
    window->tap(dialog->loginButton()->convertPointToView({ 32, 15 }, nullptr));
    EXPECT_TRUE(runMainUntil([&] { return secondRecorder->ends() > 0; }));
    EXPECT_EQ(second->responseStatusCode(), 200);
    EXPECT_EQ(secondRecorder->finished, 1);

    // The session is cleared so the credentials just accepted can't answer the third request
    // before its dialog appears.
    KLQHTTPRequest::clearSession();
    auto thirdAsk = ask("/basic/third");
    auto third = thirdAsk.first;
    auto thirdRecorder = thirdAsk.second;
    window->tap(KLQAuthenticationDialog::currentDialog()->cancelButton()->convertPointToView({ 32, 15 }, nullptr));
    EXPECT_TRUE(runMainUntil([&] { return thirdRecorder->ends() > 0; }));
    EXPECT_EQ(errorCode(*third), KLQHTTPRequestError::AuthenticationErrorType);
    EXPECT_EQ(thirdRecorder->failed, 1);
}

TEST_F(KLQHTTPRequestTest, ABodyMakesAPostAndAnEmptyOneChangesNothing)
{
    struct Case {
        std::string body;
        std::string method;
        bool hasLength;
    };
    // An empty appended body leaves a GET without Content-Length; a single byte makes a POST that
    // sends one.
    for (const auto& test : { Case { "", "GET", false }, Case { "x", "POST", true } }) {
        auto request = KLQHTTPRequest::requestWithURL(url("/echo"));
        request->appendPostData(test.body);
        run(request);
        auto answer = request->responseString().value_or("");
        EXPECT_NE(answer.find("\"method\": \"" + test.method + "\""), std::string::npos) << answer;
        EXPECT_EQ(answer.find("\"content-length\"") != std::string::npos, test.hasLength) << answer;
    }
}

TEST_F(KLQHTTPRequestTest, CancelEndsAtOnceReportsOnceAndLeavesNothingOnDisk)
{
    auto request = KLQHTTPRequest::requestWithURL(url("/endless"));
    auto destination = home_.documents() / "endless.bin";
    request->setDownloadDestinationPath(destination);
    auto recorder = std::make_shared<Recorder>();
    request->setDelegate(recorder);
    request->start();
    // Cancels in the middle of the body, once more than 100000 bytes have arrived.
    ASSERT_TRUE(runMainUntil([&] { return request->totalBytesRead() > 100000; }));
    request->cancel();
    // The failure is checked straight after cancel() with no loop turned, so it must be reported
    // within the call.
    EXPECT_EQ(recorder->failed, 1);
    EXPECT_EQ(errorCode(*request), KLQHTTPRequestError::RequestCancelledErrorType);
    EXPECT_TRUE(runMainUntil([&] { return temporaryFolderIsEmpty(); }));
    // A second cancel must report nothing; the 0.2 s turn gives a late callback the time to show.
    request->cancel();
    platform::RunLoop::current().runFor(0.2);
    EXPECT_EQ(recorder->ends(), 1);
    EXPECT_FALSE(std::filesystem::exists(destination));

    // A cancel stops the connection's call under way: the request's thread lets go long before
    // the time-out, taking its body file with it.
    auto silent = KLQHTTPRequest::requestWithURL(url("/silent?seconds=30"));
    silent->setTimeOutSeconds(60);
    silent->setShouldStreamPostDataFromDisk(true);
    silent->appendPostData("secret body");
    auto silentRecorder = std::make_shared<Recorder>();
    silent->setDelegate(silentRecorder);
    silent->start();
    // Waits until the body is out, so the request is blocked waiting for an answer that won't
    // start for 30 s.
    ASSERT_TRUE(runMainUntil([&] { return silent->totalBytesSent() > 0; }));
    silent->cancel();
    EXPECT_EQ(silentRecorder->failed, 1);
    // The temporary files must go within 5 s, well inside the 30 s silence and the 60 s time-out.
    EXPECT_TRUE(runMainUntil([&] { return temporaryFolderIsEmpty(); }, 5));

    auto finished = KLQHTTPRequest::requestWithURL(url("/echo"));
    auto finishedRecorder = run(finished);
    // Cancelling a finished request changes nothing: no failure and no error.
    finished->cancel();
    EXPECT_EQ(finishedRecorder->failed, 0);
    EXPECT_FALSE(finished->error());
}

TEST_F(KLQHTTPRequestTest, BasicCredentialsBeforeAndAfterAChallenge)
{
    struct Case {
        std::string name;
        std::string password;
        std::string supplied;
        int status;
        int error;
        int asked;
    };
    // `asked` counts the delegate's authentication calls: one after a refused password, none when
    // the right password goes first.
    const Case cases[] = {
        { "wrong password and nobody to ask", "wrong", "", 401, KLQHTTPRequestError::AuthenticationErrorType, 1 },
        { "wrong password, then the delegate's right one", "wrong", "secret", 200, 0, 1 },
        { "right password sent before any challenge", "secret", "", 200, 0, 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        KLQHTTPRequest::clearSession();
        auto request = KLQHTTPRequest::requestWithURL(url("/basic"));
        request->setUsername("user");
        request->setPassword(test.password);
        auto recorder = run(request, test.supplied);
        EXPECT_EQ(request->responseStatusCode(), test.status);
        EXPECT_EQ(errorCode(*request), test.error);
        EXPECT_EQ(recorder->asked, test.asked);
    }
    // Accepted credentials go with the next request to the same server before it is asked.
    auto later = KLQHTTPRequest::requestWithURL(url("/basic/elsewhere"));
    run(later);
    EXPECT_EQ(later->responseStatusCode(), 200);
    // A retry count of 0 shows that the server never had to challenge.
    EXPECT_EQ(later->authenticationRetryCount(), 0);
}

TEST_F(KLQHTTPRequestTest, ChallengesOfEverySchemeAreAnswered)
{
    AuthServer auth("user", "secret", "DOMAIN");
    ASSERT_TRUE(auth.running());
    auto base = "http://127.0.0.1:" + std::to_string(auth.port());
    struct Case {
        std::string path;
        std::string password;
        std::string domain;
        std::string supplied;
        int status;
        int error;
        std::string scheme;
        std::string answer;
    };
    // One row is refused first and then answered by the delegate. The ntlm-loop server keeps
    // challenging, so its row must end at 401 with an authentication error.
    const Case cases[] = {
        { "/digest/md5/a", "secret", "", "", 200, 0, "Digest", "ok digest" },
        { "/digest/sha256/a", "secret", "", "", 200, 0, "Digest", "ok digest" },
        { "/digest/md5/b", "wrong", "", "secret", 200, 0, "Digest", "ok digest" },
        { "/ntlm/a", "secret", "DOMAIN", "", 200, 0, "NTLM", "ok ntlm" },
        { "/ntlm-loop/a", "secret", "DOMAIN", "", 401, KLQHTTPRequestError::AuthenticationErrorType, "NTLM", "" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        KLQHTTPRequest::clearSession();
        auto request = KLQHTTPRequest::requestWithURL(base + test.path);
        request->setUsername("user");
        request->setPassword(test.password);
        request->setDomain(test.domain);
        auto recorder = run(request, test.supplied);
        EXPECT_EQ(request->responseStatusCode(), test.status);
        EXPECT_EQ(errorCode(*request), test.error);
        EXPECT_TRUE(request->responseString().value_or("").starts_with(test.answer));
        if (test.scheme == "NTLM") {
            // Even against a looping server, NTLM may retry no more than twice.
            EXPECT_LE(request->authenticationRetryCount(), 2);
        }
    }

    // An answered Digest challenge goes with the next request to the same server before it is
    // asked, counting on from the same nonce.
    KLQHTTPRequest::clearSession();
    auto first = KLQHTTPRequest::requestWithURL(base + "/digest/md5/first");
    first->setUsername("user");
    first->setPassword("secret");
    run(first);
    ASSERT_EQ(first->responseStatusCode(), 200);
    auto later = KLQHTTPRequest::requestWithURL(base + "/digest/md5/later");
    later->setShouldPresentAuthenticationDialog(false);
    run(later);
    EXPECT_EQ(later->responseStatusCode(), 200);
    EXPECT_EQ(later->authenticationRetryCount(), 0);
    // The first request used nonce count 1, so the later one must send 2.
    EXPECT_EQ(later->responseString().value_or(""), "ok digest MD5 nc=00000002");

    // A proxy's Basic challenge, answered with the request's proxy credentials.
    auto proxied = KLQHTTPRequest::requestWithURL(url("/echo"));
    proxied->setProxyHost("127.0.0.1");
    // The same AuthServer now plays the proxy in front of the echo server.
    proxied->setProxyPort(auth.port());
    proxied->setProxyUsername("user");
    proxied->setProxyPassword("secret");
    run(proxied);
    EXPECT_EQ(proxied->responseStatusCode(), 200);
    EXPECT_TRUE(proxied->responseString().value_or("").starts_with("ok proxied"))
        << proxied->responseString().value_or("");
}

TEST_F(KLQHTTPRequestTest, ProxyRefusingATunnelIsAnsweredWithProxyCredentials)
{
    AuthServer proxy("user", "secret", "DOMAIN");
    NginxServer nginx;
    ASSERT_TRUE(proxy.running());
    ASSERT_TRUE(nginx.running());
    // Trusts nginx's test authority, so the https handshake inside the tunnel succeeds.
    KLQHTTPRequest::setExtraTrustedCertificateAuthorityFile(nginx.certificates().authority);
    std::ofstream(nginx.www() / "tunnelled.txt") << "through the tunnel";
    struct Case {
        std::string name;
        std::string password;
        int status;
        int error;
    };
    // Since the dialog is off, a wrong or empty proxy password ends with the proxy's 407 as status
    // and an authentication error.
    const Case cases[] = {
        { "wrong proxy password", "wrong", 407, KLQHTTPRequestError::AuthenticationErrorType },
        { "no proxy password", "", 407, KLQHTTPRequestError::AuthenticationErrorType },
        // Last: its tunnel stays open in the pool for the next request to the same server.
        { "right proxy password", "secret", 200, 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto request = tunnelledRequest(nginx, proxy, test.password);
        run(request);
        EXPECT_EQ(request->responseStatusCode(), test.status);
        EXPECT_EQ(errorCode(*request), test.error);
        if (test.status == 200) {
            EXPECT_EQ(request->responseString().value_or(""), "through the tunnel");
            EXPECT_EQ(request->proxyAuthenticationScheme(), "Basic");
            EXPECT_EQ(request->proxyAuthenticationRealm(), "proxy");
        }
    }
}

TEST_F(KLQHTTPRequestTest, NTLMProxyOpensTheTunnelWithAllLegsOnOneConnection)
{
    AuthServer proxy("user", "secret", "DOMAIN", "NTLM");
    NginxServer nginx;
    ASSERT_TRUE(proxy.running());
    ASSERT_TRUE(nginx.running());
    KLQHTTPRequest::setExtraTrustedCertificateAuthorityFile(nginx.certificates().authority);
    std::ofstream(nginx.www() / "tunnelled.txt") << "through the tunnel";
    // Both passwords must show NTLM as the proxy scheme; only the right one reaches the file's
    // text.
    for (const std::string password : { "wrong", "secret" }) {
        SCOPED_TRACE(password);
        auto request = tunnelledRequest(nginx, proxy, password);
        request->setProxyDomain("DOMAIN");
        run(request);
        bool right = password == "secret";
        EXPECT_EQ(errorCode(*request), right ? 0 : KLQHTTPRequestError::AuthenticationErrorType);
        EXPECT_EQ(request->proxyAuthenticationScheme(), "NTLM");
        if (right) {
            EXPECT_EQ(request->responseString().value_or(""), "through the tunnel");
        }
    }
}

TEST_F(KLQHTTPRequestTest, KeychainKeepsOnlyAcceptedCredentialsAcrossSessions)
{
    AuthServer auth("user", "secret", "DOMAIN");
    ASSERT_TRUE(auth.running());
    // Each attempt clears the session, so only the keychain can carry credentials from one attempt
    // to the next. An empty password also sends an empty username.
    auto attempt = [&](const std::string& path, const std::string& password, bool keychain) {
        KLQHTTPRequest::clearSession();
        auto request = KLQHTTPRequest::requestWithURL(
            "http://127.0.0.1:" + std::to_string(auth.port()) + "/digest/md5/" + path);
        request->setUsername(password.empty() ? "" : "user");
        request->setPassword(password);
        request->setUseKeychainPersistance(keychain);
        request->setShouldPresentAuthenticationDialog(false);
        run(request);
        return request;
    };
    auto refused = attempt("a", "wrong", true);
    EXPECT_EQ(refused->responseStatusCode(), 401);
    const auto realm = refused->authenticationRealm();
    // A refused password is never saved.
    EXPECT_FALSE(KLQHTTPRequest::savedCredentialsForHost("127.0.0.1", auth.port(), "http", realm));

    EXPECT_EQ(attempt("b", "secret", true)->responseStatusCode(), 200);
    auto saved = KLQHTTPRequest::savedCredentialsForHost("127.0.0.1", auth.port(), "http", realm);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->user, "user");
    EXPECT_EQ(saved->password, "secret");
    // A later session answers from the keychain, but only a request allowed to use it.
    EXPECT_EQ(attempt("c", "", true)->responseStatusCode(), 200);
    EXPECT_EQ(attempt("d", "", false)->responseStatusCode(), 401);

    EXPECT_TRUE(KLQHTTPRequest::removeCredentialsForHost("127.0.0.1", auth.port(), "http", realm));
    EXPECT_FALSE(KLQHTTPRequest::savedCredentialsForHost("127.0.0.1", auth.port(), "http", realm));
    EXPECT_EQ(attempt("e", "", true)->responseStatusCode(), 401);
    // Removing an entry that is already gone still returns true.
    EXPECT_TRUE(KLQHTTPRequest::removeCredentialsForHost("127.0.0.1", auth.port(), "http", realm));

    // A proxy's entry is its own: neither a server's lookup nor its removal reaches it.
    ASSERT_TRUE(
        KLQHTTPRequest::saveCredentialsForProxy({ "proxyuser", "proxysecret", {} }, "127.0.0.1", 3128, "proxy"));
    EXPECT_FALSE(KLQHTTPRequest::savedCredentialsForHost("127.0.0.1", 3128, "http", "proxy"));
    EXPECT_TRUE(KLQHTTPRequest::removeCredentialsForHost("127.0.0.1", 3128, "http", "proxy"));
    auto proxy = KLQHTTPRequest::savedCredentialsForProxy("127.0.0.1", 3128, "proxy");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->password, "proxysecret");
    EXPECT_TRUE(KLQHTTPRequest::removeCredentialsForProxy("127.0.0.1", 3128, "proxy"));
    EXPECT_FALSE(KLQHTTPRequest::savedCredentialsForProxy("127.0.0.1", 3128, "proxy"));
}

TEST_F(KLQHTTPRequestTest, LargeDownloadOverTLSGoesStraightToTheFile)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.running());
    KLQHTTPRequest::setExtraTrustedCertificateAuthorityFile(nginx.certificates().authority);
    // 8 MiB of pseudo-random bytes from seed 7, the same on every run and hard to compress.
    std::string content(8 * 1024 * 1024, '\0');
    std::mt19937 random(7);
    for (auto& byte : content)
        byte = static_cast<char>(random());
    std::ofstream(nginx.www() / "large.bin", std::ios::binary) << content;

    auto request = KLQHTTPRequest::requestWithURL(
        "https://localhost:" + std::to_string(nginx.httpsPort()) + "/large.bin");
    auto destination = home_.documents() / "large.bin";
    request->setDownloadDestinationPath(destination);
    auto recorder = run(request);
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(request->contentLength(), content.size());
    // The body went to the file and none of it was kept in memory.
    EXPECT_TRUE(request->rawResponseData().empty());
    EXPECT_TRUE(fileText(destination) == content);
    EXPECT_TRUE(temporaryFolderIsEmpty());

    // The next request to the same server comes on the same kept-alive connection.
    std::string connections[2];
    for (auto& connection : connections) {
        auto again = KLQHTTPRequest::requestWithURL(
            "https://localhost:" + std::to_string(nginx.httpsPort()) + "/connection");
        run(again);
        connection = again->responseString().value_or("");
    }
    // Compares each answer's first word, taken as the connection's identity; equal words mean the
    // connection was reused.
    EXPECT_EQ(connections[0].substr(0, connections[0].find(' ')), connections[1].substr(0, connections[1].find(' ')));
    // An empty path removes the extra trusted authority, so later tests don't trust it.
    KLQHTTPRequest::setExtraTrustedCertificateAuthorityFile({});
}

// What the exit does while the main loop turns no more: a request whose thread has finished or
// failed and waits there to tell its delegate lets go when stopped, not when the exit's patience
// is over, and its delegate is never told.
TEST_F(KLQHTTPRequestTest, StoppingAtExitLetsGoOfARequestWaitingForTheMainLoop)
{
    // One address redirects once and one is refused on port 1; both must reach complete() on their
    // own threads.
    for (const auto& address : { url("/redirect/1"), std::string("http://127.0.0.1:1/") }) {
        auto recorder = std::make_shared<Recorder>();
        auto request = KLQHTTPRequest::requestWithURL(address);
        request->setDelegate(recorder);
        request->start();
        const auto watchdog = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls without turning the main loop, so the delegate's end stays queued for the main
        // thread.
        while (!request->complete() && std::chrono::steady_clock::now() < watchdog)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(request->complete()) << address;
        // True only if every running request lets go within 30 s.
        EXPECT_TRUE(KLQRunningRequests::shared().stopAll(std::chrono::seconds(30))) << address;

        bool turned = false;
        // The marker runs after anything queued before it, so once it has run, no end reached the
        // delegate.
        platform::RunLoop::main().post([&] { turned = true; });
        ASSERT_TRUE(runMainUntil([&] { return turned; }));
        EXPECT_EQ(recorder->ends(), 0) << address;
    }
}

// The same with requests caught at every stage: connecting, reading, redirected, finished, failed.
TEST_F(KLQHTTPRequestTest, RequestsStoppedAtAnyStageAllLetGoAndTellNobody)
{
    std::mt19937 random(5);
    for (int round = 0; round < 10; ++round) {
        auto recorder = std::make_shared<Recorder>();
        std::vector<std::shared_ptr<KLQHTTPRequest>> requests;
        for (int i = 0; i < 16; ++i) {
            const char* paths[] = { "/redirect/3", "/trickle", "/redirect/0" };
            // Every fourth request (i = 3, 7, 11, 15, so 4 of 16) goes to the refused port 1. The
            // others cycle through a redirect chain, a trickling answer and /redirect/0.
            auto address = i % 4 == 3 ? std::string("http://127.0.0.1:1/") : url(paths[i % 3]);
            requests.push_back(KLQHTTPRequest::requestWithURL(address));
            requests.back()->setDelegate(recorder);
            requests.back()->start();
        }
        // Spreads the stop over the requests' stages; the verdicts do not depend on where it lands.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        EXPECT_TRUE(KLQRunningRequests::shared().stopAll(std::chrono::seconds(30)));
        bool turned = false;
        platform::RunLoop::main().post([&] { turned = true; });
        ASSERT_TRUE(runMainUntil([&] { return turned; }));
        EXPECT_EQ(recorder->ends(), 0);
    }
}

// Ends the process with `count` requests for answers that trickle in under way: half of them
// reading their answers, the other half just started. The home and the server are static, so that
// the exit ends them as well, after what the requests made.
[[noreturn]] void exitWithRequestsUnderWay(int count)
{
    static TestHome home;
    static RequestTestServer server;
    std::vector<std::shared_ptr<KLQHTTPRequest>> requests;
    auto startSome = [&](int some) {
        // Starts no more once the server has stopped running.
        for (int i = 0; i < some && server.running(); ++i) {
            requests.push_back(KLQHTTPRequest::requestWithURL(server.url("/trickle")));
            requests.back()->start();
        }
    };
    startSome(count / 2);
    // False if nothing started or the 120 s wait ran out; exit code 2 then fails the
    // ExitedWithCode(0) check.
    bool reading = !requests.empty()
        && runMainUntil(
            [&] {
                return std::all_of(requests.begin(), requests.end(),
                    [](const auto& request) { return request->totalBytesRead() > 0; });
            },
            120);
    // The second half has only just started when the process exits.
    startSome(count - count / 2);
    // std::exit runs the static destructors of the server and the home while every request is
    // still under way.
    std::exit(reading ? 0 : 2);
}

TEST(KLQHTTPRequestExitTest, ExitWithRequestsUnderWayLeavesNoThreadAmongDestroyedObjects)
{
    // A fresh process, not a copy of this one with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 300 requests: 150 reading and 150 just started. The child must exit with 0, and its output
    // must not contain "Sanitizer" or "runtime error".
    EXPECT_EXIT(exitWithRequestsUnderWay(300), testing::ExitedWithCode(0),
        testing::Not(testing::ContainsRegex("Sanitizer|runtime error")));
}

}
