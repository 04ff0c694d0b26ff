/*
 * Makes litehtml's predefined height leave out padding and borders for border-box elements, as
 * width already does; isMenu recognises select tags.
 */
#include "Platform/UI/WebBorderBoxElement.h"

#include <algorithm>
#include <string_view>

namespace platform {

bool WebBorderBoxElement::isMenu(const litehtml::tchar_t* tag)
{
    return tag && std::string_view(tag) == "select";
}

WebBorderBoxElement::WebBorderBoxElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::html_tag(document)
{
}

bool WebBorderBoxElement::get_predefined_height(int& height) const
{
    if (!litehtml::html_tag::get_predefined_height(height))
        return false;
    // E.g. a height of 40 with padding 8 and borders 2 becomes 30, never below 0.
    if (m_box_sizing == litehtml::box_sizing_border_box)
        height = std::max(0, height - m_padding.height() - m_borders.height());
    return true;
}

}
