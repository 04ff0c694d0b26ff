#pragma once

#include <cstdint>
#include <optional>

namespace clients {

// What a TCP connection has moved, as the system counts it: the bytes sent (once each, however often
// sent again) and the bytes received. It counts a send that a thread of its own makes in one
// blocking call while that call is still under way, and it stops at what the peer's buffers hold
// when the peer stops reading. None for a handle that is not a connected TCP socket.
std::optional<std::uint64_t> tcpBytesMoved(int handle);

}
