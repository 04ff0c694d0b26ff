// The request client against a server that misbehaves on purpose (hostile_server.py): each case
// ends as it should, with the right error, after the number of requests the server should see, and
// in bounded time.
#include "RequestTestServer.h"

#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQHTTPRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQTemporaryFile.h"
#include "Platform/Foundation/HTTPConnectionPool.h"
#include "Support/ConsoleCapture.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>

using namespace pelmo::test;

namespace {

// Reads the whole file as bytes; a file that can't be opened gives an empty string.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Folds a missing error into 0, so each case compares a single int and 0 means the request
// finished.
int errorCode(const KLQHTTPRequest& request)
{
    auto error = request.error();
    return error ? error->code : 0;
}

class KLQHTTPRequestHostileServerTest : public ::testing::Test {
protected:
    // One server serves the whole suite: it starts before the first test and is deleted after the
    // last, and each test only checks that it still runs.
    static void SetUpTestSuite() { server_ = new RequestTestServer("hostile_server.py"); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    // Clears the session and the pool's idle connections, so no state or kept-alive socket from an
    // earlier test reaches this one.
    void SetUp() override
    {
        ASSERT_TRUE(server_->running());
        KLQHTTPRequest::clearSession();
        platform::HTTPConnectionPool::shared().closeIdleConnections();
    }
    // Requests the server has seen in `mode`.
    int seen(const std::string& mode) const
    {
        // Reads `<mode>.count` from the server's folder; an absent or empty file counts as 0, and
        // std::stoi throws on text that is not a number.
        auto text = fileText(server_->folder() / (mode + ".count"));
        return text.empty() ? 0 : std::stoi(text);
    }
    std::string url(const std::string& path) const { return server_->url(path); }
    // A GET that leaves a kept-alive connection to the server in the pool.
    void primeConnection(const std::string& path)
    {
        // The helper's ASSERTs return only from this helper. They fail the test unless exactly one
        // idle connection is pooled, ready for the case's request.
        auto prime = KLQHTTPRequest::requestWithURL(url(path));
        prime->startSynchronous();
        ASSERT_FALSE(prime->error());
        ASSERT_EQ(platform::HTTPConnectionPool::shared().idleCount(), 1u);
    }

    TestHome home_;
    static RequestTestServer* server_;
};

RequestTestServer* KLQHTTPRequestHostileServerTest::server_ = nullptr;

// One hostile scenario: the path picks the server's behaviour, setUp shapes the request, and the
// other fields give the outcome expected.
struct Case {
    std::string name;
    // The text between the leading '/' and any '?' names the server mode whose request count
    // `seen` is compared with.
    std::string path;
    std::function<void(KLQHTTPRequest&)> setUp;
    // Sent first, leaving a kept-alive connection for the case's request.
    std::string primePath;
    int code; // 0: the request finished
    int status; // when it finished
    int seen; // requests the server saw in the path's mode
    // Strict upper bound on the request's wall time; reaching it fails the case.
    double seconds;
    // Extra assertions on the ended request, run after the common checks.
    std::function<void(const KLQHTTPRequest&)> check = nullptr;
    // Run by start() and waited for, so that a request that would run for ever ends the case
    // after `seconds` instead of hanging it.
    bool waited = false;
};

// A small body, which makes the request a POST.
void post(KLQHTTPRequest& request)
{
    request.appendPostData("photo=1");
}

// A one-second time-out, so the silent cases end well inside their 4-second bound.
void quickTimeOut(KLQHTTPRequest& request)
{
    request.setTimeOutSeconds(1);
}

}

TEST_F(KLQHTTPRequestHostileServerTest, EveryHostileAnswerEndsAsItShould)
{
    using E = KLQHTTPRequestError;
    auto credentials = [](KLQHTTPRequest& request) {
        request.setUsername("user");
        request.setPassword("secret");
    };
    // 4 << 20 is 4194304 bytes. The server can then answer 413 while the body is still being sent.
    auto bigUpload = [](KLQHTTPRequest& request) { request.appendPostData(std::string(4 << 20, 'x')); };
    auto viaScript = [this](KLQHTTPRequest& request) { request.setPACurl(url("/pac")); };
    // 16 << 20 is 16777216 bytes, with a 10-second time-out. The check expects the server to
    // answer with that count and totalBytesSent to match it.
    auto hugeUpload = [](KLQHTTPRequest& request) {
        request.appendPostData(std::string(16 << 20, 'x'));
        request.setTimeOutSeconds(10);
    };
    // Lives outside the table, so the last case's check can read what was printed while its
    // request ran.
    std::unique_ptr<ConsoleCapture> console;
    // The expected `seen` counts pin down the retry rules. A GET on a dropped kept-alive
    // connection reaches the server twice and a POST once. The redirect loop is seen 6 times and
    // stale Digest 3 times. The proxied case is seen 0 times in direct mode.
    const Case cases[] = {
        { "POST on a kept-alive connection the server drops is not sent again", "/dropfirst-post", post, "/ok-a",
            E::ConnectionFailureErrorType, 0, 1, 10 },
        { "GET on a kept-alive connection the server drops goes once more", "/dropfirst-get", nullptr, "/ok-b", 0, 200,
            2, 10 },
        { "POST to a silent kept-alive connection times out once", "/silent-post",
            [](KLQHTTPRequest& request) {
                post(request);
                quickTimeOut(request);
            },
            "/ok-c", E::RequestTimedOutErrorType, 0, 1, 4 },
        { "silent server", "/silent-get", quickTimeOut, "", E::RequestTimedOutErrorType, 0, 1, 4 },
        { "Digest asking again and again with stale=true", "/stale", credentials, "", E::AuthenticationErrorType, 0, 3,
            10 },
        { "407 from a server without a proxy is an ordinary answer", "/proxyauth", nullptr, "", 0, 407, 1, 10 },
        { "stray answer waiting on an idle connection", "/ok-afterstray", nullptr, "/stray", 0, 200, 1, 10,
            [](const KLQHTTPRequest& request) { EXPECT_EQ(request.responseString(), "ok"); } },
        { "server answering 413 before the upload's end", "/upload413", bigUpload, "", 0, 413, 1, 10,
            [](const KLQHTTPRequest& request) { EXPECT_EQ(request.responseString(), "too large"); } },
        { "redirect to a file", "/tofile", nullptr, "", E::UnableToCreateRequestErrorType, 0, 1, 10,
            [](const KLQHTTPRequest& request) {
                // The error names the refused target, and the 302 that asked for it is still the
                // status.
                EXPECT_NE(request.error()->localizedDescription.find("file:///etc/passwd"), std::string::npos);
                EXPECT_EQ(request.responseStatusCode(), 302);
            } },
        { "redirect to ftp", "/toftp", nullptr, "", E::UnableToCreateRequestErrorType, 0, 1, 10 },
        { "redirect to the application's own scheme", "/toapp", nullptr, "", E::UnableToCreateRequestErrorType, 0, 1,
            10 },
        { "redirect to a malformed address", "/tomalformed", nullptr, "", E::UnableToCreateRequestErrorType, 0, 1, 10 },
        { "redirect loop", "/loop", nullptr, "", E::TooMuchRedirectionErrorType, 0, 6, 10 },
        { "two different Location fields", "/twolocations", nullptr, "", E::ConnectionFailureErrorType, 0, 1, 10 },
        { "NUL in a chunked trailer", "/nultrailer", nullptr, "", E::ConnectionFailureErrorType, 0, 1, 10 },
        { "folded header line", "/folded", nullptr, "", 0, 200, 1, 10,
            [](const KLQHTTPRequest& request) { EXPECT_EQ(request.responseHeader("X-Folded"), "one two"); } },
        { "unknown transfer coding", "/identityx", nullptr, "", E::ConnectionFailureErrorType, 0, 1, 10 },
        { "length that is no number", "/badlength", nullptr, "", E::ConnectionFailureErrorType, 0, 1, 10 },
        { "body shorter than its length", "/shortbody", nullptr, "", E::ConnectionFailureErrorType, 0, 1, 10 },
        { "HTTP/1.0 body ended by the close", "/http10", nullptr, "", 0, 200, 1, 10,
            [](const KLQHTTPRequest& request) { EXPECT_EQ(request.responseString(), "old server body"); } },
        { "endless header lines", "/endlessheaders", nullptr, "", E::ConnectionFailureErrorType, 0, 1, 10 },
        { "endless chunks", "/endlesschunks", nullptr, "", E::FileManagementError, 0, 1, 30 },
        { "gzip bomb", "/bomb", nullptr, "", E::FileManagementError, 0, 1, 30,
            [](const KLQHTTPRequest& request) {
                // The error text must say the inflated body grew past the limit.
                EXPECT_NE(request.error()->localizedDescription.find("larger than"), std::string::npos);
            } },
        { "proxy named by an auto-configuration script", "/ok-viaproxy", viaScript, "", 0, 200, 0, 10,
            [this](const KLQHTTPRequest&) { EXPECT_EQ(seen("proxied-ok-viaproxy"), 1); } },
        { "100 Continue nobody asked for while the body goes", "/unaskedcontinue", hugeUpload, "", 0, 200, 1, 120,
            [](const KLQHTTPRequest& request) {
                // The server answers with the byte count it received, here 16777216.
                EXPECT_EQ(request.responseString(), std::to_string(16 << 20));
                EXPECT_EQ(request.totalBytesSent(), 16u << 20);
            } },
        { "auto-configuration script backtracking in a regular expression goes direct", "/ok-viaregexp",
            [this](KLQHTTPRequest& request) { request.setPACurl(url("/pacregexp")); }, "", 0, 200, 1, 120,
            [&console](const KLQHTTPRequest&) {
                // Reads both streams, because the time-out message may go to either one.
                auto told = console->output() + console->error();
                EXPECT_NE(told.find("the script ran out of time"), std::string::npos) << told;
            },
            true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Repeated for each case and not only in SetUp, since all cases run inside this one test
        // and each needs an empty pool and a fresh session.
        KLQHTTPRequest::clearSession();
        platform::HTTPConnectionPool::shared().closeIdleConnections();
        if (!test.primePath.empty())
            primeConnection(test.primePath);
        // Waits until the server marks its stray answer as sent, so it is already waiting on the
        // idle connection when the case's request reuses it.
        if (test.primePath == "/stray") {
            ASSERT_TRUE(runMainUntil([&] { return std::filesystem::exists(server_->folder() / "stray.sent"); }));
        }
        // Created after priming, so it can take the primed connection from the pool.
        auto request = KLQHTTPRequest::requestWithURL(url(test.path));
        if (test.setUp)
            test.setUp(*request);
        console.reset(); // the last case's capture lets go of the console before the next takes it
        console = std::make_unique<ConsoleCapture>();
        auto began = std::chrono::steady_clock::now();
        if (test.waited) {
            request->start();
            EXPECT_TRUE(runMainUntil([&] { return request->complete() && !request->inProgress(); }, test.seconds));
        } else {
            request->startSynchronous();
        }
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // On a mismatch, prints the error's text.
        EXPECT_EQ(errorCode(*request), test.code)
            << (request->error() ? request->error()->localizedDescription : std::string());
        // Status is compared only for requests that finished; the failing rows hold 0 there.
        if (test.code == 0) {
            EXPECT_EQ(request->responseStatusCode(), test.status);
        }
        // For "/ok-a" this gives "ok-a". Without a '?', find returns npos, and npos - 1 as a
        // length just takes the rest of the path.
        auto mode = test.path.substr(1, test.path.find('?') - 1);
        EXPECT_EQ(seen(mode), test.seen);
        // `took` times only the request itself, not priming or setUp.
        EXPECT_LT(took, test.seconds);
        if (test.check)
            test.check(*request);
    }
}

// Each case starts from a partial file holding the first 30 of 100 bytes. Whether the server
// honours the range, ignores it or redirects first, a finished download must leave exactly the 100
// bytes.
TEST_F(KLQHTTPRequestHostileServerTest, AResumedDownloadAppendsOnlyToTheRangeAskedFor)
{
    struct ResumeCase {
        const char* name;
        const char* path;
        int code; // 0: the download finished
        std::string expected; // the destination's text; none for a failure
    };
    std::string whole;
    // 100 bytes: ten copies of the ten digits.
    for (int i = 0; i < 10; ++i)
        whole += "0123456789";
    const ResumeCase cases[] = {
        { "range honoured", "/range/honour", 0, whole },
        { "range ignored", "/range/ignore", 0, whole },
        { "redirected first", "/range/moved", 0, whole },
        { "server busy", "/range/busy", KLQHTTPRequestError::ConnectionFailureErrorType, "" },
        { "range refused", "/range/unsatisfiable", KLQHTTPRequestError::ConnectionFailureErrorType, "" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Both paths are reused by every case; removing the destination and rewriting the partial
        // file reset them.
        auto partial = home_.root() / "partial.download";
        auto destination = home_.root() / "whole.bin";
        std::filesystem::remove(destination);
        {
            std::ofstream out(partial, std::ios::binary);
            out << whole.substr(0, 30);
        }
        // Resume needs a temporary path to append to as well as the destination the download ends
        // in.
        auto request = KLQHTTPRequest::requestWithURL(url(test.path));
        request->setAllowResumeForFileDownloads(true);
        request->setTemporaryFileDownloadPath(partial);
        request->setDownloadDestinationPath(destination);
        request->startSynchronous();
        // The busy and unsatisfiable servers must end with a connection failure.
        EXPECT_EQ(errorCode(*request), test.code);
        if (test.code == 0) {
            EXPECT_EQ(fileText(destination), test.expected);
            continue;
        }
        // A refusal leaves the partial file to resume from later, and writes no destination.
        EXPECT_EQ(fileText(partial), whole.substr(0, 30));
        // On failure no destination is written at all, not even the 30 bytes.
        EXPECT_FALSE(std::filesystem::exists(destination));
    }
}

// Runs only when the home folder and /dev/shm are on different devices (compared by st_dev), so
// that finishing the download has to cross file systems.
TEST_F(KLQHTTPRequestHostileServerTest, ADownloadMovesToAnotherFileSystem)
{
    struct stat home {
    }, shared {};
    if (::stat(home_.root().c_str(), &home) != 0 || ::stat("/dev/shm", &shared) != 0 || home.st_dev == shared.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    // Named by process id, so parallel runs don't collide in the shared /dev/shm.
    auto destination = std::filesystem::path("/dev/shm") / ("pelmo-move-" + std::to_string(::getpid()));
    auto request = KLQHTTPRequest::requestWithURL(url("/http10"));
    request->setDownloadDestinationPath(destination);
    request->startSynchronous();
    EXPECT_FALSE(request->error());
    EXPECT_EQ(fileText(destination), "old server body");
    // The file is removed here because it lies outside the test home.
    std::filesystem::remove(destination);
}

// 200 replies of 20 cookies make 4000 cookies. These go to reply % 70, so hosts 0 to 59 get 3
// replies (60 cookies) and hosts 60 to 69 get 2 replies (40 cookies).
TEST(KLQHTTPRequestSessionCookiesTest, AFloodOfCookiesStaysWithinTheLimitsAndDeletionsDelete)
{
    KLQHTTPRequest::clearSession();
    auto now = std::chrono::system_clock::now();
    // 70 domains, most of them over their limit, and more cookies in all than the jar keeps.
    for (int reply = 0; reply < 200; ++reply) {
        for (int i = 0; i < 20; ++i) {
            platform::HTTPCookie cookie;
            cookie.name = "c" + std::to_string(reply) + "-" + std::to_string(i);
            cookie.value = "v";
            cookie.domain = "host" + std::to_string(reply % 70) + ".example";
            cookie.path = "/";
            KLQHTTPRequest::addSessionCookie(cookie);
        }
    }
    auto cookies = KLQHTTPRequest::sessionCookies();
    // Both the store's overall limit and the limit per domain must hold after the flood.
    EXPECT_LE(cookies.size(), platform::HTTPCookie::maxInAll);
    for (int host = 0; host < 70; ++host) {
        auto domain = "host" + std::to_string(host) + ".example";
        // count_if returns a difference_type, so the limit is cast to long to compare like with
        // like.
        EXPECT_LE(std::count_if(cookies.begin(), cookies.end(), [&](const auto& c) { return c.domain == domain; }),
            static_cast<long>(platform::HTTPCookie::maxPerDomain));
    }
    // Adding a stored cookie again with an expiry an hour in the past must delete it and not store
    // it. The count drops by exactly one and no remaining cookie matches it.
    auto kept = cookies.back();
    kept.expires = now - std::chrono::hours(1);
    KLQHTTPRequest::addSessionCookie(kept);
    auto after = KLQHTTPRequest::sessionCookies();
    EXPECT_EQ(after.size(), cookies.size() - 1);
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const auto& c) { return c.isSameCookie(kept); }));
}
