#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the web view shows of a page: its title and its text as paragraphs, with the tags,
// scripts and style sheets left out and character references decoded. Each link becomes a
// paragraph of its own that carries its address, so that it can be tapped.
struct WebPageText {
    struct Block {
        std::string text;
        // The href of a link, as written in the page; empty for plain text.
        std::string link;
        friend bool operator==(const Block&, const Block&) = default;
    };

    static WebPageText parse(std::string_view html);

    std::string title;
    std::vector<Block> blocks;
};

}
