// Times a URL load to a healthy server started beside sixteen slow ones, all on loopback:
//   URLLoadTool HOME trickle SERVERS   the slow loads' servers send one byte of the body a second
//   URLLoadTool HOME silent SERVERS    the slow loads' servers never answer
// The sixteen slow loads (10 s time-out each, as a step of theirs may take) go to SERVERS stand-ins
// in turn (1: all to one host); then one more load goes to a server that answers at once. Prints
// how long that load took to end and how it ended, or that it had not ended after a minute.
//
// Or starts LOADS loads at once to one server that answers each after FROM_MS to TO_MS (evenly
// spread), each with TIMEOUT seconds, and prints how many finished and how many failed with each
// code, and how long all took (at most ten minutes):
//   URLLoadTool HOME queue LOADS FROM_MS TO_MS TIMEOUT
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int slowLoads = 16;
constexpr double slowTimeout = 10;
constexpr double patience = 60;
constexpr double queuePatience = 600;

enum class Kind { Trickle, Silent, Healthy, Paced };

// A loopback server that serves each connection on a thread of its own until told to stop.
class StandIn {
public:
    // A paced one answers each request after `fromMs` to `toMs`.
    explicit StandIn(Kind kind, int fromMs = 0, int toMs = 0)
        : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
        , kind_(kind)
        , fromMs_(fromMs)
        , toMs_(toMs)
    {
        acceptor_.non_blocking(true);
        accepting_ = std::thread([this] { accept(); });
    }
    ~StandIn()
    {
        stopping_ = true;
        accepting_.join();
        for (auto& thread : serving_)
            thread.join();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    void accept()
    {
        while (!stopping_) {
            auto socket = std::make_shared<asio::ip::tcp::socket>(io_);
            std::error_code error;
            acceptor_.accept(*socket, error);
            if (error) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            int delayMs = kind_ == Kind::Paced ? std::uniform_int_distribution(fromMs_, toMs_)(random_) : 0;
            serving_.emplace_back([this, socket, delayMs] { serve(*socket, delayMs); });
        }
    }
    void serve(asio::ip::tcp::socket& socket, int delayMs)
    {
        std::string head;
        char byte = 0;
        std::error_code error;
        while (!head.ends_with("\r\n\r\n") && socket.read_some(asio::buffer(&byte, 1), error) == 1)
            head += byte;
        if (kind_ == Kind::Paced) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            asio::write(socket,
                asio::buffer(std::string("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok")),
                error);
            return;
        }
        if (kind_ == Kind::Healthy) {
            asio::write(socket, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")), error);
            return;
        }
        if (kind_ == Kind::Trickle)
            asio::write(socket, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")), error);
        for (int tick = 0; !error && !stopping_; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (kind_ == Kind::Trickle && tick % 10 == 9)
                asio::write(socket, asio::buffer("b", 1), error);
        }
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    Kind kind_;
    int fromMs_;
    int toMs_;
    std::mt19937 random_ { 1 };
    std::atomic<bool> stopping_ = false;
    std::thread accepting_;
    std::vector<std::thread> serving_;
};

class Outcome : public platform::URLConnectionDelegate {
public:
    void connectionDidFinishLoading(platform::URLConnection&) override { ended = "finished"; }
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error) override
    {
        ended = "failed " + std::to_string(error.code);
    }
    std::string ended;
};

std::string loopback(const StandIn& server)
{
    return "http://127.0.0.1:" + std::to_string(server.port()) + "/";
}

bool allEnded(const std::vector<std::shared_ptr<platform::URLConnection>>& connections)
{
    for (auto& connection : connections) {
        if (connection->isRunning())
            return false;
    }
    return true;
}

int queue(int loads, int fromMs, int toMs, double timeout)
{
    StandIn server(Kind::Paced, fromMs, toMs);
    std::vector<std::shared_ptr<Outcome>> outcomes;
    std::vector<std::shared_ptr<platform::URLConnection>> connections;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < loads; ++i) {
        platform::URLRequest request(*platform::URL::parse(loopback(server) + std::to_string(i)));
        request.timeoutInterval = timeout;
        outcomes.push_back(std::make_shared<Outcome>());
        connections.push_back(platform::URLConnection::create(std::move(request), outcomes.back()));
        connections.back()->start();
    }
    bool ended = platform::RunLoop::current().runUntil(
        [&] {
            for (auto& outcome : outcomes) {
                if (outcome->ended.empty())
                    return false;
            }
            return true;
        },
        queuePatience);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::map<std::string, int> counts;
    for (auto& outcome : outcomes)
        ++counts[outcome->ended.empty() ? "not ended" : outcome->ended];
    std::printf("%d loads to one server answering in %d-%d ms, %.0f s time-out, after %.1f s:", loads, fromMs, toMs,
        timeout, seconds);
    for (auto& [how, count] : counts)
        std::printf(" %d %s", count, how.c_str());
    std::printf("\n");
    for (auto& connection : connections)
        connection->cancel();
    platform::RunLoop::current().runUntil([&] { return allEnded(connections); }, 10);
    return ended && counts.size() == 1 && counts.begin()->first == "finished" ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (argc == 7 && std::string(argv[2]) == "queue" && platform::Paths::setHome(argv[1]))
        return queue(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atof(argv[6]));
    std::string kind = argc == 4 ? argv[2] : "";
    int servers = argc == 4 ? std::atoi(argv[3]) : 0;
    if ((kind != "trickle" && kind != "silent") || servers < 1 || servers > slowLoads
        || !platform::Paths::setHome(argv[1])) {
        std::fputs("usage: URLLoadTool HOME trickle|silent SERVERS (1 to 16)\n"
                   "       URLLoadTool HOME queue LOADS FROM_MS TO_MS TIMEOUT\n",
            stderr);
        return 2;
    }
    std::vector<std::unique_ptr<StandIn>> slow;
    for (int i = 0; i < servers; ++i)
        slow.push_back(std::make_unique<StandIn>(kind == "trickle" ? Kind::Trickle : Kind::Silent));
    StandIn healthy(Kind::Healthy);

    std::vector<std::shared_ptr<platform::URLConnection>> connections;
    auto quiet = std::make_shared<Outcome>();
    for (int i = 0; i < slowLoads; ++i) {
        platform::URLRequest request(*platform::URL::parse(loopback(*slow[i % servers])));
        request.timeoutInterval = slowTimeout;
        connections.push_back(platform::URLConnection::create(std::move(request), quiet));
        connections.back()->start();
    }
    // Let the slow loads take their threads first.
    platform::RunLoop::current().runFor(0.5);
    auto outcome = std::make_shared<Outcome>();
    connections.push_back(
        platform::URLConnection::create(platform::URLRequest(*platform::URL::parse(loopback(healthy))), outcome));
    auto start = std::chrono::steady_clock::now();
    connections.back()->start();
    bool ended = platform::RunLoop::current().runUntil([&] { return !outcome->ended.empty(); }, patience);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ended)
        std::printf("%d %s loads to %d servers: the healthy load %s after %.1f ms\n", slowLoads, kind.c_str(), servers,
            outcome->ended.c_str(), seconds * 1000);
    else
        std::printf("%d %s loads to %d servers: the healthy load had not ended after %.0f s\n", slowLoads, kind.c_str(),
            servers, patience);
    for (auto& connection : connections)
        connection->cancel();
    platform::RunLoop::current().runUntil([&] { return allEnded(connections); }, 10);
    return ended ? 0 : 1;
}
