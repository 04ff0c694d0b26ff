#pragma once

#include "Classes/WebSearch/BingResponse.h"

// The answer of a search for phone book entries.
class BingPhonebookResponse : public BingResponse {
public:
    static constexpr std::string_view className = "BingPhonebookResponse";

protected:
    std::string_view archivedClassName() const override { return className; }
};
