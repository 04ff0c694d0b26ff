#pragma once

#include "Classes/WebSearch/BingResponse.h"

// The answer of a search for news articles.
class BingNewsResponse : public BingResponse {
public:
    static constexpr std::string_view className = "BingNewsResponse";

protected:
    std::string_view archivedClassName() const override { return className; }
};
