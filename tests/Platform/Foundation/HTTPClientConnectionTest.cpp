/*
 * Tests the client connection and its pool against a local nginx server, curl, small scripted
 * servers and a tiny proxy. The areas covered are body framing over plain and TLS, keep-alive per
 * origin, certificate checks, a resend after a kept connection was closed, failure on bad replies,
 * bounded body pieces, timeouts, cancellation from another thread, head validation, TCP_NODELAY,
 * idle limits and proxy choice. fetch reads each body to its end and gives the connection back
 * with an idle time of 30, so later requests to the same origin can reuse it.
 */
#include "HTTPTestServers.h"

#include "Platform/Foundation/HTTPBodySource.h"
#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/HTTPClientConnection.h"
#include "Platform/Foundation/HTTPConnectionPool.h"
#include "Platform/Foundation/HTTPProxySettings.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPResponseParser.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace platform;
using namespace pelmo::test;

namespace {

// reused is true when the connection had already carried an earlier request.
struct Response {
    std::error_code error;
    int status = 0;
    std::string body;
    std::string transferEncoding;
    bool reused = false;
};

// Host is fixed to localhost, the name the test certificate carries.
HTTPRequestMessage get(const std::string& target, const std::string& method = "GET")
{
    HTTPRequestMessage request(method, target);
    request.setHeaderField("Host", "localhost");
    return request;
}

// One request through the pool, its body read to the end, the connection given back.
Response fetch(HTTPConnectionPool& pool, const HTTPOrigin& origin, const HTTPConnectionOptions& options,
    const HTTPRequestMessage& request)
{
    Response response;
    HTTPResponseParser parser;
    // The status and headers are read right after sendRequest returns, so it hands the connection
    // back with the head already parsed.
    auto connection = pool.sendRequest(origin, options, request, parser, response.error);
    if (!connection)
        return response;
    response.status = parser.statusCode();
    response.transferEncoding = parser.headerField("Transfer-Encoding").value_or("");
    // A requestCount above 1 means the connection came from the idle pool with a request already
    // behind it.
    response.reused = connection->requestCount() > 1;
    // The loop stops at the first result that is not a body piece: completion or an error.
    for (;;) {
        auto result = connection->readResponse(parser, response.error);
        if (result == HTTPResponseParser::Result::BodyPiece)
            response.body += parser.bodyPiece();
        else
            break;
    }
    // Whether the connection is actually kept is decided by the pool, which later tests check
    // through idleCount.
    pool.giveBack(std::move(connection), 30);
    return response;
}

class HTTPNginxTest : public ::testing::Test {
protected:
    // Writes the same 100003-byte page to two paths, and the one under chunked is expected to come
    // back with chunked transfer encoding. The test authority is trusted, and both timeouts are
    // 20.
    void SetUp() override
    {
        ASSERT_TRUE(nginx_.running());
        std::ofstream(nginx_.www() / "index.html") << page_;
        std::ofstream(nginx_.www() / "chunked" / "page.txt") << page_;
        options_.extraTrustedCAFile = nginx_.certificates().authority.string();
        options_.connectTimeout = 20;
        options_.ioTimeout = 20;
    }
    void TearDown() override { pool_.closeIdleConnections(); }

    HTTPOrigin http() const { return { "http", "localhost", nginx_.httpPort() }; }
    HTTPOrigin https() const { return { "https", "localhost", nginx_.httpsPort() }; }

    NginxServer nginx_;
    HTTPConnectionPool pool_;
    HTTPConnectionOptions options_;
    const std::string page_ = std::string(100000, 'p') + "end";
};

}

TEST_F(HTTPNginxTest, ReadsBodiesByLengthAndByChunksOverPlainAndTLS)
{
    // Each of the four requests is made over both http and https: a sized body, a chunked body, a
    // HEAD that gets no body, and a 404 that is not treated as an error.
    for (const auto& origin : { http(), https() }) {
        SCOPED_TRACE(origin.scheme);
        auto whole = fetch(pool_, origin, options_, get("/index.html"));
        EXPECT_FALSE(whole.error) << whole.error.message();
        EXPECT_EQ(whole.status, 200);
        EXPECT_EQ(whole.body, page_);
        auto chunked = fetch(pool_, origin, options_, get("/chunked/page.txt"));
        EXPECT_EQ(chunked.transferEncoding, "chunked");
        EXPECT_EQ(chunked.body, page_);
        auto head = fetch(pool_, origin, options_, get("/index.html", "HEAD"));
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.body, "");
        auto missing = fetch(pool_, origin, options_, get("/missing"));
        EXPECT_EQ(missing.status, 404);
        EXPECT_FALSE(missing.error);
    }
}

TEST_F(HTTPNginxTest, KeepsConnectionsAlivePerOrigin)
{
    auto first = fetch(pool_, https(), options_, get("/connection"));
    auto second = fetch(pool_, https(), options_, get("/connection"));
    auto plain = fetch(pool_, http(), options_, get("/connection"));
    // A /connection body is an id followed by the request's number on that connection. The first
    // answer's id is then expected again with number 2 on the second request.
    auto id = first.body.substr(0, first.body.find(' '));
    EXPECT_EQ(first.body, id + " 1");
    EXPECT_EQ(second.body, id + " 2");
    EXPECT_TRUE(second.reused);
    EXPECT_FALSE(plain.reused);
    // The http origin has its own connection, whose count starts at 1, and each origin keeps one
    // idle connection afterwards.
    EXPECT_EQ(plain.body.substr(plain.body.find(' ')), " 1");
    EXPECT_EQ(pool_.idleCount(https()), 1u);
    EXPECT_EQ(pool_.idleCount(http()), 1u);
}

TEST_F(HTTPNginxTest, AnswersWhatCurlGets)
{
    auto ours = fetch(pool_, https(), options_, get("/chunked/page.txt"));
    // curl gets the same trusted authority and a 20-second limit, and its output must equal the
    // body read through the chunked path.
    auto curls = runProgram({ "curl", "-sS", "--max-time", "20", "--cacert", options_.extraTrustedCAFile,
        "https://localhost:" + std::to_string(nginx_.httpsPort()) + "/chunked/page.txt" });
    ASSERT_TRUE(curls);
    EXPECT_EQ(ours.body, *curls);
}

TEST_F(HTTPNginxTest, VerifiesTheChainAndTheHostName)
{
    HTTPConnectionOptions systemOnly = options_;
    systemOnly.extraTrustedCAFile.clear();
    std::error_code error;
    // Without the extra authority the server's chain is not trusted, so open fails and sets an
    // error.
    EXPECT_FALSE(HTTPClientConnection::open(https(), systemOnly, error));
    EXPECT_TRUE(error);
    // The certificate names localhost, not the address.
    EXPECT_FALSE(HTTPClientConnection::open({ "https", "127.0.0.1", nginx_.httpsPort() }, options_, error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(HTTPClientConnection::open(https(), options_, error)) << error.message();
}

TEST(HTTPClientConnectionTest, ReopensOnceWhenAKeptConnectionWasClosed)
{
    std::vector<std::string> bodies;
    // The handler runs once per accepted connection with that connection's index. It takes up to
    // 100000 body bytes and answers "first" plus the index, which is 6 bytes and matches
    // Content-Length 6.
    ScriptedServer server([&](asio::ip::tcp::socket& socket, int index) {
        auto head = readHead(socket);
        bodies.push_back(readBytes(socket, 100000));
        writeBytes(socket, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nfirst" + std::to_string(index));
        // The first connection is dropped when the next request comes, as a server that timed it out.
        if (index == 0)
            (void)readHead(socket);
    });
    HTTPConnectionPool pool;
    HTTPConnectionOptions options;
    std::uint64_t reported = 0;
    // bodyBytesWritten reports the running total sent, which is 100000 after the first upload.
    options.bodyBytesWritten = [&](std::uint64_t total) { reported = total; };
    HTTPOrigin origin { "http", "127.0.0.1", server.port() };
    auto source = std::make_shared<StringSource>(std::string(100000, 'b'));
    // PUT, which means the same when done twice; a POST is never sent again.
    auto upload = get("/upload", "PUT");
    upload.setHeaderField("Content-Length", "100000");
    upload.setBodySource(source);
    EXPECT_EQ(fetch(pool, origin, options, upload).body, "first0");
    EXPECT_EQ(reported, 100000u);
    // The test rewinds here, and the connection rewinds once more when it resends, so the count
    // reaches 2.
    source->rewind();
    // The kept connection is dead by now, so the request fails on it and goes out again on a new
    // connection, which the server counts as its second.
    auto again = fetch(pool, origin, options, upload);
    EXPECT_FALSE(again.error) << again.error.message();
    EXPECT_EQ(again.body, "first1");
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(source->rewinds, 2);
    pool.closeIdleConnections();
    ASSERT_EQ(bodies.size(), 2u);
    // The second connection received the whole body again, so the resend started from the
    // beginning.
    EXPECT_EQ(bodies[1], std::string(100000, 'b'));
}

TEST(HTTPClientConnectionTest, FailsOnHostileAnswers)
{
    struct Case {
        const char* name;
        std::string reply;
        std::errc expected;
    };
    // A short body ends with connection_aborted, while a reply that is not HTTP and a 200000-byte
    // head that never ends both give bad_message.
    const std::vector<Case> cases = {
        { "truncated", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly this", std::errc::connection_aborted },
        { "garbage", "SSH-2.0-x\r\n\r\n", std::errc::bad_message },
        { "endless head", "HTTP/1.1 200 OK\r\n" + std::string(200000, 'h'), std::errc::bad_message },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](asio::ip::tcp::socket& socket, int) {
            (void)readHead(socket);
            writeBytes(socket, c.reply);
        });
        HTTPConnectionPool pool;
        auto response = fetch(pool, { "http", "127.0.0.1", server.port() }, {}, get("/"));
        EXPECT_EQ(response.error, std::make_error_code(c.expected)) << response.error.message();
        // In every case nothing is left idle in the pool.
        EXPECT_EQ(pool.idleCount({ "http", "127.0.0.1", server.port() }), 0u);
    }
}

TEST(HTTPClientConnectionTest, HandsAnEndlessBodyOverInBoundedPieces)
{
    ScriptedServer server([](asio::ip::tcp::socket& socket, int) {
        (void)readHead(socket);
        writeBytes(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Each chunk is 0x8000 = 32768 bytes, and chunks are written until the client goes away,
        // so the body never ends.
        std::string chunk = "8000\r\n" + std::string(0x8000, 'e') + "\r\n";
        std::error_code error;
        while (!error)
            asio::write(socket, asio::buffer(chunk), error);
    });
    HTTPConnectionPool pool;
    HTTPResponseParser parser;
    std::error_code error;
    auto connection = pool.sendRequest({ "http", "127.0.0.1", server.port() }, {}, get("/"), parser, error);
    ASSERT_TRUE(connection);
    std::size_t total = 0;
    // Reading past 4000000 bytes takes about 122 chunks, and every piece must stay within
    // readSize.
    while (total < 4000000) {
        ASSERT_EQ(connection->readResponse(parser, error), HTTPResponseParser::Result::BodyPiece);
        ASSERT_LE(parser.bodyPiece().size(), HTTPClientConnection::readSize);
        total += parser.bodyPiece().size();
    }
    // A body that is not finished makes the connection unfit for reuse, so giveBack drops it.
    pool.giveBack(std::move(connection), 30);
    EXPECT_EQ(pool.idleCount({ "http", "127.0.0.1", server.port() }), 0u);
}

TEST(HTTPClientConnectionTest, GivesUpOnAStalledHandshake)
{
    // The server never answers, so the TLS handshake stalls until the 0.3-second connect timeout.
    ScriptedServer server([](asio::ip::tcp::socket& socket, int) { (void)readHead(socket); });
    HTTPConnectionOptions options;
    options.connectTimeout = 0.3;
    std::error_code error;
    EXPECT_FALSE(HTTPClientConnection::open({ "https", "127.0.0.1", server.port() }, options, error));
    EXPECT_EQ(error, asio::error::timed_out);
}

TEST(HTTPClientConnectionTest, CancelFromAnotherThreadEndsEveryPhase)
{
    // The four phases are: cancelled before the look-up, stalled in the TLS handshake, waiting for
    // the head, and mid-body after 4 of 100 bytes.
    enum class Phase { BeforeLookUp, Handshake, Answer, Body };
    const std::pair<Phase, const char*> phases[] = { { Phase::BeforeLookUp, "http" }, { Phase::Handshake, "https" },
        { Phase::Answer, "http" }, { Phase::Body, "http" } };
    for (const auto& [phase, scheme] : phases) {
        SCOPED_TRACE(static_cast<int>(phase));
        std::atomic<bool> stalled = false;
        // stalled is set once the server has reached its phase, and it then blocks until the
        // client closes.
        ScriptedServer server([&, phase = phase](asio::ip::tcp::socket& socket, int) {
            if (phase != Phase::Handshake)
                (void)readHead(socket);
            if (phase == Phase::Body)
                writeBytes(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
            stalled = true;
            (void)readBytes(socket, 1); // until the client hangs up
        });
        HTTPConnectionOptions options;
        // Far beyond the watchdog below: only the cancel can end these calls in time.
        options.connectTimeout = options.ioTimeout = 600;
        options.cancellation = std::make_shared<HTTPCancellation>();
        // In the first phase the cancel comes before open, so the worker must fail without
        // reaching the server.
        if (phase == Phase::BeforeLookUp)
            options.cancellation->cancel();
        std::atomic<bool> done = false;
        std::error_code error;
        std::thread worker([&, scheme = scheme] {
            auto connection = HTTPClientConnection::open({ scheme, "127.0.0.1", server.port() }, options, error);
            if (connection && !(error = connection->sendRequest(get("/")))) {
                HTTPResponseParser parser;
                // Keeps reading through the head and any body pieces until there is an error or
                // the response completes, and the cancel must turn up as operation_aborted.
                while (connection->readResponse(parser, error) == HTTPResponseParser::Result::HeadComplete
                    || (!error && !parser.complete()))
                    ;
            }
            done = true;
        });
        if (phase != Phase::BeforeLookUp) {
            // The main thread runs its run loop until the server reports the stall, then cancels
            // from this thread.
            EXPECT_TRUE(RunLoop::current().runUntil([&] { return stalled.load(); }, 20));
            options.cancellation->cancel();
        }
        EXPECT_TRUE(RunLoop::current().runUntil([&] { return done.load(); }, 20));
        worker.join();
        EXPECT_EQ(error, asio::error::operation_aborted) << error.message();
    }
}

TEST(HTTPClientConnectionTest, RefusesAHeadThatAValueCouldForge)
{
    auto request = get("/");
    // serializedHead gives a false result when a value carries a line break, when the target holds
    // a space, or when the method holds a space.
    EXPECT_TRUE(request.serializedHead());
    request.setHeaderField("X-Name", "a\r\nInjected: yes");
    EXPECT_FALSE(request.serializedHead());
    EXPECT_FALSE(HTTPRequestMessage("GET", "/a b").serializedHead());
    EXPECT_FALSE(HTTPRequestMessage("G ET", "/").serializedHead());
}

// Each write is a whole piece of the request. One held back for the server's acknowledgement
// (the end of every upload piece) waits out its delayed acknowledgement, some 40 ms a request.
TEST(HTTPClientConnectionTest, SendsEveryPieceWithoutWaitingForAnAcknowledgement)
{
    ScriptedServer server([](asio::ip::tcp::socket& socket, int) { (void)readHead(socket); });
    std::error_code error;
    auto connection = HTTPClientConnection::open({ "http", "127.0.0.1", server.port() }, {}, error);
    ASSERT_TRUE(connection) << error.message();
    std::optional<int> noDelay;
    // Finds the client socket among this process's descriptors by a peer port equal to the
    // server's. The server's own sockets have the client's port as their peer and are skipped. The
    // check reads /proc, so it needs Linux.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET
            || ntohs(peer.sin_port) != server.port())
            continue;
        int value = 0;
        length = sizeof value;
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length), 0);
        noDelay = value;
    }
    ASSERT_TRUE(noDelay) << "the client's socket was not found";
    EXPECT_NE(*noDelay, 0);
}

TEST_F(HTTPNginxTest, PoolCapsIdleConnectionsAndClosesThemWhenTheirTimeIsUp)
{
    std::vector<std::unique_ptr<HTTPClientConnection>> connections;
    // Two more connections than the cap are filled and given back, and only maxIdleConnections of
    // them stay idle.
    for (std::size_t i = 0; i < HTTPConnectionPool::maxIdleConnections + 2; ++i) {
        std::error_code error;
        auto connection = HTTPClientConnection::open(http(), options_, error);
        ASSERT_TRUE(connection) << error.message();
        ASSERT_FALSE(connection->sendRequest(get("/connection")));
        HTTPResponseParser parser;
        while (connection->readResponse(parser, error) != HTTPResponseParser::Result::Complete && !error)
            ;
        connections.push_back(std::move(connection));
    }
    for (auto& connection : connections)
        pool_.giveBack(std::move(connection), 30);
    EXPECT_EQ(pool_.idleCount(), HTTPConnectionPool::maxIdleConnections);

    pool_.closeIdleConnections();
    // After clearing, one fetch leaves exactly one idle connection. It is taken again and given
    // back with a 0.2-second idle time, and it must close by itself while the run loop runs.
    fetch(pool_, http(), options_, get("/connection"));
    ASSERT_EQ(pool_.idleCount(), 1u);
    std::error_code error;
    HTTPResponseParser parser;
    auto connection = pool_.sendRequest(http(), options_, get("/connection"), parser, error);
    ASSERT_TRUE(connection);
    while (connection->readResponse(parser, error) != HTTPResponseParser::Result::Complete && !error)
        ;
    pool_.giveBack(std::move(connection), 0.2);
    EXPECT_TRUE(RunLoop::current().runUntil([&] { return pool_.idleCount() == 0; }, 20));
}

TEST_F(HTTPNginxTest, GoesThroughTheProxyTheEnvironmentNames)
{
    TinyProxy proxy;
    auto address = "http://127.0.0.1:" + std::to_string(proxy.port()) + "/";
    // The variables are read into settings and removed at once, so no later code sees them.
    setenv("http_proxy", address.c_str(), 1);
    setenv("https_proxy", address.c_str(), 1);
    // no_proxy names a host other than localhost, so both origins go through the proxy.
    setenv("no_proxy", "example.invalid", 1);
    auto settings = HTTPProxySettings::fromEnvironment();
    unsetenv("http_proxy");
    unsetenv("https_proxy");
    unsetenv("no_proxy");
    for (const auto& origin : { https(), http() }) {
        SCOPED_TRACE(origin.scheme);
        auto options = options_;
        options.proxy = settings.proxyFor(origin);
        ASSERT_TRUE(options.proxy);
        auto first = fetch(pool_, origin, options, get("/chunked/page.txt"));
        auto second = fetch(pool_, origin, options, get("/connection"));
        EXPECT_EQ(first.body, page_);
        // The second request went over the kept connection, so its number is 2.
        EXPECT_TRUE(second.reused);
        EXPECT_TRUE(second.body.ends_with(" 2"));
        // The proxy serves one connection at a time; let this one go.
        pool_.closeIdleConnections();
    }
    auto port = std::to_string(nginx_.httpPort());
    auto securePort = std::to_string(nginx_.httpsPort());
    // The proxy lists one line per connection it served: a CONNECT for https and an absolute-form
    // GET for http.
    EXPECT_EQ(proxy.requestLines(),
        (std::vector<std::string> { "CONNECT localhost:" + securePort + " HTTP/1.1",
            "GET http://localhost:" + port + "/chunked/page.txt HTTP/1.1" }));
}

TEST(HTTPProxySettingsTest, ChoosesTheProxyByScheme)
{
    struct Case {
        const char* host;
        const char* scheme;
        std::optional<std::string> proxy;
    };
    // The arguments are the http proxy, the https proxy and the no-proxy list. A proxy URL's
    // scheme and user part are dropped, and list entries are trimmed.
    HTTPProxySettings settings("proxy.test:3128", "http://user@secure.test:8443/", " .local.test, exact.test:81 ,::1");
    // A leading dot matches the domain and its subdomains regardless of case, but not
    // notlocal.test; the exact.test:81 entry still excludes exact.test at port 80.
    const std::vector<Case> cases = {
        { "a.example", "http", "proxy.test:3128" },
        { "a.example", "https", "secure.test:8443" },
        { "local.test", "http", std::nullopt },
        { "deep.sub.Local.test", "https", std::nullopt },
        { "notlocal.test", "http", "proxy.test:3128" },
        { "exact.test", "http", std::nullopt },
        { "::1", "https", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        auto proxy = settings.proxyFor({ c.scheme, c.host, 80 });
        EXPECT_EQ(proxy ? std::optional(proxy->host + ":" + std::to_string(proxy->port)) : std::nullopt, c.proxy);
    }
    // No proxy is used when the settings are empty, for a socks5 address, or when no_proxy is *. A
    // proxy given without a port gets 1080.
    EXPECT_FALSE(HTTPProxySettings("", "", "").proxyFor({ "http", "a", 80 }));
    EXPECT_FALSE(HTTPProxySettings("socks5://s:1", "", "").proxyFor({ "http", "a", 80 }));
    EXPECT_FALSE(HTTPProxySettings("p:1", "p:1", "*").proxyFor({ "https", "a", 443 }));
    EXPECT_EQ(HTTPProxySettings("p", "", "").proxyFor({ "http", "a", 80 })->port, 1080);
}
