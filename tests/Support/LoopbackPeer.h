#pragma once

#include <cstdint>
#include <string>

// A bare TCP client that the test drives from the main thread between turns of the run loop,
// connected from a chosen loopback address. Connecting does not wait for the server to accept:
// the system completes it, so a peer can sit in the server's listen queue.
class LoopbackPeer {
public:
    LoopbackPeer(const std::string& from, std::uint16_t port);
    ~LoopbackPeer();
    LoopbackPeer(LoopbackPeer&& other) noexcept;
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool connected() const { return fd_ >= 0; }
    void send(const std::string& bytes);
    // Reads what has arrived without waiting; notes whether the server has closed.
    const std::string& received();
    bool closedByServer() const { return closed_; }
    // Reads at most `most` bytes of what has arrived, without waiting, and drops them; answers how
    // many. A slow reader, or one at a client's pace, that keeps nothing.
    std::size_t take(std::size_t most);

private:
    int fd_ = -1;
    std::string received_;
    bool closed_ = false;
};
