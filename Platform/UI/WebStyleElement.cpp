/*
 * Wraps litehtml's el_style so that a sheet is parsed only when its braces nest no deeper than the
 * container's limit. appendChild keeps each child, and parse_attributes joins their text before
 * checking its depth.
 */
#include "Platform/UI/WebStyleElement.h"

#include "Platform/UI/WebDocumentContainer.h"

#include <algorithm>

namespace platform {

bool WebStyleElement::isStyle(const litehtml::tchar_t* tag)
{
    return tag && std::string_view(tag) == "style";
}

bool WebStyleElement::isShallowEnough(std::string_view sheet)
{
    std::size_t depth = 0;
    for (char c : sheet) {
        // Braces count wherever they stand, in strings and comments too; a '}' with none open is
        // ignored, so the depth never wraps below zero.
        if (c == '{' && ++depth > WebDocumentContainer::maximumStyleNesting)
            return false;
        if (c == '}' && depth > 0)
            --depth;
    }
    return true;
}

WebStyleElement::WebStyleElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::el_style(document)
{
}

bool WebStyleElement::appendChild(const ptr& element)
{
    text_.push_back(element);
    return litehtml::el_style::appendChild(element);
}

void WebStyleElement::parse_attributes()
{
    litehtml::tstring sheet;
    for (const auto& element : text_)
        element->get_text(sheet);
    if (isShallowEnough(sheet))
        litehtml::el_style::parse_attributes();
}

}
