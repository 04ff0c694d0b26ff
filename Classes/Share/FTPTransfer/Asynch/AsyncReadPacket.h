#pragma once

// A queued read request. The socket delivers every chunk as it arrives whatever the request
// asks for; the request switches delivery on and lends its tag and time-out.
struct AsyncReadPacket {
    double timeout = -1; // seconds the peer may send nothing; negative waits for ever
    long tag = 0;
};
