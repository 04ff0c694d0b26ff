/*
 * Stretches the lines of text-align: justify blocks after litehtml has laid them out. It widens
 * the white-space items between words until a line's last item ends at the line box's right edge.
 * justify walks the element tree depth-first, reads each justified tag's line boxes through
 * LinesOf, and stretches each line box that is not the last of its run. Lines holding a break, and
 * lines with no inner spaces or no room left, stay as they were laid out.
 */
#include "Platform/UI/WebTextJustifier.h"

#include <cstring>
#include <vector>

namespace platform {

namespace {

// litehtml 0.6 keeps a block's line boxes, and where each line may end, to itself: these read
// them after layout without changing either.
struct LinesOf final : litehtml::html_tag {
    // A pointer to a protected member can be formed through a derived class and then applied to
    // any html_tag. That gives read access to m_boxes without changing the tag.
    static const litehtml::box::vector& of(const litehtml::html_tag& tag) { return tag.*(&LinesOf::m_boxes); }
};

struct LineEnd final : litehtml::box {
    static int of(const litehtml::box& line) { return line.*(&LineEnd::m_box_right); }
};

bool isJustified(litehtml::html_tag& tag)
{
    const litehtml::tchar_t* align = tag.get_style_property("text-align", true, "left");
    const auto space = tag.get_white_space();
    // Lines under pre or nowrap are never stretched, even when text-align is justify.
    return align && std::strcmp(align, "justify") == 0 && space != litehtml::white_space_pre
        && space != litehtml::white_space_nowrap;
}

// A line is the last of its run when nothing but empty lines follows it before a block or the end.
bool isLastLine(const litehtml::box::vector& boxes, std::size_t index)
{
    // For lines, empty, empty, block, the first line is last of its run. Any non-empty line before
    // the block means it is not.
    for (std::size_t next = index + 1; next < boxes.size(); ++next) {
        if (boxes[next]->get_type() == litehtml::box_block)
            return true;
        if (!boxes[next]->is_empty())
            return false;
    }
    return true;
}

void stretch(litehtml::box& line)
{
    litehtml::elements_vector items;
    line.get_elements(items);
    litehtml::element::ptr last;
    int spaces = 0;
    for (const auto& item : items) {
        // A line holding a break, such as one ended by <br>, keeps its layout.
        if (item->is_break())
            return;
        if (item->skip())
            continue;
        // A white-space item is counted only when another item follows it, so a space that ends
        // the line gets no extra width.
        if (last && last->is_white_space())
            ++spaces;
        last = item;
    }
    // extra is the room between the last item's right edge and the line's right end.
    const int extra = last ? LineEnd::of(line) - last->right() : 0;
    if (extra <= 0 || spaces == 0)
        return;
    int seen = 0;
    int shift = 0;
    for (const auto& item : items) {
        if (item->skip())
            continue;
        auto& position = item->get_position();
        position.x += shift;
        // Each space gets its rounded share of the total so far. With extra 5 and 2 spaces, the
        // shares are (10 + 2) / 4 = 3 and (20 + 2) / 4 = 5, so the spaces widen by 3 and 2, and
        // later items shift by the running total.
        if (item->is_white_space() && item != last) {
            ++seen;
            const int next = (2 * extra * seen + spaces) / (2 * spaces);
            position.width += next - shift;
            shift = next;
        }
    }
}

}

void WebTextJustifier::justify(const litehtml::element::ptr& root)
{
    // An explicit stack walks trees of any depth without recursion; null children are skipped.
    std::vector<litehtml::element::ptr> pending { root };
    while (!pending.empty()) {
        auto element = std::move(pending.back());
        pending.pop_back();
        if (!element)
            continue;
        for (std::size_t i = 0; i < element->get_children_count(); ++i)
            pending.push_back(element->get_child(static_cast<int>(i)));
        auto* tag = dynamic_cast<litehtml::html_tag*>(element.get());
        if (!tag || !isJustified(*tag))
            continue;
        const auto& boxes = LinesOf::of(*tag);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // Only line boxes are stretched, and the last of each run keeps its ragged edge.
            if (boxes[i]->get_type() == litehtml::box_line && !isLastLine(boxes, i))
                stretch(*boxes[i]);
        }
    }
}

}
