#pragma once

#include "Classes/WebSearch/BingResult.h"

#include <cstdint>
#include <optional>
#include <string>

// A web page found by a search. The image search screen never asks for this kind; its readers look up the
// attributes the service sends, an absent one reading as nothing (or 0).
class BingWebResult : public BingResult {
public:
    using BingResult::BingResult;

    std::optional<std::string> title() const { return text("Title"); }
    std::optional<std::string> description() const { return text("Description"); }
    std::optional<std::string> url() const { return text("Url"); }
    std::optional<std::string> displayUrl() const { return text("DisplayUrl"); }
    // When the page was last looked at.
    std::optional<std::string> dateTime() const { return text("DateTime"); }

    static constexpr std::string_view className = "BingWebResult";

protected:
    std::string_view archivedClassName() const override { return className; }
};
