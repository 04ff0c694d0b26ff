/*
 * Wraps litehtml's el_td and adds two behaviours. After the base class parses its attributes, the
 * cell's presentational styles are added. A pixel content width is widened by the cell's padding
 * and borders when the table reads it, and narrowed by them when the table writes it back.
 */
#include "Platform/UI/WebTableCellElement.h"

#include "Platform/UI/WebTableAttributes.h"

#include <algorithm>
#include <string_view>

namespace platform {

bool WebTableCellElement::isTableCell(const litehtml::tchar_t* tag)
{
    const std::string_view name = tag ? tag : "";
    return name == "td" || name == "th";
}

WebTableCellElement::WebTableCellElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::el_td(document)
{
}

void WebTableCellElement::parse_attributes()
{
    litehtml::el_td::parse_attributes();
    for (const auto& [name, value] : WebTableAttributes::ofCell(*this))
        m_style.add_property(name.c_str(), value.c_str(), nullptr, false, this);
}

bool WebTableCellElement::hasContentWidth(const litehtml::css_length& width) const
{
    // Only a length width in content-box sizing is adjusted; auto, percentages and border-box
    // widths pass through unchanged.
    return !width.is_predefined() && width.units() != litehtml::css_units_percentage
        && m_box_sizing != litehtml::box_sizing_border_box;
}

int WebTableCellElement::horizontalFrame() const
{
    return m_padding.left + m_padding.right + m_borders.left + m_borders.right;
}

litehtml::css_length WebTableCellElement::get_css_width() const
{
    litehtml::css_length width = litehtml::el_td::get_css_width();
    if (hasContentWidth(width))
        width.set_value(width.val() + static_cast<float>(horizontalFrame()), litehtml::css_units_px);
    return width;
}

void WebTableCellElement::set_css_width(litehtml::css_length& width)
{
    litehtml::css_length own = width;
    if (hasContentWidth(width))
        own.set_value(std::max(0.0f, width.val() - static_cast<float>(horizontalFrame())), litehtml::css_units_px);
    litehtml::el_td::set_css_width(own);
}

}
