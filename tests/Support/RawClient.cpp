/*
 * Runs one exchange on a thread started by std::async: connects to the loopback port, sends the
 * whole request, then reads until the server closes, the completeness test accepts the bytes so
 * far, or a single receive waits longer than idleSeconds.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::future<RawReply> exchangeAsync(
    std::uint16_t port, std::string request, double idleSeconds, std::function<bool(const std::string&)> complete)
{
    return std::async(
        std::launch::async, [port, request = std::move(request), idleSeconds, complete = std::move(complete)] {
            RawReply reply;
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A failed connect answers an empty reply with closedByPeer false.
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                return reply;
            }
            timeval timeout {};
            timeout.tv_sec = static_cast<long>(idleSeconds);
            // Splits the seconds into whole and micro parts: 1.5 gives tv_sec 1 and tv_usec
            // 500000.
            timeout.tv_usec = static_cast<long>((idleSeconds - static_cast<double>(timeout.tv_sec)) * 1e6);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            std::size_t sent = 0;
            while (sent < request.size()) {
                ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
                // A failed send ends sending, but whatever the server answers is still read.
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            char buffer[65536];
            while (true) {
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    reply.bytes.append(buffer, static_cast<std::size_t>(n));
                    // The test runs after every chunk; accepting stops without waiting for a
                    // close, so closedByPeer stays false.
                    if (complete && complete(reply.bytes))
                        break;
                    continue;
                }
                // A receive time-out comes back as -1 with EAGAIN or EWOULDBLOCK, which leaves
                // closedByPeer false; a reset counts as a close.
                reply.closedByPeer = n == 0 || errno == ECONNRESET;
                break;
            }
            ::close(fd);
            return reply;
        });
}
