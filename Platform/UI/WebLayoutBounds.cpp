#include "Platform/UI/WebLayoutBounds.h"

#include "Platform/UI/WebComputedBox.h"
#include "Platform/UI/WebListItemElement.h"
#include "Platform/UI/WebTableDisplay.h"
#include "Platform/UI/WebTableGrid.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace platform {

namespace {

using litehtml::style_display;
using Table = WebTableDisplay;
using Change = WebLayoutBounds::Change;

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

// A part of a table that litehtml wraps in a table of its own.
bool opensAnonymousTable(style_display display, style_display parent)
{
    return opensTable(display, parent) && !Table::isTable(display);
}

// How many times litehtml lays out what a box holds, for each box sized to fit its content.
std::size_t layoutsOf(const litehtml::element& element, style_display parent)
{
    if (opensTable(element.get_display(), parent))
        return 3;
    const auto position = element.get_element_position();
    const bool fits = element.get_display() == litehtml::display_inline_block
        || element.get_float() != litehtml::float_none || position == litehtml::element_position_absolute
        || position == litehtml::element_position_fixed;
    return fits ? 2 : 1;
}

// A list's start as browsers read it: the HTML standard's integer, or none when it does not parse
// or does not fit in 32 bits.
std::optional<std::int64_t> listStart(const char* text)
{
    if (!text)
        return std::nullopt;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\f' || *text == '\r')
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return std::nullopt;
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > std::int64_t { std::numeric_limits<std::int32_t>::max() } + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

// Numbers the list items among `list`'s children as browsers do: from the list's `start`, or 1,
// counting only items, the number staying at the largest a 32-bit integer holds once there; each
// given its number in decimal, which litehtml's marker reads back.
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
        if (!next_)
            next_ = listStart(list_.get_attr("start")).value_or(1);
        child.set_attr("list_index", std::to_string(*next_).c_str());
        *next_ = std::min(*next_ + 1, std::int64_t { std::numeric_limits<std::int32_t>::max() });
    }

private:
    const litehtml::element& list_;
    std::optional<std::int64_t> next_;
};

void apply(litehtml::element& element, Change change)
{
    switch (change) {
    case Change::LaidOutAsBlock:
        WebComputedBox::layOutAsBlock(element);
        break;
    case Change::NotFloating:
        WebComputedBox::stopFloating(element);
        break;
    case Change::Hidden:
        WebComputedBox::hide(element);
        break;
    }
}

// Walks the tree in document order, without recursion.
class Shaper {
public:
    explicit Shaper(litehtml::element& root)
        : pending_ { { root.shared_from_this(), 0, 1, false, litehtml::display_block, 0 } }
    {
    }

    WebLayoutBounds::Shape run()
    {
        while (!pending_.empty()) {
            const auto next = pending_.back();
            pending_.pop_back();
            visit(next);
        }
        return std::move(shape_);
    }

private:
    struct Pending {
        std::shared_ptr<litehtml::element> element;
        // Boxes sized to fit their content laid out as such around it.
        std::size_t levels;
        // How many times it is laid out.
        std::size_t layouts;
        // Inside a box laid out as a block for being too deep.
        bool flat;
        style_display parent;
        // The formatting context that its floats go to.
        std::size_t context;
    };

    void visit(Pending at)
    {
        auto& element = *at.element;
        // Past the budget: the element and all that follows it.
        if (work_ > WebLayoutBounds::maximumWork) {
            change(at.element, Change::Hidden);
            return;
        }
        countFloat(at.element, at.context);
        const auto shown = element.get_display();
        const auto layouts = layoutsOf(element, at.parent);
        if (!at.flat && layouts > 1) {
            at.flat = at.levels == WebLayoutBounds::maximumNesting
                || (Table::isTable(shown) && !takeGrid(element, at.layouts * layouts));
            if (!at.flat) {
                ++at.levels;
                at.layouts *= layouts;
            }
        }
        if (at.flat && (layouts > 1 || Table::isTable(shown) || Table::isPart(shown)))
            change(at.element, Change::LaidOutAsBlock);
        const auto children = pending_.size();
        std::size_t words = 0;
        ListNumbering numbering(element);
        WebTableGrid anonymousTables;
        const auto display = element.get_display();
        const auto context = element.is_floats_holder() ? newContext() : at.context;
        for (std::size_t i = 0, count = element.get_children_count(); i < count; ++i) {
            const auto child = element.get_child(static_cast<int>(i));
            if (child->get_display() == litehtml::display_inline_text) {
                ++words;
                continue;
            }
            numbering.add(*child);
            if (!at.flat && opensAnonymousTable(child->get_display(), display))
                anonymousTables.add(*child);
            pending_.push_back({ child, at.levels, at.layouts, at.flat, display, context });
        }
        work_ += at.layouts * (1 + words);
        if (work_ > WebLayoutBounds::maximumWork) {
            pending_.resize(children);
            change(at.element, Change::Hidden);
            return;
        }
        if (!take(anonymousTables.size() * at.layouts * 3)) {
            for (auto i = children; i < pending_.size(); ++i)
                pending_[i].flat = pending_[i].flat || opensAnonymousTable(pending_[i].element->get_display(), display);
        }
        std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(children), pending_.end());
    }

    // Counts the table's grid as laid out `layouts` times, when the budget has room for it.
    bool takeGrid(litehtml::element& table, std::size_t layouts)
    {
        WebTableGrid grid;
        for (std::size_t i = 0, count = table.get_children_count(); i < count; ++i)
            grid.add(*table.get_child(static_cast<int>(i)));
        return take(grid.size() * layouts);
    }

    bool take(std::size_t work)
    {
        if (work > WebLayoutBounds::maximumWork - std::min(work_, WebLayoutBounds::maximumWork))
            return false;
        work_ += work;
        return true;
    }

    void countFloat(const std::shared_ptr<litehtml::element>& element, std::size_t context)
    {
        if (element->get_float() == litehtml::float_none || element->get_display() == litehtml::display_none)
            return;
        if (++floats_[context] > WebLayoutBounds::maximumFloats)
            change(element, Change::NotFloating);
    }

    std::size_t newContext()
    {
        floats_.push_back(0);
        return floats_.size() - 1;
    }

    void change(const std::shared_ptr<litehtml::element>& element, Change change)
    {
        apply(*element, change);
        shape_.push_back({ element, change });
    }

    std::vector<Pending> pending_;
    std::size_t work_ = 0;
    // Floats so far in each formatting context.
    std::vector<std::size_t> floats_ { 0 };
    WebLayoutBounds::Shape shape_;
};

}

WebLayoutBounds::Shape WebLayoutBounds::shape(litehtml::element& root)
{
    return Shaper(root).run();
}

void WebLayoutBounds::reshape(const Shape& shape)
{
    for (const auto& changed : shape) {
        if (const auto element = changed.element.lock())
            apply(*element, changed.change);
    }
}

}
