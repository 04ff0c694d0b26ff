/*
 * Reads a form field's laid-out boxes and text style from litehtml and scales them by the zoom
 * into the web view's points. of() takes the content box from the element's placement and widens
 * it by padding and borders on each side to get the border box; the font is the first family the
 * page names, with " Bold" appended for a bold weight, at the element's font size.
 */
#include "Platform/UI/WebControlStyle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// The first family the page names; the platform's fonts stand in for it by kind (serif, mono, sans).
std::string familyOf(const litehtml::element::ptr& element)
{
    const char* families = element->get_style_property("font-family", true, "sans-serif");
    std::string first(families ? families : "sans-serif");
    // Keeps the first family only, then drops quotes and leading spaces: `'Helvetica', serif`
    // gives Helvetica; an empty or all-blank first name gives sans-serif.
    first = first.substr(0, first.find(','));
    first.erase(std::remove_if(first.begin(), first.end(), [](char c) { return c == '"' || c == '\''; }), first.end());
    const auto start = first.find_first_not_of(' ');
    return start == std::string::npos ? std::string("sans-serif") : first.substr(start);
}

bool isBold(const litehtml::element::ptr& element)
{
    const char* weight = element->get_style_property("font-weight", true, "normal");
    if (!weight)
        return false;
    if (std::strcmp(weight, "bold") == 0 || std::strcmp(weight, "bolder") == 0)
        return true;
    // Numeric weights count as bold from 600 up; atoi gives 0 for any other word, such as "normal"
    // or "lighter".
    return std::atoi(weight) >= 600;
}

}

WebControlStyle WebControlStyle::of(const litehtml::element::ptr& element, double zoom)
{
    WebControlStyle style;
    const litehtml::position content = element->get_placement();
    const litehtml::margins padding = element->get_paddings();
    const litehtml::margins borders = element->get_borders();
    style.contentBox = { content.x * zoom, content.y * zoom, content.width * zoom, content.height * zoom };
    // Content at x 10 with padding-left 3 and border-left 1 puts the border box's left at 6,
    // before zooming.
    const double left = content.x - padding.left - borders.left;
    const double top = content.y - padding.top - borders.top;
    const double width = content.width + padding.left + padding.right + borders.left + borders.right;
    const double height = content.height + padding.top + padding.bottom + borders.top + borders.bottom;
    style.borderBox = { left * zoom, top * zoom, width * zoom, height * zoom };
    // At least 1 pixel before zooming, so a zero font size still makes a usable font.
    const double size = std::max(1, element->get_font_size()) * zoom;
    style.font = Font::named(familyOf(element) + (isBold(element) ? " Bold" : ""), size);
    const litehtml::web_color colour = element->get_color("color", true, litehtml::web_color(0, 0, 0));
    style.colour = { colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0 };
    return style;
}

}
