#include "LoopbackPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackPeer::LoopbackPeer(const std::string& from, std::uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding before connecting fixes the source address the server will see.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

LoopbackPeer::~LoopbackPeer()
{
    if (fd_ >= 0)
        ::close(fd_);
}

LoopbackPeer::LoopbackPeer(LoopbackPeer&& other) noexcept
    : fd_(other.fd_)
    , received_(std::move(other.received_))
    , closed_(other.closed_)
{
    // The moved-from peer gives up its descriptor so its destructor does not close it.
    other.fd_ = -1;
}

void LoopbackPeer::send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error return instead of
        // SIGPIPE; on an error or zero the rest of the bytes are dropped.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

const std::string& LoopbackPeer::received()
{
    char buffer[65536];
    while (fd_ >= 0 && !closed_) {
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            received_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // errno is only looked at when recv answered -1; zero is an orderly close by the server.
        closed_ = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    return received_;
}

std::size_t LoopbackPeer::take(std::size_t most)
{
    char buffer[65536];
    std::size_t taken = 0;
    while (fd_ >= 0 && !closed_ && taken < most) {
        // Each read asks for no more than is left of `most`: with most at 100000 it reads at most
        // 65536 and then at most 34464.
        ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, most - taken), MSG_DONTWAIT);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            continue;
        }
        closed_ = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    return taken;
}
