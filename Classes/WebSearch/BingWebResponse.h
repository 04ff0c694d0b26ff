#pragma once

#include "Classes/WebSearch/BingResponse.h"

// The answer of a search for web pages.
class BingWebResponse : public BingResponse {
public:
    static constexpr std::string_view className = "BingWebResponse";

protected:
    std::string_view archivedClassName() const override { return className; }
};
