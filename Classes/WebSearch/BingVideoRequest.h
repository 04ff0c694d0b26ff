#pragma once

#include "Classes/WebSearch/BingPagedRequest.h"

// A search of videos: the service's filters and their order.
class BingVideoRequest : public BingPagedRequest {
public:
    BingVideoRequest();

    void setFilters(const std::string& value) { setText("filters", value); }
    void setSortBy(const std::string& value) { setText("sortBy", value); }

    std::optional<std::string> sourceType() const override { return "video"; }
};
