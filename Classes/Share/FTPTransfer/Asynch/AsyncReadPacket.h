#pragma once

#include <string>

// A queued read request. The socket delivers every chunk as it arrives whatever the request
// names; the request enables delivery and lends its tag.
struct AsyncReadPacket {
    double timeout = -1; // seconds; negative waits for ever
    long maxLength = -1; // -1: none
    long tag = 0;
    std::string term;    // empty: all available data
    bool readAllAvailableData = false;
};
