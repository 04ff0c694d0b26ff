#include "Platform/UI/WebButtonInputElement.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace platform {

namespace {

// The platform's button as the web view's default style draws it.
const litehtml::web_color platformBackground(255, 255, 255);
const litehtml::web_color platformBorder(0x99, 0x99, 0x99);
constexpr float platformRadius = 8;

bool same(const litehtml::web_color& a, const litehtml::web_color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

}

bool WebButtonInputElement::isButtonInput(const litehtml::tchar_t* tag, const litehtml::string_map& attributes)
{
    if (std::string(tag) == "button")
        return true;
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

bool WebButtonInputElement::hasPlatformLook() const
{
    if (!same(m_bg.m_color, platformBackground) || !m_bg.m_image.empty())
        return false;
    const litehtml::css_border* sides[] = { &m_css_borders.left, &m_css_borders.top, &m_css_borders.right,
        &m_css_borders.bottom };
    return std::all_of(std::begin(sides), std::end(sides), [](const litehtml::css_border* side) {
        return side->style == litehtml::border_style_solid && side->width.val() == 1
            && same(side->color, platformBorder);
    });
}

void WebButtonInputElement::parse_styles(bool isReparse)
{
    litehtml::html_tag::parse_styles(isReparse);
    // The platform's rounded corners go with its look: a page that gives a button a background or
    // borders of its own takes over its whole look, as in browsers, corners (its own or none) included.
    auto& radius = m_css_borders.radius;
    litehtml::css_length* corners[] = { &radius.top_left_x, &radius.top_left_y, &radius.top_right_x,
        &radius.top_right_y, &radius.bottom_right_x, &radius.bottom_right_y, &radius.bottom_left_x,
        &radius.bottom_left_y };
    const bool square = std::all_of(std::begin(corners), std::end(corners), [](auto* c) { return c->val() == 0; });
    if (hasPlatformLook() && square) {
        for (auto* corner : corners)
            corner->set_value(platformRadius, litehtml::css_units_px);
        m_bg.m_radius = radius;
    }
    if (m_tag != "input")
        return;
    // The caption is the content; the style's padding and borders go round it.
    if (m_css_width.is_predefined()) {
        const litehtml::tchar_t* value = get_attr("value");
        const std::string caption = value && *value ? value : "Submit";
        // Widths come rounded to the nearest pixel: one more keeps the whole caption in.
        const int width = get_document()->container()->text_width(caption.c_str(), get_font()) + 1;
        m_css_width.set_value(static_cast<float>(width), litehtml::css_units_px);
    }
    if (m_css_height.is_predefined())
        m_css_height.set_value(static_cast<float>(m_font_metrics.height), litehtml::css_units_px);
}

}
