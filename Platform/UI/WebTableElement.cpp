/*
 * Wraps litehtml's el_table so that, once the base class has parsed its attributes, the styles
 * from WebTableAttributes::ofTable are added to the table's style.
 */
#include "Platform/UI/WebTableElement.h"

#include "Platform/UI/WebTableAttributes.h"

#include <string_view>

namespace platform {

bool WebTableElement::isTable(const litehtml::tchar_t* tag)
{
    return std::string_view(tag ? tag : "") == "table";
}

WebTableElement::WebTableElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::el_table(document)
{
}

void WebTableElement::parse_attributes()
{
    litehtml::el_table::parse_attributes();
    for (const auto& [name, value] : WebTableAttributes::ofTable(*this))
        m_style.add_property(name.c_str(), value.c_str(), nullptr, false, this);
}

}
