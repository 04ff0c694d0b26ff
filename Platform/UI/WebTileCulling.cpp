#include "Platform/UI/WebTileCulling.h"

#include "Platform/UI/WebTableDisplay.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

bool isTablePart(const litehtml::element& element)
{
    const auto display = element.get_display();
    return WebTableDisplay::isTable(display) || WebTableDisplay::isPart(display);
}

}

WebTileCulling::WebTileCulling(const litehtml::document::ptr& document)
{
    if (auto root = document->root())
        measure(*root, 0, true);
}

// How far up and down the element and all it holds reach, in the document; litehtml keeps each
// element's place relative to its parent's content box.
WebTileCulling::Reach WebTileCulling::measure(litehtml::element& element, int parentTop, bool hideable)
{
    const int contentTop = parentTop + element.get_position().y;
    Reach reach { parentTop + element.top(), parentTop + element.top() + element.height() };
    // litehtml draws a fixed element where the viewport is, wherever its parents lie.
    if (element.get_element_position() == litehtml::element_position_fixed)
        reach = { std::numeric_limits<int>::min(), std::numeric_limits<int>::max() };
    const std::size_t count = element.get_children_count();
    if (count == 0)
        return reach;
    const std::size_t index = nodes_.size();
    if (hideable)
        nodes_.push_back({ &element, reach, 0 });
    // Inside a table only the table itself may be hidden.
    const bool childrenHideable = hideable && !isTablePart(element);
    for (std::size_t i = 0; i < count; ++i) {
        const auto child = element.get_child(static_cast<int>(i));
        const Reach inner = measure(*child, contentTop, childrenHideable);
        reach = { std::min(reach.top, inner.top), std::max(reach.bottom, inner.bottom) };
    }
    if (hideable)
        nodes_[index] = { &element, reach, nodes_.size() };
    return reach;
}

WebTileCulling::Hidden WebTileCulling::hideOutside(int top, int bottom) const
{
    top -= inkMargin;
    bottom += inkMargin;
    std::vector<litehtml::element*> hidden;
    for (std::size_t i = 0; i < nodes_.size();) {
        const Node& node = nodes_[i];
        if (node.reach.bottom > top && node.reach.top < bottom) {
            ++i;
            continue;
        }
        // Elements litehtml skips already (blanks at the start of a line) stay as they are.
        if (!node.element->skip()) {
            node.element->skip(true);
            hidden.push_back(node.element);
        }
        i = node.end;
    }
    return Hidden(std::move(hidden));
}

WebTileCulling::Hidden::~Hidden()
{
    for (auto* element : elements_)
        element->skip(false);
}

}
