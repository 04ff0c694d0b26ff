#pragma once

#include "Clients/GDataCall.h"

#include <cstdint>
#include <optional>

// What the YouTube uploader tells its screen, from the uploader's own thread.
class YouTubeProtocol {
public:
    virtual ~YouTubeProtocol() = default;
    virtual void hasDeliveredByteCountOfTotalByteCount(std::uint64_t delivered, std::uint64_t total) = 0;
    virtual void uploadfinishedWithError(const std::optional<GDataError>& error) = 0;
};
