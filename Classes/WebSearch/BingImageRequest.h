#pragma once

#include "Classes/WebSearch/BingPagedRequest.h"

// A picture search: how many results a page holds, where the page starts, and the service's
// filters.
class BingImageRequest : public BingPagedRequest {
public:
    BingImageRequest();

    void setFilters(const std::string& filters) { setText("filters", filters); }

    std::optional<std::string> sourceType() const override { return "image"; }
};
