#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include <cstddef>

namespace platform {

// How large a grid litehtml builds for a table, at most. litehtml gives every row a cell for every
// column, whatever few cells the page wrote, and goes through all of them in each pass of the
// table's layout: one row of 200 cells, each spanning 65,534 columns, took gigabytes.
//
// The parts are those of one table, added in document order: its rows, groups of rows and cells,
// or whatever else it holds, which litehtml wraps in rows and cells of its own. Adding a cell
// reads its spans as the HTML standard reads them (what does not parse as a number is 1, and
// `colspan` is at most 1,000, `rowspan` at most 65,534) and writes them back so, since litehtml
// reads them with `atoi`, which a longer number overflows.
class WebTableGrid {
public:
    static constexpr long maximumColumnSpan = 1000;
    static constexpr long maximumRowSpan = 65534;

    void add(litehtml::element& part);
    // Rows times columns.
    std::size_t size() const;

private:
    void addRow(litehtml::element& row);
    // A cell, or a part that litehtml lays out in a cell of its own, in the row being gathered.
    void addToRow(litehtml::element& part);
    void endRow();

    std::size_t rows_ = 0;
    std::size_t widest_ = 0;
    // Columns of cells spanning rows, which push the cells of the rows below them to the right.
    std::size_t spanning_ = 0;
    std::size_t row_ = 0;
    bool inRow_ = false;
};

}
