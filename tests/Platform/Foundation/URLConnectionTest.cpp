/*
 * Runs URLConnection loads end to end against local servers: nginx for https, ScriptedServer,
 * whose handler runs for each accepted socket, and AuthServer for authentication. Recorder is the
 * delegate. It turns each callback into a string event, folds runs of data or sent callbacks into
 * one, checks that events come on the main loop, and has hooks that let a test cancel or answer
 * inside an event. The fixture's run starts a load, turns the loop until the load ends, then turns
 * it a little longer so stray events would still be recorded. TearDown keeps pooled connections
 * and the extra trusted authority from reaching the next test.
 */
#include "HTTPTestServers.h"

#include "Platform/Foundation/HTTPBodySource.h"
#include "Platform/Foundation/HTTPClientConnection.h"
#include "Platform/Foundation/HTTPConnectionPool.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URLAuthenticationChallenge.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"

#include "Support/TestHome.h"
#include "Support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

using namespace platform;
using namespace pelmo::test;

namespace {

// Writes down every event, and lets a test act inside one.
class Recorder : public URLConnectionDelegate {
public:
    // The response is copied for later checks before the hook runs, so a test can cancel from
    // inside this event.
    void connectionDidReceiveResponse(URLConnection& connection, const URLResponse& response) override
    {
        note("response " + std::to_string(response.statusCode));
        this->response = response;
        if (onResponse)
            onResponse(connection);
    }
    void connectionDidReceiveData(URLConnection& connection, std::string_view data) override
    {
        // Consecutive data callbacks count as one "data" event, so expected lists do not depend on
        // how the body was split into reads; `body` still gathers every byte.
        if (events.empty() || events.back() != "data")
            note("data");
        body += data;
        if (onData)
            onData(connection);
    }
    void connectionDidSendBodyData(
        URLConnection& connection, std::uint64_t written, std::uint64_t total, std::uint64_t expected) override
    {
        // `sentSum` adds up each report's `written`, while `sentTotal` and `sentExpected` keep
        // only the last report. For a 100000-byte upload, all three should end at 100000.
        if (events.empty() || events.back() != "sent")
            note("sent");
        sentSum += written;
        sentTotal = total;
        sentExpected = expected;
        if (onSent)
            onSent(connection);
    }
    void connectionDidReceiveAuthenticationChallenge(
        URLConnection& connection, URLAuthenticationChallenge& challenge) override
    {
        // The event carries the failure count, such as "challenge 1" after one wrong password.
        // Without a hook, the base class's handling answers the challenge.
        note("challenge " + std::to_string(challenge.previousFailureCount()));
        challenges.push_back(challenge);
        if (onChallenge)
            onChallenge(connection, challenge);
        else
            URLConnectionDelegate::connectionDidReceiveAuthenticationChallenge(connection, challenge);
    }
    void connectionDidFinishLoading(URLConnection&) override { note("finish"); }
    void connectionDidFailWithError(URLConnection&, const URLError& error) override
    {
        note("fail " + std::to_string(error.code));
    }

    void note(std::string event)
    {
        // Every event comes on the thread that started the connection.
        EXPECT_TRUE(RunLoop::main().isCurrent()) << event;
        events.push_back(std::move(event));
    }
    // A load has ended once its last event is "finish" or starts with "fail".
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back().starts_with("fail")); }

    std::vector<std::string> events;
    std::string body;
    std::optional<URLResponse> response;
    std::vector<URLAuthenticationChallenge> challenges;
    std::uint64_t sentSum = 0, sentTotal = 0, sentExpected = 0;
    std::function<void(URLConnection&)> onResponse, onData, onSent;
    std::function<void(URLConnection&, URLAuthenticationChallenge&)> onChallenge;
};

URL url(const std::string& text)
{
    return *URL::parse(text);
}

std::string loopback(std::uint16_t port, const std::string& path = "/")
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// The request head a server read, kept for the test.
class Heads {
public:
    void add(std::string head)
    {
        std::lock_guard lock(mutex_);
        heads_.push_back(std::move(head));
    }
    std::vector<std::string> all()
    {
        std::lock_guard lock(mutex_);
        return heads_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> heads_;
};

// Looks for the exact spelling "Content-Length: ", 16 characters, and stoul reads the digits after
// it up to the CR. "Content-Length: 3\r\n" gives 3; a head without the field gives 0.
std::size_t contentLength(const std::string& head)
{
    auto at = head.find("Content-Length: ");
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
}

class URLConnectionTest : public HomeTest {
protected:
    void TearDown() override
    {
        // Closes idle pooled connections so that no load in the next test reuses a socket from
        // this one, and clears the extra trusted authority set by https tests.
        HTTPConnectionPool::shared().closeIdleConnections();
        URLConnection::setExtraTrustedCertificateAuthority("");
    }

    // `silently` reads up to 1 MiB and never answers; `answeringOk` reads the head and replies
    // with a 2-byte "ok" body, then closes.
    static void silently(asio::ip::tcp::socket& socket, int) { (void)readBytes(socket, 1 << 20); }
    static void answeringOk(asio::ip::tcp::socket& socket, int)
    {
        (void)readHead(socket);
        writeBytes(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok");
    }

    // Loads that would wait for the server's answer far longer than any test does.
    static std::vector<std::shared_ptr<URLConnection>> startStalled(const ScriptedServer& server, int count)
    {
        std::vector<std::shared_ptr<URLConnection>> stalled;
        for (int i = 0; i < count; ++i) {
            URLRequest request(url(loopback(server.port(), "/" + std::to_string(i))));
            // 300 s keeps these loads waiting for the whole test instead of timing out.
            request.timeoutInterval = 300;
            stalled.push_back(URLConnection::create(std::move(request), std::make_shared<Recorder>()));
            stalled.back()->start();
        }
        return stalled;
    }
    static bool allRunning(const std::vector<std::shared_ptr<URLConnection>>& connections)
    {
        return std::all_of(connections.begin(), connections.end(), [](auto& c) { return c->isRunning(); });
    }
    // Cancels each load, then turns the current loop for up to 60 s until none is running; if the
    // wait runs out, the test fails without stopping.
    static void cancelAll(const std::vector<std::shared_ptr<URLConnection>>& connections)
    {
        for (auto& connection : connections)
            connection->cancel();
        EXPECT_TRUE(RunLoop::current().runUntil(
            [&] {
                return std::none_of(connections.begin(), connections.end(), [](auto& c) { return c->isRunning(); });
            },
            60));
    }

    // Starts the connection and turns the loop until its last event, or its thread ends after a cancel.
    std::shared_ptr<URLConnection> run(URLRequest request, const std::shared_ptr<Recorder>& recorder)
    {
        auto connection = URLConnection::create(std::move(request), recorder);
        connection->start();
        // The wait ends either way, because a load cancelled from a hook stops running without a
        // "finish" or "fail" event.
        EXPECT_TRUE(RunLoop::current().runUntil([&] { return recorder->ended() || !connection->isRunning(); }, 30));
        // Whatever its thread queued before it ended must still be dropped.
        RunLoop::current().runFor(0.05);
        return connection;
    }
};

TEST_F(URLConnectionTest, GetsAndPostsWithEventsOnTheStartingThread)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.running());
    // 300000 bytes, yet the expected events hold one "data", because Recorder folds consecutive
    // data callbacks.
    std::string page(300000, 'p');
    std::ofstream(nginx.www() / "page.txt") << page;
    // Lets the load trust the certificate nginx serves for localhost.
    URLConnection::setExtraTrustedCertificateAuthority(nginx.certificates().authority.string());
    auto get = std::make_shared<Recorder>();
    run(URLRequest(url("https://localhost:" + std::to_string(nginx.httpsPort()) + "/page.txt")), get);
    EXPECT_EQ(get->events, (std::vector<std::string> { "response 200", "data", "finish" }));
    EXPECT_EQ(get->body, page);
    EXPECT_EQ(get->response->expectedContentLength, page.size());

    Heads heads;
    // The echo server reads exactly Content-Length bytes and sends them back, so matching bodies
    // show the upload arrived whole.
    ScriptedServer echo([&](asio::ip::tcp::socket& socket, int) {
        auto head = readHead(socket);
        auto body = readBytes(socket, contentLength(head));
        heads.add(head);
        writeBytes(socket,
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
                + body);
    });
    const std::string payload(100000, 'u');
    // Covers both upload paths, an in-memory body and a StringSource with its stated length; each
    // must report the same progress and events.
    for (bool fromSource : { false, true }) {
        SCOPED_TRACE(fromSource);
        URLRequest post(url(loopback(echo.port(), "/upload")));
        post.method = "POST";
        if (fromSource) {
            post.bodySource = std::make_shared<StringSource>(payload);
            post.bodySourceLength = payload.size();
        } else {
            post.body = payload;
        }
        auto recorder = std::make_shared<Recorder>();
        run(post, recorder);
        EXPECT_EQ(recorder->events, (std::vector<std::string> { "sent", "response 200", "data", "finish" }));
        EXPECT_EQ(recorder->body, payload);
        EXPECT_EQ(recorder->sentSum, payload.size());
        EXPECT_EQ(recorder->sentTotal, payload.size());
        EXPECT_EQ(recorder->sentExpected, payload.size());
    }
}

TEST_F(URLConnectionTest, NeverSendsCredentialsAfterAStepDownToPlainHTTP)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.running());
    URLConnection::setExtraTrustedCertificateAuthority(nginx.certificates().authority.string());
    auto secure = "https://localhost:" + std::to_string(nginx.httpsPort());
    // Straight there, and back at the same https address after a hop over http.
    const std::pair<std::string, std::string> cases[] = {
        { "/headers", "authorization=Bearer t0ken" },
        { "/downgrade", "authorization=" },
    };
    for (const auto& [path, expected] : cases) {
        URLRequest request(url(secure + path));
        request.headerFields = { { "Authorization", "Bearer t0ken" } };
        auto recorder = std::make_shared<Recorder>();
        run(request, recorder);
        EXPECT_EQ(recorder->body, expected) << path;
        // In both cases the final response comes from /headers. Only the empty Authorization shows
        // that the hop over http dropped the header.
        EXPECT_EQ(recorder->response->url.string(), secure + "/headers");
    }
}

TEST_F(URLConnectionTest, ReportsFailuresWithThePlatformCodes)
{
    // Threads left idle by earlier tests would take the request without a new one.
    ASSERT_TRUE(RunLoop::current().runUntil([] { return threadsNamed("URL connection") == 0; }, 60));
    auto noThread = std::make_shared<Recorder>();
    // A port from freeLoopbackPort, nothing listening there, is never reached here: NoNewThreads
    // is alive while start runs, so the load has no thread to run on.
    auto refusedThread = URLConnection::create(URLRequest(url(loopback(freeLoopbackPort()))), noThread);
    {
        NoNewThreads refusing;
        refusedThread->start();
    }
    EXPECT_TRUE(RunLoop::current().runUntil([&] { return noThread->ended(); }, 30));
    // The refusal turns into one failure event, not a hang.
    EXPECT_EQ(noThread->events, (std::vector<std::string> { "fail -1008" }));

    ScriptedServer silent([](asio::ip::tcp::socket& socket, int) { (void)readBytes(socket, 1 << 20); });
    URLRequest stalled(url(loopback(silent.port())));
    // The silent server never answers, so the 0.3 s timeout decides the outcome.
    stalled.timeoutInterval = 0.3;
    auto timedOut = std::make_shared<Recorder>();
    run(stalled, timedOut);
    EXPECT_EQ(timedOut->events, (std::vector<std::string> { "fail -1001" }));

    auto refused = std::make_shared<Recorder>();
    // Nothing listens on the free port, so the connection is refused, and that is reported with
    // its own code.
    run(URLRequest(url(loopback(freeLoopbackPort()))), refused);
    EXPECT_EQ(refused->events, (std::vector<std::string> { "fail -1004" }));

    // fromErrorCode maps both std::errc and asio codes, and more than one cause can share a code:
    // network and host unreachable both become notConnectedToInternet.
    const std::pair<std::error_code, int> mapped[] = {
        { std::make_error_code(std::errc::network_unreachable), URLError::notConnectedToInternet },
        { asio::error::network_unreachable, URLError::notConnectedToInternet },
        { std::make_error_code(std::errc::host_unreachable), URLError::notConnectedToInternet },
        { asio::error::timed_out, URLError::timedOut },
        { asio::error::host_not_found, URLError::cannotFindHost },
        { std::make_error_code(std::errc::connection_aborted), URLError::networkConnectionLost },
        { std::make_error_code(std::errc::resource_unavailable_try_again), URLError::resourceUnavailable },
    };
    for (const auto& [error, code] : mapped)
        EXPECT_EQ(URLError::fromErrorCode(error).code, code) << error.message();
}

// A host that never answers holds its share of the shared threads and no more: a load to another
// host is served while hundreds of loads to it wait.
TEST_F(URLConnectionTest, ASilentHostHoldsItsShareOfTheThreadsAndNoMore)
{
    ScriptedServer silent(silently);
    ScriptedServer answering(answeringOk);
    // Taken before the 200 stalled loads start, so the check further down measures only the
    // threads they added.
    const int before = threadCount();
    auto stalled = startStalled(silent, 200);
    auto beside = std::make_shared<Recorder>();
    auto other = URLConnection::create(URLRequest(url(loopback(answering.port()))), beside);
    other->start();
    // The other host's load must finish within 60 s while all 200 silent loads are still waiting.
    EXPECT_TRUE(RunLoop::current().runUntil([&] { return beside->ended(); }, 60)) << "waited behind the silent host";
    EXPECT_EQ(beside->body, "ok");
    EXPECT_TRUE(allRunning(stalled));
    // The threads, and the one that watches the waiting loads' time-outs.
    EXPECT_LE(threadCount(), before + URLConnection::maximumRunningLoads + 1);
    cancelAll(stalled);
}

// Silent hosts between them hold every thread: a load behind them fails when its time-out passes,
// with the error any timed-out load gets, and never reaches its server. A waiting load that is
// cancelled ends at once.
TEST_F(URLConnectionTest, ALoadWaitingForAThreadTimesOutAndACancelEndsItsWait)
{
    ScriptedServer answering(answeringOk);
    std::vector<std::unique_ptr<ScriptedServer>> hosts;
    std::vector<std::shared_ptr<URLConnection>> stalled;
    // Adds silent hosts, each filled to its per-host limit, until the stalled loads outnumber
    // maximumRunningLoads. With, say, 4 per host and 10 running, three hosts give 12 loads, so
    // every thread is taken and two loads wait.
    while (std::ssize(stalled) <= URLConnection::maximumRunningLoads) {
        hosts.push_back(std::make_unique<ScriptedServer>(silently));
        auto more = startStalled(*hosts.back(), URLConnection::maximumLoadsPerHost);
        stalled.insert(stalled.end(), more.begin(), more.end());
    }
    URLRequest request(url(loopback(answering.port())));
    request.timeoutInterval = 0.5;
    auto waiting = std::make_shared<Recorder>();
    auto behind = URLConnection::create(request, waiting);
    behind->start();
    EXPECT_TRUE(RunLoop::current().runUntil([&] { return waiting->ended(); }, 60)) << "waited with no limit";
    EXPECT_EQ(waiting->events, (std::vector<std::string> { "fail -1001" }));
    // The answering server saw no connection, so the waiting load timed out before it ever got a
    // thread.
    EXPECT_EQ(answering.connectionCount(), 0);
    EXPECT_TRUE(allRunning(stalled));
    EXPECT_LE(threadsNamed("URL connection"), URLConnection::maximumRunningLoads);

    // The last ones came when every thread was taken.
    stalled.back()->cancel();
    // Checked without turning the loop: a load still waiting for a thread ends at the moment it is
    // cancelled.
    EXPECT_FALSE(stalled.back()->isRunning());
    cancelAll(stalled);
}

// Loads that finish, wait, time out while waiting or are cancelled from another thread at any of
// these moments each end once and then stay quiet (the thread sanitizer's build checks the rest).
TEST_F(URLConnectionTest, LoadsCancelledFromAnotherThreadAtAnyMomentEndOnce)
{
    ScriptedServer silent(silently);
    ScriptedServer answering(answeringOk);
    std::vector<std::shared_ptr<Recorder>> recorders;
    std::vector<std::shared_ptr<URLConnection>> connections;
    // 48 loads. Every third goes to the answering server and the rest to the silent one. Even
    // indexes get 0.05 * (i % 5) s: i = 4 gives 0.2 s and i = 10 gives 0 s. Odd indexes get 300 s.
    for (int i = 0; i < 48; ++i) {
        URLRequest request(url(loopback(i % 3 == 0 ? answering.port() : silent.port(), "/" + std::to_string(i))));
        request.timeoutInterval = i % 2 == 0 ? 0.05 * (i % 5) : 300;
        recorders.push_back(std::make_shared<Recorder>());
        connections.push_back(URLConnection::create(std::move(request), recorders.back()));
    }
    std::atomic<bool> started = false;
    // Starts cancelling once the first load has started, newest first, while the main thread may
    // still be starting the rest.
    std::thread canceller([&] {
        while (!started)
            std::this_thread::yield();
        for (std::size_t i = connections.size(); i-- > 0;) {
            connections[i]->cancel();
            // Spreads the cancels over the loads' moments (waiting, running, timing out); no
            // verdict below depends on where each one lands.
            if (i % 8 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (auto& connection : connections) {
        connection->start();
        started = true;
    }
    canceller.join();
    EXPECT_TRUE(
        RunLoop::current().runUntil([&] { return !std::ranges::any_of(connections, &URLConnection::isRunning); }, 60));
    // Extra loop time lets any event queued after a cancel reach its recorder before the counts
    // are taken.
    RunLoop::current().runFor(0.05);
    for (const auto& recorder : recorders) {
        auto ends = std::ranges::count_if(
            recorder->events, [](const auto& event) { return event == "finish" || event.starts_with("fail"); });
        // Each load has at most one ending event, and if it has one, that event is its last.
        EXPECT_LE(ends, 1);
        EXPECT_TRUE(ends == 0 || recorder->ended());
    }
}

// The process may end while loads wait for threads, run and time out: nothing they use is gone
// under them (a sanitizer's report fails the child).
TEST_F(URLConnectionTest, TheProcessExitsCleanlyWithLoadsWaiting)
{
    // The "threadsafe" style runs the child in a fresh run of the test binary, which suits a child
    // that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptedServer silent(silently);
            ScriptedServer answering(answeringOk);
            auto stalled = startStalled(silent, 40);
            for (int i = 0; i < 40; ++i) {
                URLRequest request(url(loopback(i % 2 == 0 ? answering.port() : silent.port())));
                // Timeouts run from 0 to 0.39 s, so some end during the 0.2 s of loop below while
                // others still wait or run when std::exit is called.
                request.timeoutInterval = 0.01 * i;
                URLConnection::create(std::move(request), std::make_shared<Recorder>())->start();
            }
            RunLoop::current().runFor(0.2);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(URLConnectionTest, CancelEndsEveryEventAtEachPhase)
{
    enum class Phase { BeforeStart, WaitingForAnswer, InResponse, InData, InUpload, InChallenge };
    const Phase phases[] = { Phase::BeforeStart, Phase::WaitingForAnswer, Phase::InResponse, Phase::InData,
        Phase::InUpload, Phase::InChallenge };
    std::atomic<bool> stalled = false;
    // The server picks its answer by path. "/stall" marks `stalled` and never replies.
    // "/challenge" sends a Basic 401. Every other path reads the request body and sends a
    // 1000000-byte body in 100 pieces of 10000.
    ScriptedServer server([&](asio::ip::tcp::socket& socket, int) {
        auto head = readHead(socket);
        if (head.find("/stall") != std::string::npos) {
            stalled = true;
            (void)readBytes(socket, 1 << 20);
            return;
        }
        if (head.find("/challenge") != std::string::npos) {
            writeBytes(socket,
                "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=r\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        (void)readBytes(socket, contentLength(head));
        writeBytes(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
        for (int i = 0; i < 100; ++i)
            writeBytes(socket, std::string(10000, 'd'));
    });
    for (auto phase : phases) {
        SCOPED_TRACE(static_cast<int>(phase));
        stalled = false;
        auto path = phase == Phase::WaitingForAnswer ? "/stall" : phase == Phase::InChallenge ? "/challenge" : "/data";
        URLRequest request(url(loopback(server.port(), path)));
        if (phase == Phase::InUpload) {
            request.method = "POST";
            request.body = std::string(1000000, 'u');
        }
        auto recorder = std::make_shared<Recorder>();
        std::size_t eventsAtCancel = 0;
        // The event that triggers the cancel is already recorded, so `eventsAtCancel` counts it.
        // For BeforeStart and WaitingForAnswer it stays 0, so no event may arrive at all.
        std::function<void(URLConnection&)> cancel = [&](URLConnection& connection) {
            connection.cancel();
            eventsAtCancel = recorder->events.size();
        };
        recorder->onResponse = phase == Phase::InResponse ? cancel : nullptr;
        recorder->onData = phase == Phase::InData ? cancel : nullptr;
        recorder->onSent = phase == Phase::InUpload ? cancel : nullptr;
        if (phase == Phase::InChallenge)
            recorder->onChallenge = [&](URLConnection& connection, URLAuthenticationChallenge&) { cancel(connection); };
        auto connection = URLConnection::create(request, recorder);
        if (phase == Phase::BeforeStart)
            connection->cancel();
        connection->start();
        if (phase == Phase::WaitingForAnswer) {
            // Waits until the request has reached the server, so the cancel lands while the answer
            // is awaited.
            ASSERT_TRUE(RunLoop::current().runUntil([&] { return stalled.load(); }, 20));
            connection->cancel();
        }
        ASSERT_TRUE(RunLoop::current().runUntil([&] { return !connection->isRunning(); }, 20)) << "the cancel hung";
        RunLoop::current().runFor(0.05);
        EXPECT_EQ(recorder->events.size(), eventsAtCancel) << recorder->events.back();
        EXPECT_FALSE(recorder->ended());
    }
}

// A delegate slower than the network holds the reading back: no more than the bound (and the
// piece under way) ever waits for it, however fast the peer sends, and a cancel still ends it all.
TEST_F(URLConnectionTest, ReadingWaitsForTheDelegate)
{
    ScriptedServer endless([](asio::ip::tcp::socket& socket, int) {
        (void)readHead(socket);
        writeUntilClosed(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    });
    // The cancel comes after 4 MiB has been delivered. 16 MiB is the point where the polling gives
    // up because far too much is waiting.
    constexpr std::uint64_t cancelAt = 4 << 20;
    constexpr std::uint64_t farBeyond = 16 << 20;
    std::optional<std::uint64_t> waitingWith;
    auto recorder = std::make_shared<Recorder>();
    // The first data event blocks the main thread and polls until the connection reports it is
    // waiting for the delegate.
    recorder->onData = [&](URLConnection& connection) {
        if (!waitingWith) {
            // This thread does not turn its loop meanwhile: the connection's thread reads on
            // until it has to wait, or until far too much waits.
            auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!connection.isWaitingForDelegate() && connection.undeliveredBytes() < farBeyond
                && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            waitingWith = connection.undeliveredBytes();
        }
        if (recorder->body.size() >= cancelAt)
            connection.cancel();
    };
    auto connection = run(URLRequest(url(loopback(endless.port()))), recorder);
    ASSERT_TRUE(waitingWith);
    // No more than the undelivered limit plus one read piece may build up before reading pauses.
    EXPECT_LE(*waitingWith, URLConnection::maxUndeliveredBytes + HTTPClientConnection::readSize);
    EXPECT_GE(recorder->body.size(), cancelAt);
    EXPECT_FALSE(connection->isRunning());
    // What was still on its way to the delegate is let go of with the cancel.
    EXPECT_TRUE(RunLoop::current().runUntil([&] { return connection->undeliveredBytes() == 0; }, 10));
}

class URLConnectionAuthenticationTest : public URLConnectionTest {
protected:
    // The server accepts user "ann" with password "right" in domain "CORP", and the tests below
    // use those values.
    void SetUp() override { ASSERT_TRUE(server_.running()); }
    AuthServer server_ { "ann", "right", "CORP" };
};

// The reference client gets in with the same credentials, so the server checks what it should.
TEST_F(URLConnectionAuthenticationTest, TheTestServerLetsCurlInToo)
{
    struct Case {
        const char* option;
        const char* path;
        const char* user;
    };
    const Case cases[] = { { "--basic", "/basic/c", "ann:right" }, { "--digest", "/digest/md5/c", "ann:right" },
        { "--digest", "/digest/sha256/c", "ann:right" }, { "--ntlm", "/ntlm/c", "CORP\\ann:right" } };
    for (const auto& [option, path, user] : cases) {
        auto answer = runProgram(
            { "curl", "-sS", "--max-time", "20", option, "-u", user, loopback(server_.port(), path) });
        EXPECT_TRUE(answer && answer->starts_with("ok ")) << path << ": " << answer.value_or("(curl failed)");
    }
}

TEST_F(URLConnectionAuthenticationTest, AsksTheDelegateAgainAfterAWrongPasswordAndRemembersTheRightOne)
{
    for (auto path : { "/basic/a", "/digest/sha256/a", "/ntlm/a" }) {
        SCOPED_TRACE(path);
        auto recorder = std::make_shared<Recorder>();
        // The wrong password draws a second challenge with failure count 1. The right one is
        // stored for the session, so the second connection's challenge proposes it.
        recorder->onChallenge = [](URLConnection&, URLAuthenticationChallenge& challenge) {
            if (challenge.previousFailureCount() == 0)
                challenge.useCredential({ "ann", "wrong", "CORP" });
            else
                challenge.useCredential({ "ann", "right", "CORP" }, HTTPCredentialStorage::Persistence::ForSession);
        };
        run(URLRequest(url(loopback(server_.port(), path))), recorder);
        EXPECT_EQ(recorder->events,
            (std::vector<std::string> { "challenge 0", "challenge 1", "response 200", "data", "finish" }));
        EXPECT_TRUE(recorder->body.starts_with("ok "));
        ASSERT_FALSE(recorder->challenges.empty());
        // Taken from the first challenge: the server's own host and port, not a proxy.
        const auto& space = recorder->challenges[0].protectionSpace();
        EXPECT_EQ(space.host, "127.0.0.1");
        EXPECT_EQ(space.port, server_.port());
        EXPECT_FALSE(space.isProxy);

        // The next connection finds the remembered credentials through the standard answer.
        auto again = std::make_shared<Recorder>();
        run(URLRequest(url(loopback(server_.port(), path))), again);
        EXPECT_EQ(again->events, (std::vector<std::string> { "challenge 0", "response 200", "data", "finish" }));
        ASSERT_EQ(again->challenges.size(), 1u);
        EXPECT_EQ(again->challenges[0].proposedCredential()->password, "right");
    }

    // Without credentials the challenging answer is what arrives.
    auto refused = std::make_shared<Recorder>();
    refused->onChallenge = [](URLConnection&, URLAuthenticationChallenge& challenge) {
        // Going on without a credential delivers the 401 and its body as an ordinary response.
        challenge.continueWithoutCredential();
    };
    run(URLRequest(url(loopback(server_.port(), "/digest/md5/b"))), refused);
    EXPECT_EQ(refused->events, (std::vector<std::string> { "challenge 0", "response 401", "data", "finish" }));
    EXPECT_EQ(refused->body, "who are you");
}

TEST_F(URLConnectionAuthenticationTest, AnswersAProxyChallenge)
{
    auto proxy = loopback(server_.port());
    // http_proxy makes the auth server act as the proxy, asking for credentials under realm
    // "proxy". The answer names the proxied URL, so port 9 is never contacted directly.
    setenv("http_proxy", proxy.c_str(), 1);
    auto recorder = std::make_shared<Recorder>();
    recorder->onChallenge = [](URLConnection&, URLAuthenticationChallenge& challenge) {
        EXPECT_TRUE(challenge.protectionSpace().isProxy);
        EXPECT_EQ(challenge.protectionSpace().realm, "proxy");
        challenge.useCredential({ "ann", "right", {} });
    };
    run(URLRequest(url("http://127.0.0.1:9/far")), recorder);
    unsetenv("http_proxy");
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "challenge 0", "response 200", "data", "finish" }));
    EXPECT_EQ(recorder->body, "ok proxied http://127.0.0.1:9/far");
}

TEST_F(URLConnectionTest, FollowsRedirectsWithCookiesAndKeepsCredentialsAtHome)
{
    Heads elsewhereHeads;
    ScriptedServer elsewhere([&](asio::ip::tcp::socket& socket, int) {
        auto head = readHead(socket);
        elsewhereHeads.add(head);
        writeBytes(socket, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nelsewhere");
    });
    Heads homeHeads;
    ScriptedServer home([&](asio::ip::tcp::socket& socket, int) {
        auto head = readHead(socket);
        (void)readBytes(socket, contentLength(head));
        homeHeads.add(head);
        // POST /form redirects to the relative "/second", GET /second to an absolute URL on the
        // other server, and anything else to "/loop", so "/loop" redirects to itself. Every answer
        // is a 303 that sets a cookie.
        std::string next = head.starts_with("POST /form") ? "/second"
            : head.starts_with("GET /second")             ? loopback(elsewhere.port(), "/third")
                                                          : "/loop";
        writeBytes(socket,
            "HTTP/1.1 303 See Other\r\nSet-Cookie: session=abc; Path=/\r\nLocation: " + next
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    URLRequest form(url(loopback(home.port(), "/form")));
    form.method = "POST";
    form.body = "a=1";
    form.headerFields = { { "Authorization", "Bearer secret-token" }, { "Content-Type", "text/plain" } };
    auto recorder = std::make_shared<Recorder>();
    run(form, recorder);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "sent", "response 200", "data", "finish" }));
    EXPECT_EQ(recorder->body, "elsewhere");
    // The final response comes from the other server, after two redirects.
    EXPECT_EQ(recorder->response->url.port(), elsewhere.port());

    auto homeSeen = homeHeads.all();
    ASSERT_EQ(homeSeen.size(), 2u);
    // After the 303 the follow-up is a GET. It carries the cookie and, on the same origin, the
    // Authorization header. It loses Content-Type, because the body is no longer sent.
    EXPECT_NE(homeSeen[1].find("GET /second HTTP/1.1"), std::string::npos);
    EXPECT_NE(homeSeen[1].find("Cookie: session=abc"), std::string::npos);
    EXPECT_NE(homeSeen[1].find("Authorization: Bearer secret-token"), std::string::npos);
    EXPECT_EQ(homeSeen[1].find("Content-Type"), std::string::npos);
    auto elsewhereSeen = elsewhereHeads.all();
    ASSERT_EQ(elsewhereSeen.size(), 1u);
    EXPECT_EQ(elsewhereSeen[0].find("Authorization"), std::string::npos) << "credentials left their origin";

    auto looping = std::make_shared<Recorder>();
    run(URLRequest(url(loopback(home.port(), "/loop"))), looping);
    // A redirect to itself ends in a single failure event instead of looping.
    EXPECT_EQ(looping->events, (std::vector<std::string> { "fail -1007" }));
}

}
