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
    : WebBorderBoxElement(document)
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
    WebBorderBoxElement::parse_styles(isReparse);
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
    // The caption is the content; the style's padding and borders go round it. A width or height
    // given for the border box (as browsers give buttons) takes them in.
    const bool borderBox = m_box_sizing == litehtml::box_sizing_border_box;
    if (m_css_width.is_predefined()) {
        const litehtml::tchar_t* value = get_attr("value");
        const std::string caption = value && *value ? value : "Submit";
        // Widths come rounded to the nearest pixel: one more keeps the whole caption in.
        const int width = get_document()->container()->text_width(caption.c_str(), get_font()) + 1
            + (borderBox ? m_padding.width() + m_borders.width() : 0);
        m_css_width.set_value(static_cast<float>(width), litehtml::css_units_px);
    }
    if (m_css_height.is_predefined()) {
        const int height = m_font_metrics.height + (borderBox ? m_padding.height() + m_borders.height() : 0);
        m_css_height.set_value(static_cast<float>(height), litehtml::css_units_px);
    }
}

int WebButtonInputElement::render(int x, int y, int maxWidth, bool secondPass)
{
    const int width = WebBorderBoxElement::render(x, y, maxWidth, secondPass);
    // Browsers set a button's own content in the middle of the height the page gives it. Layout
    // may come through here twice for one pass (litehtml renders an inline block again at the
    // width it found), so the content is placed from where it is rather than moved by a step.
    if (m_boxes.empty())
        return width;
    const int top = m_boxes.front()->top();
    const int spare = m_pos.height - (m_boxes.back()->bottom() - top);
    const int shift = spare / 2 - top;
    if (spare > 0 && shift != 0) {
        for (auto& box : m_boxes)
            box->y_shift(shift);
    }
    return width;
}

}
