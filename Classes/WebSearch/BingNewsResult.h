#pragma once

#include "Classes/WebSearch/BingResult.h"

#include <cstdint>
#include <optional>
#include <string>

// A news article found by a search. The image search screen never asks for this kind; its readers look up the
// attributes the service sends, an absent one reading as nothing (or 0).
class BingNewsResult : public BingResult {
public:
    using BingResult::BingResult;

    std::optional<std::string> title() const { return text("Title"); }
    std::optional<std::string> url() const { return text("Url"); }
    // Who published it.
    std::optional<std::string> source() const { return text("Source"); }
    std::optional<std::string> snippet() const { return text("Snippet"); }
    std::optional<std::string> date() const { return text("Date"); }

    static constexpr std::string_view className = "BingNewsResult";

protected:
    std::string_view archivedClassName() const override { return className; }
};
