/*
 * Wraps litehtml's el_tr so that, once the base class has parsed its attributes, the row's height
 * and alignment from WebTableAttributes::ofRow are added to its style.
 */
#include "Platform/UI/WebTableRowElement.h"

#include "Platform/UI/WebTableAttributes.h"

#include <string_view>

namespace platform {

bool WebTableRowElement::isRow(const litehtml::tchar_t* tag)
{
    return std::string_view(tag ? tag : "") == "tr";
}

WebTableRowElement::WebTableRowElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::el_tr(document)
{
}

void WebTableRowElement::parse_attributes()
{
    litehtml::el_tr::parse_attributes();
    for (const auto& [name, value] : WebTableAttributes::ofRow(*this))
        m_style.add_property(name.c_str(), value.c_str(), nullptr, false, this);
}

}
