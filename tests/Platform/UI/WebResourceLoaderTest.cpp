/*
 * Checks that a loader given twenty addresses never has more than its allowed number of requests
 * open at once, and that it does reach that number. A loopback server on its own thread reads each
 * request's head and holds the connection. The test, on the main thread, waits until the server
 * holds as many requests as the loader says are running, then lets the oldest be answered and
 * waits for one more result, so the count is checked at every step.
 */
#include "Platform/UI/WebResourceLoader.h"

#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <asio.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <thread>

using pelmo::test::runMainUntil;
using platform::WebResourceLoader;

namespace {

// A loopback server that holds every request until the test lets the oldest one have its
// answer, counting the most it held at once.
class HoldingServer {
public:
    HoldingServer()
    {
        // The first accept is queued before run starts, so io_.run() has work waiting and does not
        // return at once.
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~HoldingServer()
    {
        // Stopping the context ends run on the server thread, whatever is still held or pending;
        // join then waits for that thread to return.
        io_.stop();
        thread_.join();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    std::size_t held() const { return heldCount_; }
    std::size_t mostAtOnce() const { return mostAtOnce_; }

    void answerOldest()
    {
        // Posted to the server's thread, so held_ is only ever touched there; heldCount_ is atomic
        // because the test thread reads it.
        asio::post(io_, [this] {
            if (held_.empty())
                return;
            auto socket = std::move(held_.front());
            held_.pop_front();
            heldCount_ = held_.size();
            auto answer = std::make_shared<std::string>(
                "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok");
            // The socket and the answer are captured in the handler, so both outlive the write.
            asio::async_write(*socket, asio::buffer(*answer), [socket, answer](std::error_code, std::size_t) {});
        });
    }

private:
    using Socket = std::shared_ptr<asio::ip::tcp::socket>;

    void accept()
    {
        auto socket = std::make_shared<asio::ip::tcp::socket>(io_);
        acceptor_.async_accept(*socket, [this, socket](std::error_code error) {
            if (!error)
                readHead(socket);
            // Re-arms at once, whether or not that accept failed, so every later connection is
            // taken too.
            accept();
        });
    }
    void readHead(const Socket& socket)
    {
        auto head = std::make_shared<std::string>();
        asio::async_read_until(
            *socket, asio::dynamic_buffer(*head), "\r\n\r\n", [this, socket, head](std::error_code error, std::size_t) {
                if (error)
                    return;
                // A connection counts as held only once its whole request head, up to the blank
                // line, has come.
                held_.push_back(socket);
                heldCount_ = held_.size();
                mostAtOnce_ = std::max<std::size_t>(mostAtOnce_, held_.size());
            });
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_ { io_, { asio::ip::make_address("127.0.0.1"), 0 } };
    std::deque<Socket> held_;
    std::atomic<std::size_t> heldCount_ = 0;
    std::atomic<std::size_t> mostAtOnce_ = 0;
    std::thread thread_;
};

}

TEST(WebResourceLoader, LoadsAPagesPartsAFewAtATime)
{
    TestHome home;
    HoldingServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < 20; ++i)
        urls.push_back("http://127.0.0.1:" + std::to_string(server.port()) + "/picture" + std::to_string(i));
    std::map<std::string, std::optional<std::string>> arrived;
    auto loader = WebResourceLoader::create(30);
    loader->load(
        urls,
        [&](const std::string& url, std::optional<std::string> bytes, const std::string&) { arrived[url] = bytes; },
        [] {});
    while (arrived.size() < urls.size()) {
        const auto before = arrived.size();
        // Every part under way has reached the server before the next answer.
        ASSERT_TRUE(runMainUntil([&] { return server.held() == loader->partsRunning(); }, 60));
        ASSERT_LE(server.mostAtOnce(), WebResourceLoader::maximumRunningParts);
        server.answerOldest();
        ASSERT_TRUE(runMainUntil([&] { return arrived.size() > before; }, 60));
    }
    EXPECT_EQ(server.mostAtOnce(), WebResourceLoader::maximumRunningParts);
    for (const auto& [url, bytes] : arrived)
        EXPECT_EQ(bytes, std::optional<std::string>("ok")) << url;
    EXPECT_FALSE(loader->isLoading());
}
