/*
 * Checks TarnSocket's read and write progress, user data, description and descriptor getters over
 * a real loopback connection. The fixture is itself the delegate. SetUp opens a listener, connects
 * a client to it and runs the main loop until the accept callback has stored the other end. The
 * read callback adds each delivered chunk's size to `received`, which the tests poll through the
 * main loop.
 */
#include "Classes/Share/FTPTransfer/Asynch/TarnSocket.h"

#include "Platform/Foundation/RunLoop.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

// A listener and a connected pair on loopback: `client` connects, `accepted` is its other end.
class TarnSocketTest : public ::testing::Test, public TarnSocketDelegate {
protected:
    void SetUp() override
    {
        // The third argument is user data, which the second test reads back from the listener as
        // 7.
        listener = TarnSocket::initWithDelegate(context, this, 7);
        TarnSocketError error;
        // Binding port 0 lets the system choose a free port, which localPort() then reports for
        // the client to connect to.
        ASSERT_TRUE(listener->acceptOnAddressPortError("127.0.0.1", 0, error));
        client = TarnSocket::initWithDelegate(context, this);
        ASSERT_TRUE(client->connectToHostOnPortError("127.0.0.1", listener->localPort(), error));
        // Setup is complete only when the accept callback has stored the other end and both ends
        // report connected.
        ASSERT_TRUE(
            pelmo::test::runMainUntil([&] { return accepted && accepted->isConnected() && client->isConnected(); }));
    }

    void TearDown() override
    {
        for (auto* socket : { listener.get(), client.get(), accepted.get() }) {
            // Each delegate is cleared before disconnecting, so nothing the disconnect triggers is
            // delivered to a fixture on its way out.
            socket->setDelegate(nullptr);
            socket->disconnect();
        }
    }

    void onSocketDidAcceptNewSocket(TarnSocket&, std::shared_ptr<TarnSocket> newSocket) override
    {
        accepted = std::move(newSocket);
    }
    void onSocketDidReadDataWithTag(TarnSocket&, std::string_view data, long) override { received += data.size(); }

    asio::io_context& context = platform::RunLoop::main().context();
    std::shared_ptr<TarnSocket> listener;
    std::shared_ptr<TarnSocket> client;
    std::shared_ptr<TarnSocket> accepted;
    std::size_t received = 0;
};

}

TEST_F(TarnSocketTest, ReportsTheProgressOfItsCurrentReadAndWrite)
{
    EXPECT_FALSE(accepted->progressOfReadReturningTagBytesDoneTotal());
    // Ten bytes are asked for with tag 5, but only four are sent, so this read stays current after
    // they arrive.
    accepted->readDataToLengthWithTimeoutTag(10, -1, 5);
    client->writeDataWithTimeoutTag(clients::Bytes("abcd"), -1, 0);
    // The callback has counted four bytes while the read still waits for six more, so progress
    // reads 4 of 10, a fraction of 4 / 10 = 0.4.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return received == 4; }));
    auto read = accepted->progressOfReadReturningTagBytesDoneTotal();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tag, 5);
    EXPECT_EQ(read->bytesDone, 4u);
    EXPECT_EQ(read->total, 10u);
    EXPECT_FLOAT_EQ(read->fraction, 0.4F);

    // A read up to a terminator has no total to measure against.
    client->readDataToDataWithTimeoutTag(TarnSocket::CRLFData(), -1, 9);
    // Read straight after queuing, before any data could arrive.
    auto terminated = client->progressOfReadReturningTagBytesDoneTotal();
    ASSERT_TRUE(terminated);
    EXPECT_EQ(terminated->tag, 9);
    EXPECT_EQ(terminated->total, 0u);
    EXPECT_EQ(terminated->fraction, 0.0F);

    // The peer reads nothing more, so a write far larger than the socket buffers stays current.
    accepted->suspendReading();
    const std::size_t size = 64 * 1024 * 1024;
    client->writeDataWithTimeoutTag(clients::Bytes(std::string(size, 'x')), -1, 3);
    std::optional<TarnSocket::Progress> write;
    // Polls progress on each loop turn until the first bytes have gone out, so the snapshot is
    // taken mid-write.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] {
        write = client->progressOfWriteReturningTagBytesDoneTotal();
        return write && write->bytesDone > 0;
    }));
    EXPECT_EQ(write->tag, 3);
    EXPECT_EQ(write->total, size);
    // Fewer than all 67108864 bytes sent shows the write was still under way.
    EXPECT_LT(write->bytesDone, size);
    // Only the client wrote, so the accepted end has no current write.
    EXPECT_FALSE(accepted->progressOfWriteReturningTagBytesDoneTotal());
}

TEST_F(TarnSocketTest, DescribesItselfAndKeepsUserDataAndItsHandles)
{
    EXPECT_EQ(listener->userData(), 7);
    client->setUserData(-3);
    EXPECT_EQ(client->userData(), -3);

    client->enablePreBuffering();
    client->readDataWithTimeoutTag(-1, 2);
    std::string text = client->description();
    // rfind from position 0 tests that the text starts with the prefix.
    EXPECT_EQ(text.rfind("<TarnSocket 0x", 0), 0u) << text;
    EXPECT_EQ(text.back(), '>');
    // The client's remote end is the listener's port on loopback.
    EXPECT_NE(text.find("remote 127.0.0.1:" + std::to_string(listener->localPort())), std::string::npos) << text;
    EXPECT_NE(text.find("current read tag 2"), std::string::npos) << text;
    EXPECT_NE(text.find("pre-buffering"), std::string::npos) << text;

    EXPECT_GE(client->getCFSocket(), 0);
    // A connected socket's read and write stream getters give the same descriptor as getCFSocket.
    // A listener has a descriptor but no read stream. After disconnect, the socket and
    // write-stream getters give -1.
    EXPECT_EQ(client->getCFReadStream(), client->getCFSocket());
    EXPECT_EQ(client->getCFWriteStream(), client->getCFSocket());
    EXPECT_GE(listener->getCFSocket(), 0);
    EXPECT_EQ(listener->getCFReadStream(), -1);
    client->disconnect();
    EXPECT_EQ(client->getCFSocket(), -1);
    EXPECT_EQ(client->getCFWriteStream(), -1);
}
