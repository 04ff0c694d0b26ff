#include "Classes/Share/WiFiSharing/HTTPConnection.h"
#include "Classes/Share/WiFiSharing/HTTPFileResponse.h"

#include "Support/ChildProcess.h"
#include "Support/HTTPReply.h"
#include "Support/LoopbackPeer.h"
#include "Support/RawClient.h"
#include "Support/ServeUntil.h"
#include "Support/TestHome.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string writeFile(const fs::path& path, std::string content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return content;
}

std::string headerLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "X: y\r\n";
    return lines;
}

std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

class HTTPConnectionTest : public HomeTest {
protected:
    void SetUp() override
    {
        root = home_.documents();
        file = writeFile(root / "file.bin", patterned(1000));
        writeFile(root / "empty", "");
        fs::create_directories(root / "folder");
        writeFile(home_.root() / "secret", "secret");
        fs::create_symlink(home_.root() / "secret", root / "link-outside");
        fs::create_symlink(home_.root(), root / "folder-outside");
        fs::create_symlink(root / "file.bin", root / "link-inside");
        startServer();
    }

    void startServer(clients::HTTPServer::Limits limits = {})
    {
        server = std::make_unique<clients::HTTPServer>(context, limits);
        server->setInterface("localhost");
        server->setDocumentRoot(root);
        server->setConnectionFactory([](std::shared_ptr<clients::AsyncSocket> socket, clients::HTTPServer& owner) {
            return std::make_shared<HTTPConnection>(std::move(socket), owner);
        });
        std::error_code error;
        ASSERT_TRUE(server->start(error)) << error.message();
        port = server->listeningPort();
    }

    // Turns the run loop until `peer` holds a whole reply (or the server closed it).
    HTTPReply replyTo(LoopbackPeer& peer)
    {
        pelmo::test::runMainUntil([&] { return HTTPReply::complete(peer.received()) || peer.closedByServer(); });
        std::string wire = peer.received();
        return HTTPReply::parse(wire);
    }

    // The replies to `request`: `replies` of them, or all until the server closes.
    RawReply exchange(std::string request, int replies = 1)
    {
        auto client = exchangeAsync(port, std::move(request), 10,
            [replies](const std::string& wire) { return HTTPReply::complete(wire, replies); });
        return serveWhile(client);
    }

    HTTPReply get(const std::string& target, const std::string& extra = "")
    {
        std::string wire = exchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n").bytes;
        return HTTPReply::parse(wire);
    }

    asio::io_context& context = platform::RunLoop::main().context();
    std::unique_ptr<clients::HTTPServer> server;
    fs::path root;
    std::string file;
    std::uint16_t port = 0;
};

}

TEST_F(HTTPConnectionTest, ServesAFileWithItsHeadAndMarksDownloadsAsAttachments)
{
    HTTPReply plain = get("/file.bin");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, file);
    EXPECT_EQ(plain.headers["content-length"], "1000");
    EXPECT_EQ(plain.headers["accept-ranges"], "bytes");
    EXPECT_EQ(plain.headers["content-type"], "application/octet-stream");
    EXPECT_EQ(plain.headers["x-content-type-options"], "nosniff");
    EXPECT_TRUE(std::regex_match(plain.headers["date"],
        std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                   "\\d\\d:\\d\\d:\\d\\d GMT")))
        << plain.headers["date"];
    EXPECT_EQ(plain.headers.count("content-disposition"), 0u);

    HTTPReply download = get("/file.bin?is_download");
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.headers["content-disposition"], "attachment");
    EXPECT_EQ(download.body, file);

    HTTPReply empty = get("/empty");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.headers["content-length"], "0");
}

TEST_F(HTTPConnectionTest, AnswersByteRangesOfAThousandByteFile)
{
    struct Case {
        const char* range;
        int status;
        const char* contentRange;
        std::size_t from;
        std::size_t length;
    };
    const Case cases[] = {
        { "bytes=0-99", 206, "bytes 0-99/1000", 0, 100 },
        { "bytes=-100", 206, "bytes 900-999/1000", 900, 100 },
        { "bytes=900-", 206, "bytes 900-999/1000", 900, 100 },
        { "bytes=0-1999", 206, "bytes 0-999/1000", 0, 1000 },
        { "BYTES = 5", 206, "bytes 5-5/1000", 5, 1 },
        { "bytes=1000-", 200, "", 0, 1000 },
        { "bytes=0-9,5-14", 200, "", 0, 1000 },
        { "bytes=-0", 200, "", 0, 1000 },
        { "bytes=9-3", 200, "", 0, 1000 },
        { "bytes=a-b", 200, "", 0, 1000 },
        { "items=0-9", 200, "", 0, 1000 },
    };
    for (const Case& testCase : cases) {
        HTTPReply reply = get("/file.bin", std::string("Range: ") + testCase.range + "\r\n");
        EXPECT_EQ(reply.status, testCase.status) << testCase.range;
        EXPECT_EQ(reply.headers["content-range"], testCase.contentRange) << testCase.range;
        EXPECT_EQ(reply.body, file.substr(testCase.from, testCase.length)) << testCase.range;
    }
    // More ranges than a request may ask for get the whole body.
    std::string ranges = "bytes=0-0";
    for (int i = 1; i < 16; ++i)
        ranges += "," + std::to_string(i * 2) + "-" + std::to_string(i * 2);
    EXPECT_EQ(get("/file.bin", "Range: " + ranges + "\r\n").status, 206);
    EXPECT_EQ(get("/file.bin", "Range: " + ranges + ",40-40\r\n").status, 200);
}

TEST_F(HTTPConnectionTest, SeveralRangesGoOutAsMultipartByteranges)
{
    auto client = runCommandAsync(
        "timeout 20 curl -s -r 0-9,20-29 -D - http://127.0.0.1:" + std::to_string(port) + "/file.bin");
    CommandResult result = serveWhile(client);
    ASSERT_EQ(result.exitStatus, 0);
    std::string wire = result.output;
    HTTPReply reply = HTTPReply::parse(wire);
    EXPECT_EQ(reply.status, 206);
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(reply.headers["content-type"], match, std::regex("multipart/byteranges; boundary=(.+)")));
    std::string boundary = match[1];
    std::string expected = "\r\n--" + boundary + "\r\nContent-Range: bytes 0-9/1000\r\n\r\n" + file.substr(0, 10)
        + "\r\n--" + boundary + "\r\nContent-Range: bytes 20-29/1000\r\n\r\n" + file.substr(20, 10) + "\r\n--"
        + boundary + "--\r\n";
    EXPECT_EQ(reply.body, expected);
    EXPECT_EQ(reply.headers["content-length"], std::to_string(expected.size()));
}

TEST_F(HTTPConnectionTest, KeepsTheConnectionAfterHeadNotFoundAndOldVersions)
{
    auto client = exchangeAsync(port,
        "HEAD /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "GET /file.bin HTTP/1.0\r\n\r\n"
        "GET /missing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-4\r\n\r\n",
        1.0, [](const std::string& wire) { return wire.ends_with("abcde"); });
    RawReply raw = serveWhile(client);
    EXPECT_FALSE(raw.closedByPeer);
    std::string wire = raw.bytes;
    HTTPReply head = HTTPReply::parse(wire, true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers["content-length"], "1000");
    // The HEAD reply had no body, so the next status line follows at once.
    ASSERT_EQ(wire.substr(0, 12), "HTTP/1.1 505");
    HTTPReply old = HTTPReply::parse(wire);
    EXPECT_EQ(old.headers["content-length"], "0");
    EXPECT_EQ(HTTPReply::parse(wire).status, 404);
    HTTPReply ranged = HTTPReply::parse(wire);
    EXPECT_EQ(ranged.status, 206);
    EXPECT_EQ(ranged.body, "abcde");
    EXPECT_TRUE(wire.empty());
}

TEST_F(HTTPConnectionTest, ClosesAfterRefusingARequest)
{
    struct Case {
        std::string request;
        int status; // 0: closed without a reply
    };
    const Case cases[] = {
        { "DELETE /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            405 },
        { "GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n", 400 },
        { "POST /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400 },
        { "POST /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1x\r\n\r\n", 400 },
        { "POST /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n", 400 },
        { "POST /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
            400 },
        { "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nBroken\r\n\r\n", 400 },
        { "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 0 },
        { "GET / HTTP/1.1\r\n" + headerLines(101) + "\r\n", 0 },
        // A head of exactly as many lines as allowed is complete, so it can be told why.
        { "GET / HTTP/1.1\r\n" + headerLines(99) + "\r\n", 431 },
        { "GET /file.bin HTTP/1.1\r\nHost: attacker.example\r\n\r\n", 421 },
        { "GET /file.bin HTTP/1.1\r\n\r\n", 400 },
        { "GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: attacker.example\r\n\r\n", 400 },
        { "POST /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://attacker.example\r\nContent-Length: 1\r\n\r\nx",
            403 },
    };
    for (const Case& testCase : cases) {
        // Two replies never come: read on until the server closes.
        RawReply raw = exchange(testCase.request, 2);
        EXPECT_TRUE(raw.closedByPeer) << testCase.request.substr(0, 40);
        if (testCase.status == 0) {
            EXPECT_EQ(raw.bytes, "") << testCase.request.substr(0, 40);
            continue;
        }
        std::string wire = raw.bytes;
        HTTPReply reply = HTTPReply::parse(wire);
        EXPECT_EQ(reply.status, testCase.status) << testCase.request.substr(0, 40);
        EXPECT_TRUE(wire.empty()) << testCase.request.substr(0, 40);
    }
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return server->connectionCount() == 0; }));
    // The longest head allowed (this one has the Host field too) is answered.
    EXPECT_EQ(get("/file.bin", headerLines(97)).status, 200);
}

TEST_F(HTTPConnectionTest, AnswersOnlyRequestsMeantForThisMachine)
{
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    std::string own = name;
    std::string shouted = own;
    for (auto& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string host; // "": no Host field
        int status;
    };
    const Case cases[] = {
        { "127.0.0.1", 200 },
        { "127.0.0.1:" + std::to_string(port), 200 },
        { own, 200 },
        { own + ".local", 200 },
        { shouted + ".LOCAL.", 200 },
        // An HTTP/1.1 request must name its host.
        { "", 400 },
        { "attacker.example", 421 },
        { own + ".attacker.example", 421 },
        { "10.255.255.1", 421 },
        { "[::1", 421 },
    };
    for (const Case& testCase : cases) {
        std::string field = testCase.host.empty() ? "" : "Host: " + testCase.host + "\r\n";
        std::string wire = exchange("GET /file.bin HTTP/1.1\r\n" + field + "\r\n").bytes;
        EXPECT_EQ(HTTPReply::parse(wire).status, testCase.status) << testCase.host;
    }
}

TEST_F(HTTPConnectionTest, OneGreedyAddressLeavesRoomForOthers)
{
    platform::VirtualClock clock;
    startServer();
    // From one address: sockets that never send, and sockets that send a head a line at a time.
    std::vector<LoopbackPeer> idle;
    std::vector<LoopbackPeer> trickling;
    for (int i = 0; i < 64; ++i) {
        idle.emplace_back("127.0.0.1", port);
        trickling.emplace_back("127.0.0.1", port);
        trickling.back().send("GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    const auto& limits = server->limits();
    // Every socket has been seen: holding a place, waiting for one, or closed (an idle one that
    // gave way to another of its address, or one past the waiting line).
    auto closed = [&] {
        std::size_t count = 0;
        for (auto* peers : { &idle, &trickling }) {
            for (auto& peer : *peers) {
                peer.received();
                count += peer.closedByServer() ? 1 : 0;
            }
        }
        return count;
    };
    ASSERT_TRUE(pelmo::test::runMainUntil([&] {
        return server->connectionCount() == limits.maxConnectionsPerAddress
            && server->connectionCount() + server->waitingCount() + closed() == idle.size() + trickling.size();
    }));
    LoopbackPeer other("127.0.0.2", port);
    other.send("GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(replyTo(other).status, 200);

    // The greedy address's own waiting sockets take turns: a head that keeps trickling gives way
    // after a few seconds all the same, and idle sockets after a second.
    for (int second = 0; second < 25; ++second) {
        for (auto& peer : trickling) {
            peer.received();
            peer.send("X: y\r\n");
        }
        platform::RunLoop::main().runFor(1);
    }
    auto givenWay = [](std::vector<LoopbackPeer>& peers) {
        int count = 0;
        for (auto& peer : peers) {
            peer.received();
            count += peer.closedByServer() ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(givenWay(trickling), 0);
    EXPECT_GT(givenWay(idle), 0);
    EXPECT_LT(server->waitingCount(), limits.maxWaitingPerAddress);
}

// Every idle connection here has been idle for a second at least, and the head under way for
// longer than the others; the reply under way has not stood still long enough to give way.
TEST_F(HTTPConnectionTest, TheLongestIdleGivesWayToANewcomerBeforeAReplyUnderWay)
{
    platform::VirtualClock clock;
    clients::HTTPServer::Limits limits;
    limits.maxConnections = 6;
    limits.maxConnectionsPerAddress = 2;
    startServer(limits);
    const std::string request = "GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Far more than the sockets' buffers hold, so that its reply is still going out.
    writeFile(root / "big.bin", "");
    fs::resize_file(root / "big.bin", 32 * 1024 * 1024);
    // The oldest are busy: a head under way and a reply the client does not read. Then idle
    // ones, a second apart.
    LoopbackPeer midHead("127.0.0.2", port);
    midHead.send("GET /file.bin HTTP/1.1\r\n");
    LoopbackPeer midReply("127.0.0.3", port);
    midReply.send("GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server->connectionCount() == 2; }));
    std::vector<LoopbackPeer> idle;
    for (const char* from : { "127.0.0.4", "127.0.0.6", "127.0.0.5", "127.0.0.5" }) {
        platform::RunLoop::main().runFor(1);
        idle.emplace_back(from, port);
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server->connectionCount() == 2 + idle.size(); }));
    }
    platform::RunLoop::main().runFor(1);
    auto gaveWay = [&](LoopbackPeer& peer) {
        peer.received();
        return peer.closedByServer();
    };

    // The server is full: the longest idle of all gives way to an address it has not seen.
    LoopbackPeer newcomer("127.0.0.7", port);
    newcomer.send(request);
    EXPECT_EQ(replyTo(newcomer).status, 200);
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return gaveWay(idle[0]); }));

    // An address at its share gets the place of its own longest idle, not of an older one elsewhere.
    LoopbackPeer ownAddress("127.0.0.5", port);
    ownAddress.send(request);
    EXPECT_EQ(replyTo(ownAddress).status, 200);
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return gaveWay(idle[2]); }));
    EXPECT_FALSE(gaveWay(idle[1]));
    EXPECT_FALSE(gaveWay(idle[3]));

    midHead.send("Host: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(replyTo(midHead).status, 200);
    const std::size_t size = 32 * 1024 * 1024;
    EXPECT_TRUE(
        pelmo::test::runMainUntil([&] { return midReply.received().size() > size || midReply.closedByServer(); }, 30));
    std::string wire = midReply.received();
    HTTPReply whole = HTTPReply::parse(wire);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body.size(), size);
}

// Replies far larger than the sockets' buffers: one client takes a byte a second, one takes
// nothing, one takes 256 KiB a second (a slow WiFi link). Two newcomers come while all three are
// under way: the two that move almost nothing give way to them, the third keeps its place.
TEST_F(HTTPConnectionTest, RepliesThatMoveAlmostNothingGiveWayToNewcomersAndOneAtAClientsPaceNever)
{
    platform::VirtualClock clock;
    clients::HTTPServer::Limits limits;
    limits.maxConnections = 3;
    startServer(limits);
    writeFile(root / "big.bin", "");
    fs::resize_file(root / "big.bin", 1024 * 1024 * 1024);
    const std::string bigRequest = "GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    LoopbackPeer byteASecond("127.0.0.2", port);
    LoopbackPeer nothing("127.0.0.3", port);
    LoopbackPeer steady("127.0.0.4", port);
    for (auto* peer : { &byteASecond, &nothing, &steady })
        peer->send(bigRequest);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server->connectionCount() == 3; }));
    platform::RunLoop::main().runFor(1);
    std::vector<LoopbackPeer> newcomers;
    for (const char* from : { "127.0.0.8", "127.0.0.9" }) {
        newcomers.emplace_back(from, port);
        newcomers.back().send("GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    auto answered = [&] {
        return std::all_of(newcomers.begin(), newcomers.end(),
            [](LoopbackPeer& peer) { return HTTPReply::complete(peer.received()); });
    };
    std::size_t steadyTook = 0;
    for (int second = 0; second < 10 && !answered(); ++second) {
        byteASecond.take(1);
        steadyTook += steady.take(256 * 1024);
        platform::RunLoop::main().runFor(1);
    }
    ASSERT_TRUE(answered());
    for (auto& newcomer : newcomers) {
        std::string wire = newcomer.received();
        EXPECT_EQ(HTTPReply::parse(wire).status, 200);
    }
    EXPECT_GT(steadyTook, 256u * 1024);
    steady.take(256 * 1024);
    EXPECT_FALSE(steady.closedByServer());
    EXPECT_EQ(server->connectionCount(), 3u);
}

TEST_F(HTTPConnectionTest, AtTheCapABusyConnectionStaysOpenUntilANewcomerQueuesUp)
{
    platform::VirtualClock clock;
    clients::HTTPServer::Limits limits;
    limits.maxConnections = 2;
    startServer(limits);
    LoopbackPeer first("127.0.0.1", port);
    LoopbackPeer second("127.0.0.3", port);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server->connectionCount() == 2; }));
    const std::string request = "GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    first.send(request);
    HTTPReply kept = replyTo(first);
    EXPECT_EQ(kept.status, 200);
    EXPECT_EQ(kept.headers.count("connection"), 0u);
    platform::RunLoop::main().runFor(0.1);
    first.received();
    EXPECT_FALSE(first.closedByServer());

    // Both busy with a request under way when the newcomer queues up.
    first.send("GET /file.bin HTTP/1.1\r\n");
    second.send("GET /file.bin HTTP/1.1\r\n");
    LoopbackPeer newcomer("127.0.0.2", port);
    newcomer.send(request);
    platform::RunLoop::main().runFor(0.1);
    EXPECT_EQ(newcomer.received(), "");
    second.send("Host: 127.0.0.1\r\n\r\n");
    HTTPReply makesRoom = replyTo(second);
    EXPECT_EQ(makesRoom.status, 200);
    EXPECT_EQ(makesRoom.headers["connection"], "close");
    EXPECT_EQ(replyTo(newcomer).status, 200);
    first.send("Host: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(replyTo(first).status, 200);
}

// More kept-alive clients of one address than it has places, each asking again once it has read
// an answer and the server has had a turn: those waiting get their turns through answers that say
// the connection closes, and no connection is closed without notice while its client may be
// sending a request. Time stands still, so no connection is idle long enough to give way.
TEST_F(HTTPConnectionTest, KeptAliveClientsBeyondTheShareOfOneAddressLoseNoRequest)
{
    platform::VirtualClock clock;
    startServer();
    const std::string request = "GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    struct Client {
        std::optional<LoopbackPeer> peer;
        // Bytes of its answers taken off what it received.
        std::size_t taken = 0;
        bool answered = false;
        bool closing = false;
    };
    std::vector<Client> clients(server->limits().maxConnectionsPerAddress + 4);
    int answers = 0;
    int dropped = 0;
    auto ask = [&](Client& client) {
        if (!client.peer || client.closing) {
            client.peer.emplace("127.0.0.1", port);
            client.taken = 0;
            client.closing = false;
        }
        client.peer->send(request);
        client.answered = false;
    };
    auto rest = [](Client& client) { return client.peer->received().substr(client.taken); };
    auto hasNews = [&](Client& client) {
        return !client.answered && (HTTPReply::complete(rest(client)) || client.peer->closedByServer());
    };
    for (auto& client : clients)
        ask(client);
    while (answers + dropped < 400) {
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return std::any_of(clients.begin(), clients.end(), hasNews); }));
        for (auto& client : clients) {
            if (!hasNews(client))
                continue;
            client.answered = true;
            std::string wire = rest(client);
            if (!HTTPReply::complete(wire)) {
                ++dropped;
                client.peer.reset();
                continue;
            }
            const std::size_t before = wire.size();
            HTTPReply reply = HTTPReply::parse(wire);
            client.taken += before - wire.size();
            EXPECT_EQ(reply.status, 200);
            client.closing = reply.headers["connection"] == "close";
            ++answers;
        }
        platform::RunLoop::main().runFor(0);
        for (auto& client : clients) {
            if (!client.answered)
                continue;
            if (client.peer && !client.closing) {
                client.peer->received();
                if (client.peer->closedByServer()) {
                    ++dropped;
                    client.peer.reset();
                }
            }
            ask(client);
        }
    }
    EXPECT_EQ(dropped, 0);
}

// A crowd from many addresses that each start a request and stop: the first of them hold every
// place, the rest wait, and a newcomer from another address comes last.
TEST_F(HTTPConnectionTest, HalfSentRequestsGiveWayToANewcomerAfterAFewSeconds)
{
    platform::VirtualClock clock;
    clients::HTTPServer::Limits limits;
    limits.maxConnections = 8;
    limits.maxConnectionsPerAddress = 4;
    startServer(limits);
    std::vector<LoopbackPeer> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.emplace_back("127.0.0." + std::to_string(10 + i / 4), port);
        crowd.back().send("G");
    }
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server->connectionCount() == limits.maxConnections; }));
    LoopbackPeer newcomer("127.0.0.2", port);
    newcomer.send("GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    platform::RunLoop::main().runFor(limits.headGrace / 2);
    EXPECT_EQ(newcomer.received(), "");
    platform::RunLoop::main().runFor(limits.headGrace);
    EXPECT_EQ(replyTo(newcomer).status, 200);
}

// Each client asks as soon as it is connected; one whose connection is closed before any answer
// (it was idle for a moment, and gave way to another) asks again, as browsers do.
TEST_F(HTTPConnectionTest, AHundredClientsOfOneAddressWaitTheirTurnAndAreAllAnswered)
{
    std::string script = "PORT = " + std::to_string(port) + "\n" + R"(
import socket, threading
answered = []
def connect_and_ask():
    for attempt in range(50):
        client = socket.create_connection(('127.0.0.1', PORT), timeout=30)
        try:
            client.sendall(b'GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
            reply = client.makefile('rb')
            status = reply.readline()
        except ConnectionError:
            status = b''
        if status:
            return reply, status
    return None, b''
def ask():
    reply, status = connect_and_ask()
    if not reply:
        return
    length = 0
    while True:
        line = reply.readline()
        if line in (b'\r\n', b''):
            break
        if line.lower().startswith(b'content-length:'):
            length = int(line.split(b':')[1])
    answered.append(status.startswith(b'HTTP/1.1 200') and len(reply.read(length)) == 1000)
threads = [threading.Thread(target=ask) for _ in range(100)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
print(answered.count(True))
)";
    writeFile(home_.root() / "hundred.py", script);
    auto client = runCommandAsync("timeout 60 /usr/bin/python3 " + (home_.root() / "hundred.py").string() + " 2>&1");
    EXPECT_EQ(serveWhile(client, 60).output, "100\n");
}

TEST_F(HTTPConnectionTest, NothingOutsideTheRootAndNoFolderIsServed)
{
    const char* targets[] = {
        "/../secret",
        "/%2e%2e/secret",
        "/folder/../../secret",
        "/link-outside",
        "/folder-outside/secret",
        "/folder",
        "/folder/",
        "/file.bin%00.jpg",
        "/%zz",
        "http://x/file.bin",
        "*",
        "/missing",
    };
    for (const char* target : targets)
        EXPECT_EQ(get(target).status, 404) << target;
    EXPECT_EQ(get("/folder/../file.bin").status, 200);
    EXPECT_EQ(get("/%66ile.bin").status, 200);
    EXPECT_EQ(get("/link-inside").body, file);
}

TEST_F(HTTPConnectionTest, ARawThumbnailGoesOutAsTheSameImageInBMPForm)
{
    std::string raw(HTTPFileResponse::rawThumbnailSize, '\0');
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>((i * 31 + i / 384) & 0xFF);
    writeFile(root / "1" / "thumbnail.raw", raw);
    writeFile(root / "2" / "thumbnail.raw", "too short");
    fs::path bmp = home_.root() / "thumbnail.bmp";
    auto client = runCommandAsync("timeout 20 curl -s -D - -o " + bmp.string()
        + " http://127.0.0.1:" + std::to_string(port) + "/1/thumbnail.raw");
    std::string head = serveWhile(client).output;
    EXPECT_NE(head.find("Content-Length: 49206\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Content-Type: image/bmp\r\n"), std::string::npos) << head;
    std::ofstream(home_.root() / "thumbnail.rgb", std::ios::binary) << raw;
    auto compare = runCommandAsync("/usr/bin/python3 -c \"from PIL import Image; import sys; "
                                   "b = Image.open(sys.argv[1]); "
                                   "r = Image.frombytes('RGB', (128, 128), open(sys.argv[2], 'rb').read()); "
                                   "print(b.format, b.size, b.mode, b.tobytes() == r.tobytes())\" "
        + bmp.string() + " " + (home_.root() / "thumbnail.rgb").string());
    EXPECT_EQ(serveWhile(compare).output, "BMP (128, 128) RGB True\n");
    EXPECT_EQ(get("/2/thumbnail.raw").status, 404);

    // A thumbnail written again is served anew, not from what was turned before.
    HTTPReply before = get("/1/thumbnail.raw");
    std::string redone(HTTPFileResponse::rawThumbnailSize, '\x7f');
    writeFile(root / "1" / "thumbnail.raw", redone);
    HTTPReply after = get("/1/thumbnail.raw");
    EXPECT_NE(before.body, after.body);
    EXPECT_EQ(after.body.substr(HTTPFileResponse::bmpHeaderSize), redone);
}
