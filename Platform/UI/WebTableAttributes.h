#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The style that HTML's old presentational attributes of tables, rows and cells stand for, as
// browsers give it: beneath every style sheet of the page, above their own defaults. litehtml 0.6
// maps some of them (a table's width, cellspacing and bgcolor, and a cell's width, align, valign and
// bgcolor) and takes their text as CSS, where HTML reads a number and ignores what follows it; it
// maps a table's border to a width without a style, and leaves out heights, cellpadding, nowrap and
// the borders a bordered table gives its cells. The elements of tables add these after litehtml's
// own, so that where both map an attribute this one holds.
class WebTableAttributes {
public:
    using Style = std::vector<std::pair<std::string, std::string>>;

    static Style ofTable(const litehtml::element& table);
    static Style ofRow(const litehtml::element& row);
    // A cell's own attributes, and the padding and borders that its table's give it.
    static Style ofCell(const litehtml::element& cell);

    // A length as HTML reads it: digits, a fraction, then `%` or anything (taken as pixels).
    static std::optional<std::string> dimension(std::string_view text);
    // A count of pixels as HTML reads it: digits after white space and a `+`, anything after them.
    static std::optional<long long> pixels(std::string_view text);
};

}
