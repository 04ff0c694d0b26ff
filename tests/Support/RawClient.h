#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>

// A bare TCP client on a thread of its own, for feeding a server bytes no real client sends.
struct RawReply {
    std::string bytes;
    bool closedByPeer = false; // false: the reply stopped and the connection stayed open
};

// Connects to 127.0.0.1:port, sends `request`, and reads until the peer closes, `complete` says
// the bytes so far are the whole answer, or nothing has arrived for `idleSeconds` (the watchdog,
// or the way to see that a connection stays open).
std::future<RawReply> exchangeAsync(std::uint16_t port, std::string request, double idleSeconds = 1.0,
    std::function<bool(const std::string&)> complete = {});
