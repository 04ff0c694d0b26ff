#pragma once

#include "Classes/WebSearch/BingResponse.h"

// The answer of a search for videos.
class BingVideoResponse : public BingResponse {
public:
    static constexpr std::string_view className = "BingVideoResponse";

protected:
    std::string_view archivedClassName() const override { return className; }
};
