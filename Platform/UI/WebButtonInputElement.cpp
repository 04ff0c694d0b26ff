#include "Platform/UI/WebButtonInputElement.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace platform {

namespace {

// Room around the caption for the button's rounded frame, in CSS pixels.
constexpr int captionPadding = 20;

}

bool WebButtonInputElement::isButtonInput(const litehtml::tchar_t* tag, const litehtml::string_map& attributes)
{
    if (std::string(tag) != "input")
        return false;
    const auto type = attributes.find("type");
    if (type == attributes.end())
        return false;
    std::string kind = type->second;
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::tolower(c); });
    return kind == "submit" || kind == "button" || kind == "reset";
}

WebButtonInputElement::WebButtonInputElement(const std::shared_ptr<litehtml::document>& document)
    : litehtml::html_tag(document)
{
}

void WebButtonInputElement::parse_styles(bool isReparse)
{
    litehtml::html_tag::parse_styles(isReparse);
    if (!m_css_width.is_predefined())
        return;
    const litehtml::tchar_t* value = get_attr("value");
    const std::string caption = value && *value ? value : "Submit";
    const int width = get_document()->container()->text_width(caption.c_str(), get_font()) + captionPadding;
    m_css_width.set_value(static_cast<float>(width), litehtml::css_units_px);
}

}
