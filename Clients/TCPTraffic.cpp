// Kept apart from the sockets' own source: the system's header with these counters clashes with
// the C library's, which Asio includes.
#include "Clients/TCPTraffic.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace clients {

std::optional<std::uint64_t> tcpBytesMoved(int handle)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    if (handle < 0 || ::getsockopt(handle, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return std::nullopt;
    // What went out anew counts as soon as the peer's window lets it go, not once the peer's
    // acknowledgement, which may wait, has come; a system too old to say counts what was acknowledged.
    const bool countsSent = length >= offsetof(tcp_info, tcpi_bytes_retrans) + sizeof info.tcpi_bytes_retrans;
    const std::uint64_t sent = countsSent ? info.tcpi_bytes_sent - info.tcpi_bytes_retrans : info.tcpi_bytes_acked;
    return sent + info.tcpi_bytes_received;
}

}
