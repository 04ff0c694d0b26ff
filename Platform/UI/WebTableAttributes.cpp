/*
 * Turns the presentational attributes of a table, row or cell into CSS property and value pairs,
 * reading numbers and keywords the way HTML does. Lengths go through lengthOf, which takes leading
 * digits and a fraction, caps them at largestPixels and notes a trailing '%'. Pixel counts go
 * through pixels, which takes whole digits only. ofCell also looks up the cell's table, through
 * its row and any row group, to read the table's cellpadding and border.
 */
#include "Platform/UI/WebTableAttributes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace platform {

namespace {

// Beyond any screen, and within what litehtml holds in an int.
constexpr long long largestPixels = 1'000'000;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view withoutLeadingSpace(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Only the text is lowercased, so word must be given in lowercase; the lengths must match, so
// "left " is not "left".
bool sameWord(std::string_view text, std::string_view word)
{
    return std::equal(text.begin(), text.end(), word.begin(), word.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<std::string_view> attribute(const litehtml::element& element, const char* name)
{
    const char* value = element.get_attr(name);
    // An absent attribute gives nullopt, which stays distinct from an empty value.
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

std::string px(long long value)
{
    return std::to_string(value) + "px";
}

struct Length {
    double value = 0;
    bool percentage = false;
};

// Examples: " 50%" gives 50 as a percentage, "12.5px" gives 12.5 pixels, "-3" and "abc" give
// nothing, and a number too long for a double gives the largest.
std::optional<Length> lengthOf(std::string_view text)
{
    text = withoutLeadingSpace(text);
    if (text.empty() || !isDigit(text.front()))
        return std::nullopt;
    Length length;
    const auto [end, error] = std::from_chars(
        text.data(), text.data() + text.size(), length.value, std::chars_format::fixed);
    // A longer run of digits than any screen needs reads as the largest.
    length.value = error == std::errc() ? std::min(length.value, double(largestPixels)) : double(largestPixels);
    const auto rest = static_cast<std::size_t>(end - text.data());
    // Only the character right after the number counts: "50 %" is 50 pixels.
    length.percentage = rest < text.size() && text[rest] == '%';
    return length;
}

// Width and height, left out where they are zero as HTML wants of tables' and cells' widths.
void addSize(WebTableAttributes::Style& style, const litehtml::element& element, const char* name, bool ignoringZero)
{
    const auto text = attribute(element, name);
    const auto length = text ? lengthOf(*text) : std::nullopt;
    // Example: a table's width="0" is dropped, while its height="0" is kept as 0px.
    if (length && !(ignoringZero && length->value == 0))
        style.emplace_back(name, *WebTableAttributes::dimension(*text));
}

void addAlignment(WebTableAttributes::Style& style, const litehtml::element& element)
{
    if (const auto align = attribute(element, "align")) {
        // Keywords must match whole, in any case; in align, "middle" is also mapped to center.
        for (const char* word : { "left", "right", "center", "justify" }) {
            if (sameWord(*align, word))
                style.emplace_back("text-align", word);
        }
        if (sameWord(*align, "middle"))
            style.emplace_back("text-align", "center");
    }
    if (const auto valign = attribute(element, "valign")) {
        for (const char* word : { "top", "middle", "bottom", "baseline" }) {
            if (sameWord(*valign, word))
                style.emplace_back("vertical-align", word);
        }
    }
}

// The table's border, when it has one: an absent or unreadable number is a border all the same.
std::optional<long long> tableBorder(const litehtml::element& table)
{
    const auto border = attribute(table, "border");
    if (!border)
        return std::nullopt;
    // Example: border="" or border="thin" gives 1, border="0" gives 0, and no border attribute
    // gives nothing.
    return WebTableAttributes::pixels(*border).value_or(1);
}

bool isNamed(const litehtml::element* element, std::string_view name)
{
    return element && sameWord(element->get_tagName(), name);
}

// The table whose rows the cell is in, through a row group or straight from the table.
const litehtml::element* tableOf(const litehtml::element& cell)
{
    const auto row = cell.parent();
    if (!isNamed(row.get(), "tr"))
        return nullptr;
    auto above = row->parent();
    // At most one row group is stepped over; any other parent leaves the cell without a table.
    if (isNamed(above.get(), "tbody") || isNamed(above.get(), "thead") || isNamed(above.get(), "tfoot"))
        above = above->parent();
    return isNamed(above.get(), "table") ? above.get() : nullptr;
}

}

std::optional<std::string> WebTableAttributes::dimension(std::string_view text)
{
    const auto length = lengthOf(text);
    if (!length)
        return std::nullopt;
    std::array<char, 32> digits {};
    const auto written = std::to_chars(
        digits.data(), digits.data() + digits.size(), length->value, std::chars_format::fixed);
    // to_chars writes the shortest digits that read back as the same value, so 12.5 gives "12.5px"
    // and 50 with a % gives "50%".
    return std::string(digits.data(), written.ptr) + (length->percentage ? "%" : "px");
}

std::optional<long long> WebTableAttributes::pixels(std::string_view text)
{
    text = withoutLeadingSpace(text);
    // One '+' is allowed; a '-' leaves no digits, so the result is nothing.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto digits = static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), isDigit) - text.begin());
    if (digits == 0)
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
    // Example: " +20px" gives 20; a run of twenty nines is out of range for from_chars and reads
    // as the largest.
    return error == std::errc() ? std::min(value, largestPixels) : largestPixels;
}

WebTableAttributes::Style WebTableAttributes::ofTable(const litehtml::element& table)
{
    Style style;
    addSize(style, table, "width", true);
    addSize(style, table, "height", false);
    if (const auto spacing = attribute(table, "cellspacing")) {
        if (const auto value = pixels(*spacing))
            style.emplace_back("border-spacing", px(*value));
    }
    if (const auto border = tableBorder(table)) {
        // border="0" still sets a zero width, but no style.
        style.emplace_back("border-width", px(*border));
        if (*border > 0)
            style.emplace_back("border-style", "outset");
    }
    if (const auto align = attribute(table, "align")) {
        // Only left and right float the table; other values of align add nothing here.
        if (sameWord(*align, "left") || sameWord(*align, "right"))
            style.emplace_back("float", sameWord(*align, "left") ? "left" : "right");
    }
    return style;
}

WebTableAttributes::Style WebTableAttributes::ofRow(const litehtml::element& row)
{
    Style style;
    addSize(style, row, "height", false);
    addAlignment(style, row);
    return style;
}

WebTableAttributes::Style WebTableAttributes::ofCell(const litehtml::element& cell)
{
    Style style;
    if (const auto* table = tableOf(cell)) {
        if (const auto padding = attribute(*table, "cellpadding")) {
            if (const auto value = pixels(*padding))
                style.emplace_back("padding", px(*value));
        }
        // A bordered table gives its cells a 1px inset border, whatever the table's own border
        // width.
        if (const auto border = tableBorder(*table); border && *border > 0)
            style.insert(style.end(), { { "border-width", "1px" }, { "border-style", "inset" } });
    }
    // A cell drops a zero height as well as a zero width, unlike a table or a row.
    addSize(style, cell, "width", true);
    addSize(style, cell, "height", true);
    if (attribute(cell, "nowrap"))
        style.emplace_back("white-space", "nowrap");
    addAlignment(style, cell);
    return style;
}

}
