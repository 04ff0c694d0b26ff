#pragma once

#include "Classes/WebSearch/BingResult.h"

#include <cstdint>
#include <optional>
#include <string>

// A video found by a search. The image search screen never asks for this kind; its readers look up the
// attributes the service sends, an absent one reading as nothing (or 0).
class BingVideoResult : public BingResult {
public:
    using BingResult::BingResult;

    std::optional<std::string> title() const { return text("Title"); }
    // The movie itself.
    std::optional<std::string> playUrl() const { return text("PlayUrl"); }
    std::optional<std::string> sourceTitle() const { return text("SourceTitle"); }
    // The page that shows the movie.
    std::optional<std::string> clickThroughPageUrl() const { return text("ClickThroughPageUrl"); }
    // Length in milliseconds.
    std::uint32_t runTime() const { return number("RunTime"); }

    static constexpr std::string_view className = "BingVideoResult";

protected:
    std::string_view archivedClassName() const override { return className; }
};
