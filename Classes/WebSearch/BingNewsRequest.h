#pragma once

#include "Classes/WebSearch/BingPagedRequest.h"

// A search of news articles: a category, a place the news are about, and their order.
class BingNewsRequest : public BingPagedRequest {
public:
    BingNewsRequest();

    void setCategory(const std::string& value) { setText("category", value); }
    void setLocationOverride(const std::string& value) { setText("locationOverride", value); }
    void setSortBy(const std::string& value) { setText("sortBy", value); }

    std::optional<std::string> sourceType() const override { return "news"; }
};
