/*
 * Recognizes <textarea> tags and builds an element that lays out like any other tag but draws none
 * of its children, so only its own box is painted.
 */
#include "Platform/UI/WebTextAreaElement.h"

#include <string_view>

namespace platform {

bool WebTextAreaElement::isTextArea(const litehtml::tchar_t* tag)
{
    return tag && std::string_view(tag) == "textarea";
}

WebTextAreaElement::WebTextAreaElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::html_tag(document)
{
}

void WebTextAreaElement::draw_children(
    litehtml::uint_ptr, int, int, const litehtml::position*, litehtml::draw_flag, int)
{
}

}
