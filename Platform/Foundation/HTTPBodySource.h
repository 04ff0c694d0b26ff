#pragma once

#include <cstddef>
#include <optional>

namespace platform {

// A request body pulled piece by piece (a file, a stream built on the fly) so that a large upload is
// never held in memory. The connection reads it until it answers 0.
class HTTPBodySource {
public:
    virtual ~HTTPBodySource() = default;
    // Fills up to `capacity` bytes; 0 at the end, nullopt when the source failed.
    virtual std::optional<std::size_t> read(char* buffer, std::size_t capacity) = 0;
    // Starts again from the first byte, for a request sent once more on a new connection.
    virtual bool rewind() = 0;
};

}
