#pragma once

#include "Classes/WebSearch/BingRequest.h"

#include <cstdint>

// A picture search: how many results a page holds, where the page starts, and the service's
// filters.
class BingImageRequest : public BingRequest {
public:
    void setCount(std::uint32_t count);
    void setOffset(std::uint32_t offset);
    void setFilters(const std::string& filters);

    std::optional<std::string> requestOptions() const override;
    std::optional<std::string> sourceType() const override { return "image"; }
};
