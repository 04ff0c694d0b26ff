/*
 * Exercises AsyncSocket over real loopback TCP connections, driving every callback by running the
 * main run loop until a condition holds. The fixture opens a listener on a port the system picks,
 * connects a client to it, and records both sides' callbacks in Recorder objects, which also start
 * reading whenever a connection is made. Tests cover chunked reads and tagged write reports,
 * reading paused and resumed, closing after queued writes, half-closed peers, listening on both
 * address families, idle and write time-outs, and file sends both in pieces and whole, the last
 * through a parameterised fixture.
 */
#include "Clients/AsyncSocket.h"

#include "Platform/Foundation/RunLoop.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <asio/read.hpp>
#include <asio/write.hpp>

using clients::AsyncSocket;

namespace {

// Records what a socket tells it and keeps the sockets it accepts.
struct Recorder : AsyncSocket::Delegate {
    // Every socket the listener hands over, kept alive here so a test can act on the server's side
    // of each connection.
    std::vector<std::shared_ptr<AsyncSocket>> accepted;
    std::string read;
    // Tags of finished writes, in the order they were reported.
    std::vector<long> written;
    int connected = 0;
    int disconnected = 0;
    int willDisconnect = 0;
    std::error_code lastError;
    bool keepOpenAtEnd = false;
    bool ended = false;

    void socketDidAcceptNewSocket(AsyncSocket&, std::shared_ptr<AsyncSocket> socket) override
    {
        accepted.push_back(socket);
    }
    void socketDidConnect(AsyncSocket& socket) override
    {
        ++connected;
        // Both ends begin reading as soon as they connect, so data sent in a test arrives without
        // a further call; accepted sockets come through here too, as a test on a raw peer shows by
        // waiting for two connections.
        socket.startReading();
    }
    void socketDidRead(AsyncSocket&, std::string_view chunk) override { read.append(chunk); }
    void socketDidWrite(AsyncSocket&, long tag) override { written.push_back(tag); }
    bool socketReadDidEnd(AsyncSocket&) override
    {
        ended = true;
        // Returning false keeps the socket open after the peer's end so the delegate may still
        // write; returning true, the default, lets it close.
        return !keepOpenAtEnd;
    }
    void socketWillDisconnect(AsyncSocket&, std::error_code error) override
    {
        ++willDisconnect;
        // Only the latest error is kept; tests compare it with the expected time-out code.
        lastError = error;
    }
    void socketDidDisconnect(AsyncSocket&) override { ++disconnected; }
};

class AsyncSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 asks the system for a free port, read back through localPort() for the client.
        listener = AsyncSocket::create(context, &server);
        std::error_code error;
        ASSERT_TRUE(listener->acceptOn("localhost", 0, error)) << error.message();
        client = AsyncSocket::create(context, &clientSide);
        ASSERT_TRUE(client->connectTo(asio::ip::make_address("127.0.0.1"), listener->localPort(), 5, error));
        // The server's accept and the client's connect callback arrive separately, and tests
        // assume one accepted socket on the server side, so both are waited for.
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !server.accepted.empty() && clientSide.connected == 1; }));
    }
    void TearDown() override
    {
        // Detaching the delegates keeps any callback that comes during teardown from reaching
        // Recorder members as the fixture is destroyed.
        for (auto& socket : server.accepted)
            socket->setDelegate(nullptr);
        listener->setDelegate(nullptr);
        client->setDelegate(nullptr);
    }

    // All sockets share the main run loop's context, so nothing moves unless a test runs that
    // loop.
    asio::io_context& context = platform::RunLoop::main().context();
    Recorder server;
    Recorder clientSide;
    std::shared_ptr<AsyncSocket> listener;
    std::shared_ptr<AsyncSocket> client;
};

}

TEST_F(AsyncSocketTest, DeliversChunksAsTheyComeAndReportsWritesByTag)
{
    // After the bytes come a time-out in seconds and a tag that comes back through socketDidWrite;
    // the line break falls across the two writes, and the server must see their exact
    // concatenation while the client reports tags 7 then 8.
    client->write(clients::Bytes("first line\r\nsecond"), 5, 7);
    client->write(clients::Bytes(" half\r\n"), 5, 8);
    ASSERT_TRUE(pelmo::test::runMainUntil(
        [&] { return server.read == "first line\r\nsecond half\r\n" && clientSide.written.size() == 2; }));
    EXPECT_EQ(clientSide.written, (std::vector<long> { 7, 8 }));
}

// A read stays armed while its owner is busy; what it takes after reading stops must wait for
// reading to start again and come out in order, the peer's end last.
TEST_F(AsyncSocketTest, WhatArrivesWhileReadingIsOffComesOutInOrderOnceItIsBackOn)
{
    auto& accepted = *server.accepted.front();
    server.keepOpenAtEnd = true;
    accepted.startReading();
    // Running the loop briefly lets the accepted socket arm its read before it is stopped, the
    // case the comment above describes.
    platform::RunLoop::main().runFor(0.02);
    accepted.stopReading();
    client->write(clients::Bytes("first "), 5, 1);
    client->write(clients::Bytes("second"), 5, 2);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return clientSide.written.size() == 2; }));
    // Extra time after the writes finish gives any wrongly delivered data a chance to show up
    // before checking that nothing was read.
    platform::RunLoop::main().runFor(0.05);
    EXPECT_EQ(server.read, "");
    client->disconnectAfterWriting();
    platform::RunLoop::main().runFor(0.05);
    // The peer's end is held back too while reading is off.
    EXPECT_FALSE(server.ended);

    accepted.startReading();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.ended; }));
    EXPECT_EQ(server.read, "first second");
}

TEST_F(AsyncSocketTest, ClosesAfterQueuedWritesAndReportsTheCloseOnce)
{
    auto& accepted = *server.accepted.front();
    // The close waits for all three queued writes; the write made after disconnectAfterWriting is
    // refused, so tag 4 never reaches socketDidWrite and "refused" never reaches the client.
    accepted.write(clients::Bytes("a"), 5, 1);
    accepted.write(clients::Bytes("b"), 5, 2);
    accepted.write(clients::Bytes("c"), 5, 3);
    accepted.disconnectAfterWriting();
    accepted.write(clients::Bytes("refused"), 5, 4);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.disconnected == 1 && clientSide.disconnected == 1; }));
    EXPECT_EQ(clientSide.read, "abc");
    EXPECT_EQ(server.written, (std::vector<long> { 1, 2, 3 }));
    EXPECT_TRUE(clientSide.ended);
    // Running the loop again checks that the disconnect is not reported a second time.
    platform::RunLoop::main().runFor(0.02);
    EXPECT_EQ(server.disconnected, 1);
}

TEST_F(AsyncSocketTest, ADelegateMayKeepWritingAfterThePeerStoppedSending)
{
    server.keepOpenAtEnd = true;
    // A plain asio socket as the peer lets the test choose exactly when it stops sending.
    asio::ip::tcp::socket peer(context);
    peer.connect({ asio::ip::make_address("127.0.0.1"), listener->localPort() });
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.accepted.size() == 2 && server.connected == 2; }));
    asio::write(peer, asio::buffer(std::string("last")));
    // Shutting down only the sending half lets the peer still read the reply.
    peer.shutdown(asio::ip::tcp::socket::shutdown_send);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.ended; }));
    EXPECT_EQ(server.read, "last");
    auto& accepted = *server.accepted.back();
    accepted.write(clients::Bytes("still here"), 5, 9);
    accepted.disconnectAfterWriting();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.disconnected == 1; }));
    // Reading exactly ten bytes, the length of "still here", blocks until they all arrive.
    std::string answer(10, '\0');
    asio::read(peer, asio::buffer(answer));
    EXPECT_EQ(answer, "still here");
}

TEST(AsyncSocketListening, BothFamiliesShareThePortTheSystemChose)
{
    asio::io_context& context = platform::RunLoop::main().context();
    Recorder recorder;
    auto listener = AsyncSocket::create(context, &recorder);
    std::error_code error;
    // An empty host with port 0 listens on the families the machine has, on the one port the
    // system chose.
    ASSERT_TRUE(listener->acceptOn("", 0, error)) << error.message();
    asio::ip::tcp::socket v6(context);
    v6.connect({ asio::ip::address_v6::loopback(), listener->localPort() }, error);
    // Hosts without an IPv6 loopback skip rather than fail.
    if (error)
        GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return recorder.accepted.size() == 1; }));
    EXPECT_TRUE(recorder.accepted.front()->isIPv6());
    // With no fixture here, the delegates are detached by hand before recorder goes out of scope.
    recorder.accepted.front()->setDelegate(nullptr);
    listener->setDelegate(nullptr);
}

TEST_F(AsyncSocketTest, AShorterIdleTimeoutTakesOverFromALongerOne)
{
    auto& accepted = *server.accepted.front();
    // 3600 s is far longer than the test, so only the later, shorter time-out can end the
    // connection.
    accepted.startReading(3600);
    client->write(clients::Bytes("x"), 5, 1);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.read == "x"; }));
    // Calling startReading again while reading replaces the time-out; 0.05 s with no data leads to
    // socketWillDisconnect.
    accepted.startReading(0.05);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.willDisconnect == 1; }, 30));
    // An idle read reports asio's timed_out, unlike a stalled write further down, which reports
    // std::errc::stream_timeout.
    EXPECT_EQ(server.lastError, asio::error::timed_out);
}

namespace {

struct PacedRead {
    std::size_t received = 0;
    // The longest time in seconds between two looks at the socket, however the machine scheduled
    // the reader: the longest the peer may have taken nothing.
    double longestAway = 0;
};

// Takes at most `look` bytes from `peer` at each look, pausing between looks, until `size` bytes
// came or the connection ended.
PacedRead readWithPauses(
    asio::ip::tcp::socket& peer, std::size_t size, std::size_t look, std::chrono::milliseconds pause)
{
    PacedRead read;
    std::vector<char> buffer(look);
    std::error_code error;
    // Non-blocking mode makes read_some return would_block instead of waiting, so the spacing of
    // looks stays under this loop's control; if setting it fails, error is set and the loop never
    // runs, leaving received at zero.
    peer.non_blocking(true, error);
    auto lastLook = std::chrono::steady_clock::now();
    while (!error && read.received < size) {
        read.received += peer.read_some(asio::buffer(buffer), error);
        const auto now = std::chrono::steady_clock::now();
        // The gap covers the pause plus any delay the scheduler adds, measured from one look to
        // the next.
        read.longestAway = std::max(read.longestAway, std::chrono::duration<double>(now - lastLook).count());
        lastLook = now;
        // would_block only means nothing was there yet; any other error, such as the end of the
        // stream, ends the loop.
        if (error == asio::error::would_block)
            error.clear();
        std::this_thread::sleep_for(pause);
    }
    return read;
}

}

// Files go out in pieces as the socket drains, or whole in one call from a thread of their own.
class AsyncSocketFileTest : public AsyncSocketTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AsyncSocketTest::SetUp();
        // The parameter is applied to a socket only when sender() is called.
        whole = GetParam();
    }
    // The server's side of the latest connection, sending files as the parameter says.
    AsyncSocket& sender()
    {
        // Setting the mode on every call covers sockets accepted after SetUp, such as a test's own
        // raw peers.
        server.accepted.back()->setSendsFilesWhole(whole);
        return *server.accepted.back();
    }
    std::string temporaryFile(const std::string& name, const std::string& content)
    {
        // The process id in the name keeps suites run in parallel from sharing a file.
        std::string path = ::testing::TempDir() + "/async-socket-" + name + "-" + std::to_string(::getpid());
        std::ofstream(path, std::ios::binary) << content;
        paths.push_back(path);
        return path;
    }
    void TearDown() override
    {
        // Sockets are detached before the files they might still be sending are removed.
        AsyncSocketTest::TearDown();
        for (const auto& path : paths)
            ::unlink(path.c_str());
    }

    bool whole = false;
    std::vector<std::string> paths;
};

// Names the two instances after the parameter so the output tells which mode failed.
INSTANTIATE_TEST_SUITE_P(PiecesAndWhole, AsyncSocketFileTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Whole" : "Pieces"; });

TEST_P(AsyncSocketFileTest, SendsAStretchOfAFileReadsOnAfterItAndTimesOutAnIdleReader)
{
    // 3 MiB + 17 bytes, each i * 7 truncated to a char, so a piece sent twice, dropped or out of
    // place changes what the client reads.
    std::string content(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    auto file = clients::FileDescriptor::openForReading(temporaryFile("file", content));
    ASSERT_TRUE(file);
    // Sends from offset 5 for size - 10 bytes, then the 3 bytes of "end": size - 7 in all, the
    // figure waited for below.
    sender().writeFile({ file, 5, content.size() - 10 }, 5, 3);
    sender().write(clients::Bytes("end"), 5, 4);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return clientSide.read.size() == content.size() - 7; }));
    EXPECT_TRUE(clientSide.read == content.substr(5, content.size() - 10) + "end");
    EXPECT_EQ(server.written, (std::vector<long> { 3, 4 }));
    // Reading was on all along: what the peer sends now arrives.
    client->write(clients::Bytes("after"), 5, 1);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.read == "after"; }));

    sender().startReading(0.05);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.willDisconnect == 1; }));
    EXPECT_EQ(server.lastError, asio::error::timed_out);
}

TEST_P(AsyncSocketFileTest, AWriteTimesOutOnlyWhenThePeerStopsTakingBytes)
{
    constexpr std::size_t size = 4 * 1024 * 1024;
    constexpr std::size_t look = 128 * 1024;
    constexpr auto pause = std::chrono::milliseconds(40);
    // The reader needs at least size / look looks, each after a pause: longer than the time-out.
    constexpr double timeout = 1;
    // 4 MiB / 128 KiB = 32 looks, the first with no pause before it, so at least 31 pauses of 40
    // ms: 1.24 s, more than the 1 s time-out, so a write timed on its total length rather than on
    // idleness would be cut off.
    static_assert((size / look - 1) * pause.count() / 1000.0 > timeout);
    std::string path = temporaryFile("slow", std::string(size, 's'));
    // Buffers smaller than a look on both sides, so that each look frees the sender.
    asio::ip::tcp::socket peer(context);
    // The receive buffer is set on the opened socket before connect so it applies to this
    // connection.
    peer.open(asio::ip::tcp::v4());
    peer.set_option(asio::socket_base::receive_buffer_size(64 * 1024));
    peer.connect({ asio::ip::make_address("127.0.0.1"), listener->localPort() });
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.accepted.size() == 2; }));
    auto& sender = this->sender();
    const int sendBuffer = 64 * 1024;
    // Shrinking the sender's buffer too makes it stall as soon as the reader pauses, so progress
    // tracks each look.
    ASSERT_EQ(::setsockopt(sender.nativeHandle(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
    sender.writeFile({ clients::FileDescriptor::openForReading(path), 0, size }, timeout, 5);
    // The reader runs on its own thread, since this thread must run the main loop for the send to
    // progress.
    auto reader = std::async(std::launch::async, [&] { return readWithPauses(peer, size, look, pause); });
    ASSERT_TRUE(
        pelmo::test::runMainUntil([&] { return server.written.size() == 1 || server.willDisconnect > 0; }, 120));
    const PacedRead read = reader.get();
    // A cut-off is accepted only if the reader really was away for the whole time-out.
    if (server.willDisconnect > 0) {
        // Only a peer that took nothing for the whole time-out may be cut off; a machine busy
        // enough to keep the reader away that long leaves nothing to judge.
        ASSERT_GE(read.longestAway, timeout) << read.received << " of " << size << " bytes had arrived";
        GTEST_SKIP() << "the reader was kept away for " << read.longestAway << " s";
    }
    EXPECT_EQ(server.written, (std::vector<long> { 5 }));
    EXPECT_EQ(read.received, size);

    // A reader that stops is cut off.
    sender.writeFile({ clients::FileDescriptor::openForReading(path), 0, size }, timeout, 6);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.willDisconnect == 1; }, 60));
    EXPECT_EQ(server.lastError, std::errc::stream_timeout);
}

// A send that blocks on a peer that takes nothing must not hold up closing.
TEST_P(AsyncSocketFileTest, ClosingCutsAFileThePeerDoesNotTake)
{
    asio::ip::tcp::socket peer(context);
    peer.connect({ asio::ip::make_address("127.0.0.1"), listener->localPort() });
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server.accepted.size() == 2; }));
    // 64 MiB is far more than socket buffers hold, so the send is still blocked when the
    // disconnect comes.
    constexpr std::size_t size = 64 * 1024 * 1024;
    auto file = clients::FileDescriptor::openForReading(temporaryFile("untaken", std::string(size, 'u')));
    // A negative time-out is passed here; the disconnect below is what must end the send.
    sender().writeFile({ file, 0, size }, -1, 7);
    platform::RunLoop::main().runFor(0.1);
    sender().disconnect();
    std::vector<char> buffer(1024 * 1024);
    std::error_code error;
    std::size_t received = 0;
    // Counts what comes before the connection ends with an error such as end of file or a reset.
    while (!error)
        received += peer.read_some(asio::buffer(buffer), error);
    EXPECT_LT(received, size);
    platform::RunLoop::main().runFor(0.05);
    // A file cut off by the close is not reported as written.
    EXPECT_TRUE(server.written.empty());
}
