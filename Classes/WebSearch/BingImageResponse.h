#pragma once

#include "Classes/WebSearch/BingResponse.h"

// The answer of a picture search.
class BingImageResponse : public BingResponse {
public:
    static constexpr std::string_view className = "BingImageResponse";

protected:
    std::string_view archivedClassName() const override { return className; }
};
