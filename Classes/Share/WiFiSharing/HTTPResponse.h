#pragma once

#include "Clients/Bytes.h"
#include "Clients/FileDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a connection sends as the body of a reply: bytes in memory or a file, read from an
// offset in pieces as the socket drains.
class HTTPResponse {
public:
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    virtual ~HTTPResponse() = default;

    virtual std::uint64_t contentLength() const = 0;
    virtual std::uint64_t offset() const = 0;
    virtual void setOffset(std::uint64_t offset) = 0;
    // The next bytes from the offset, at most `length`; empty at the end.
    virtual clients::Bytes readDataOfLength(std::size_t length) = 0;
    // 200 for content; another status for a reply that reports a failure in its body.
    virtual int status() const { return 200; }
    // Fields this response adds to the reply head (its Content-Type at least).
    virtual HeaderFields httpHeaders() const = 0;
    // A stretch of a plain file that the socket may send straight from the file; none when the
    // bytes are made in memory.
    virtual std::optional<clients::FileRegion> fileRegion(std::uint64_t offset, std::uint64_t length) const
    {
        (void)offset;
        (void)length;
        return std::nullopt;
    }
};
