/*
 * Stands in for litehtml's root html_tag and adds three steps: each style sheet is cut to the
 * WebStyleCost budget before the base class matches it, a full style parse shapes the tree and
 * keeps that shape, and a reported style change reshapes the kept shape.
 */
#include "Platform/UI/WebRootElement.h"

#include "Platform/UI/WebLayoutBounds.h"
#include "Platform/UI/WebStyleCost.h"

#include <string_view>

namespace platform {

bool WebRootElement::isRoot(const litehtml::tchar_t* tag)
{
    // A null tag compares as empty, so it is never the root.
    return std::string_view(tag ? tag : "") == "html";
}

WebRootElement::WebRootElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::html_tag(document)
{
}

void WebRootElement::apply_stylesheet(const litehtml::css& sheet)
{
    WebStyleCost::bound(*this, sheet);
    litehtml::html_tag::apply_stylesheet(sheet);
}

void WebRootElement::parse_styles(bool isReparse)
{
    litehtml::html_tag::parse_styles(isReparse);
    // A parse of the root alone leaves the rest of the tree as it was shaped.
    if (!isReparse)
        shape_ = WebLayoutBounds::shape(*this);
}

bool WebRootElement::find_styles_changes(litehtml::position::vector& redrawBoxes, int x, int y)
{
    const bool changed = litehtml::html_tag::find_styles_changes(redrawBoxes, x, y);
    if (changed)
        WebLayoutBounds::reshape(shape_);
    return changed;
}

}
