#include "Platform/UI/WebLayoutBounds.h"

#include "Platform/UI/WebListItemElement.h"
#include "Platform/UI/WebTableDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

using litehtml::style_display;
using Table = WebTableDisplay;

// A table, or a part of one that litehtml wraps in a table of its own for want of one around it.
bool opensTable(style_display display, style_display parent)
{
    switch (display) {
    case litehtml::display_table:
    case litehtml::display_inline_table:
        return true;
    case litehtml::display_table_cell:
        return !Table::isTable(parent) && !Table::isRowGroup(parent) && parent != litehtml::display_table_row;
    case litehtml::display_table_row:
        return !Table::isTable(parent) && !Table::isRowGroup(parent);
    case litehtml::display_table_column:
        return !Table::isTable(parent) && parent != litehtml::display_table_column_group;
    case litehtml::display_table_caption:
    case litehtml::display_table_column_group:
    case litehtml::display_table_footer_group:
    case litehtml::display_table_header_group:
    case litehtml::display_table_row_group:
        return !Table::isTable(parent);
    default:
        return false;
    }
}

// What laying out one element or word costs inside so many tables.
std::size_t workInside(std::size_t tables)
{
    std::size_t work = 1;
    for (std::size_t i = 0; i < tables; ++i)
        work *= 3;
    return work;
}

// Gives an element a display of its own: through its style attribute, after whatever the page's
// style says, so that it stays so when litehtml parses the element's style again (as it does when
// the element is touched).
void display(litehtml::element& element, const char* display)
{
    std::string style = element.get_attr("style", "");
    style += ";display:";
    style += display;
    style += " !important";
    element.set_attr("style", style.c_str());
    element.parse_styles(true);
}

// Numbers the list items among `list`'s children as litehtml's own list item does: from the
// list's `start`, or 1, counting only items, each given its number in decimal, which litehtml's
// marker reads back.
class ListNumbering {
public:
    explicit ListNumbering(const litehtml::element& list)
        : list_(list)
    {
    }

    void add(litehtml::element& child)
    {
        if (!WebListItemElement::isListItem(child.get_tagName()))
            return;
        if (!next_) {
            const auto* start = list_.get_attr("start");
            next_ = start ? static_cast<int>(std::strtol(start, nullptr, 10)) : 1;
        }
        child.set_attr("list_index", std::to_string(*next_).c_str());
        ++*next_;
    }

private:
    const litehtml::element& list_;
    std::optional<int> next_;
};

// Walks the tree in document order, without recursion.
class Shaper {
public:
    explicit Shaper(litehtml::element& root)
        : pending_ { { &root, 0, false, litehtml::display_block } }
    {
    }

    void run()
    {
        while (!pending_.empty()) {
            const auto next = pending_.back();
            pending_.pop_back();
            visit(next);
        }
    }

private:
    struct Pending {
        litehtml::element* element;
        // Tables laid out as tables around it.
        std::size_t tables;
        // Inside a table laid out as a block.
        bool flat;
        style_display parent;
    };

    void visit(Pending at)
    {
        auto& element = *at.element;
        const auto shown = element.get_display();
        if (!at.flat && opensTable(shown, at.parent)) {
            at.flat = at.tables == WebLayoutBounds::maximumTableNesting;
            at.tables += at.flat ? 0 : 1;
        }
        // Past the budget: the element and all that follows it.
        if (work_ > WebLayoutBounds::maximumWork) {
            display(element, "none");
            return;
        }
        if (at.flat && (Table::isTable(shown) || Table::isPart(shown)))
            display(element, Table::isColumn(shown) ? "none" : "block");
        const auto children = pending_.size();
        std::size_t words = 0;
        ListNumbering numbering(element);
        for (std::size_t i = 0, count = element.get_children_count(); i < count; ++i) {
            const auto child = element.get_child(static_cast<int>(i));
            if (child->get_display() == litehtml::display_inline_text) {
                ++words;
                continue;
            }
            numbering.add(*child);
            pending_.push_back({ child.get(), at.tables, at.flat, element.get_display() });
        }
        work_ += workInside(at.tables) * (1 + words);
        if (work_ > WebLayoutBounds::maximumWork) {
            pending_.resize(children);
            display(element, "none");
            return;
        }
        std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(children), pending_.end());
    }

    std::vector<Pending> pending_;
    std::size_t work_ = 0;
};

}

void WebLayoutBounds::shape(litehtml::element& root)
{
    Shaper(root).run();
}

}
