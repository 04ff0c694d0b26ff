/*
 * Counts the rows and columns of one table as its parts are added, to bound the grid litehtml will
 * build. add walks rows, row groups and loose cells. endRow closes a row or a run of loose cells
 * and keeps the widest row seen. Each cell's spans are parsed, capped and written back to the cell
 * along the way. size multiplies the rows by the widest row plus the columns taken by cells that
 * span rows.
 */
#include "Platform/UI/WebTableGrid.h"

#include "Platform/UI/WebTableDisplay.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The HTML standard's non-negative integer, then clamped to `maximum`; `fallback` when none.
long span(const char* text, long fallback, long maximum)
{
    if (!text)
        return fallback;
    while (isSpace(*text))
        ++text;
    if (*text == '+')
        ++text;
    if (!isDigit(*text))
        return fallback;
    long value = 0;
    for (; isDigit(*text) && value <= maximum; ++text)
        value = value * 10 + (*text - '0');
    return std::min(value, maximum);
}

struct Spans {
    long columns;
    long rows;
};

// Writes the cell's spans back as litehtml should read them.
Spans readSpans(litehtml::element& cell)
{
    // A cell spans one column at least.
    const Spans spans { std::max(span(cell.get_attr("colspan"), 1, WebTableGrid::maximumColumnSpan), 1L),
        span(cell.get_attr("rowspan"), 1, WebTableGrid::maximumRowSpan) };
    cell.set_attr("colspan", std::to_string(spans.columns).c_str());
    cell.set_attr("rowspan", std::to_string(spans.rows).c_str());
    return spans;
}

}

void WebTableGrid::add(litehtml::element& part)
{
    const auto display = part.get_display();
    // Text, hidden parts, captions and columns take no cell of the grid.
    if (display == litehtml::display_inline_text || display == litehtml::display_none
        || display == litehtml::display_table_caption || WebTableDisplay::isColumn(display)) {
        return;
    }
    if (display == litehtml::display_table_row) {
        // A row first closes any open run of loose cells, which then counts as a row of its own.
        endRow();
        addRow(part);
        return;
    }
    if (WebTableDisplay::isRowGroup(display)) {
        endRow();
        for (std::size_t i = 0, count = part.get_children_count(); i < count; ++i)
            add(*part.get_child(static_cast<int>(i)));
        endRow();
        return;
    }
    addToRow(part);
}

std::size_t WebTableGrid::size() const
{
    const auto rows = rows_ + (inRow_ ? 1 : 0);
    // Example: 3 rows, a widest row of 4 cells and 2 columns spanning rows give 3 × (4 + 2) = 18;
    // a run still open counts as a row.
    return rows * (std::max(widest_, row_) + spanning_);
}

void WebTableGrid::addRow(litehtml::element& row)
{
    inRow_ = true;
    for (std::size_t i = 0, count = row.get_children_count(); i < count; ++i) {
        auto& part = *row.get_child(static_cast<int>(i));
        if (part.get_display() != litehtml::display_inline_text)
            addToRow(part);
    }
    endRow();
}

void WebTableGrid::addToRow(litehtml::element& part)
{
    inRow_ = true;
    if (part.get_display() != litehtml::display_table_cell) {
        // A part that is not a cell counts as one column.
        ++row_;
        return;
    }
    const auto spans = readSpans(part);
    row_ += static_cast<std::size_t>(spans.columns);
    if (spans.rows > 1)
        spanning_ += static_cast<std::size_t>(spans.columns);
}

void WebTableGrid::endRow()
{
    if (!inRow_)
        return;
    ++rows_;
    widest_ = std::max(widest_, row_);
    row_ = 0;
    inRow_ = false;
}

}
