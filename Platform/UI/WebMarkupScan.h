#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Reads a page's markup ahead of the HTML parser, without building it, to find how much of it the
// parser may be handed. The parser walks its open elements for nearly every tag and copies them for
// every error, so a page of a few hundred kilobytes of elements that never close can take it
// minutes and gigabytes; one of a few megabytes of tiny tags makes millions of nodes. The scan
// follows the open elements as the parser does for what ordinary pages hold (void elements, end
// tags that close what lies open above them, paragraphs, list items and table cells that close
// the ones before, self-closing elements inside SVG and MathML, the raw text of scripts and
// styles) and stops before the first tag that passes a limit. Where it errs, it errs for pages no
// ordinary site makes; the parse that follows keeps a budget of its own for those.
class WebMarkupScan {
public:
    struct Limits {
        // What litehtml's objects for the page may take, counted as WebPageShape counts them.
        std::size_t bytes = 0;
        // How deep the open elements may go.
        std::size_t depth = 0;
        // Start and end tags together.
        std::size_t tags = 0;
        // Attributes of one tag.
        std::size_t attributes = 0;
    };

    // How many bytes from the start of the page keep within the limits: all of it, or as far as
    // the first tag, comment or text past them, or the first NUL byte (where litehtml, which
    // takes the page as a C string, stops reading).
    static std::size_t keep(std::string_view html, const Limits& limits);
};

}
