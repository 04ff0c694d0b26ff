#pragma once

#include <cstdint>
#include <string>

// A queued read request. The socket delivers every chunk as it arrives whatever the request
// asks for; the request switches delivery on and lends its tag and time-out. What it asks for
// (a terminator, a maximum, a length) is kept only to report its progress.
struct AsyncReadPacket {
    double timeout = -1; // seconds the peer may send nothing; negative waits for ever
    long tag = 0;
    std::string term; // the terminator of a read up to data; empty otherwise
    long maxLength = -1; // the most a read up to data may take; -1 for no maximum
    std::uint64_t length = 0; // the length of a read of a fixed length; 0 otherwise
    bool readAllAvailableData = false;
    std::uint64_t bytesDone = 0; // bytes delivered while this request was current
};
