/*
 * Recognises list items by tag name and builds them as plain litehtml tags that never number
 * themselves.
 */
#include "Platform/UI/WebListItemElement.h"

#include <string_view>

namespace platform {

bool WebListItemElement::isListItem(const litehtml::tchar_t* tag)
{
    return std::string_view(tag ? tag : "") == "li";
}

WebListItemElement::WebListItemElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::html_tag(document)
{
}

}
