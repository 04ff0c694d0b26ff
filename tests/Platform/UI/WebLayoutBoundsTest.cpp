#include "Platform/UI/WebLayoutBounds.h"

#include "Platform/UI/WebDocumentContainer.h"
#include "Platform/UI/WebListItemElement.h"

#include "Support/RepeatedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using platform::WebLayoutBounds;

namespace {

std::vector<litehtml::style_display> displaysOf(litehtml::document& document, const std::string& selector)
{
    std::vector<litehtml::style_display> displays;
    for (const auto& element : document.root()->select_all(selector))
        displays.push_back(element->get_display());
    return displays;
}

// How litehtml lays the element's box out: sized to fit its content (and how), or as a block.
std::string boxOf(const litehtml::element& element)
{
    if (element.get_float() != litehtml::float_none)
        return "float";
    switch (element.get_element_position()) {
    case litehtml::element_position_absolute:
        return "absolute";
    case litehtml::element_position_fixed:
        return "fixed";
    default:
        break;
    }
    switch (element.get_display()) {
    case litehtml::display_inline_block:
        return "inline-block";
    case litehtml::display_table_cell:
        return "table-cell";
    case litehtml::display_block:
        return "block";
    default:
        return "other";
    }
}

// `levels` of `shown`, then the rest laid out as blocks.
std::vector<litehtml::style_display> flattenedAfter(std::size_t levels, std::size_t all, litehtml::style_display shown)
{
    std::vector<litehtml::style_display> displays(all, litehtml::display_block);
    std::fill_n(displays.begin(), levels, shown);
    return displays;
}

}

// litehtml's table layout costs more with every level of tables in tables: past a few levels,
// tables and their rows and cells (those of the page's markup, of its style, or that litehtml
// would wrap in tables of their own) are laid out as blocks, whatever the page's style says, and
// what they hold is still laid out.
TEST(WebLayoutBoundsTest, TablesDeeperThanAFewLevelsAreLaidOutAsBlocks)
{
    const auto limit = WebLayoutBounds::maximumNesting;
    const int levels = static_cast<int>(limit) + 3;
    const std::string tables = repeated("<table><tr><td>", levels) + "<p id=deep>deep</p>";
    struct Case {
        const char* name;
        std::string html;
        const char* selector;
        litehtml::style_display shown;
    } cases[] = {
        { "tables", tables, "table", litehtml::display_table },
        { "their rows", tables, "tr", litehtml::display_table_row },
        { "their cells", tables, "td", litehtml::display_table_cell },
        { "made so by the page's style",
            "<style>table { display: table !important } td { display: table-cell !important }</style>" + tables, "td",
            litehtml::display_table_cell },
        { "a string left open in their style",
            repeated("<table style='x:\"'><tr style='x:\"'><td style='x:\"'>", levels) + "deep", "td",
            litehtml::display_table_cell },
        { "made so by their own style, a string left open after",
            repeated("<table style='display: table !important; x:\"'><tr><td>", levels) + "deep", "table",
            litehtml::display_table },
        { "cells each wrapped in a table of its own", repeated("<div style='display: table-cell'>", levels) + "deep",
            "div", litehtml::display_table_cell },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
        const auto document = container.layOut(c.html);
        ASSERT_TRUE(document);
        EXPECT_EQ(displaysOf(*document, c.selector), flattenedAfter(limit, static_cast<std::size_t>(levels), c.shown));
    }
    platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
    const auto document = container.layOut(tables);
    const auto deep = document->root()->select_one(std::string("#deep"));
    ASSERT_TRUE(deep);
    EXPECT_GT(deep->get_placement().height, 0);
}

// A touch has litehtml compute the style of the elements it changes anew, tables and cells again
// in place of the blocks they were laid out as; they are laid out as blocks again.
TEST(WebLayoutBoundsTest, TablesStayBlocksAfterATouch)
{
    const auto limit = WebLayoutBounds::maximumNesting;
    const int levels = static_cast<int>(limit) + 3;
    platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
    const auto document = container.layOut(
        "<style>td:active { color: red }</style>" + repeated("<table><tr><td>", levels) + "<p id=deep>deep</p>");
    ASSERT_TRUE(document);
    const auto deep = document->root()->select_one(std::string("#deep"))->get_placement();
    litehtml::position::vector redraw;
    ASSERT_TRUE(document->on_lbutton_down(deep.x + 1, deep.y + 1, deep.x + 1, deep.y + 1, redraw));
    EXPECT_EQ(displaysOf(*document, "td"),
        flattenedAfter(limit, static_cast<std::size_t>(levels), litehtml::display_table_cell));
}

// litehtml lays out the content of every box sized to fit it more than once, whatever its kind:
// past a few levels of them, in any mix, they are laid out as plain blocks.
TEST(WebLayoutBoundsTest, BoxesSizedToFitDeeperThanAFewLevelsAreLaidOutAsBlocks)
{
    const auto limit = WebLayoutBounds::maximumNesting;
    const int levels = static_cast<int>(limit) + 3;
    const std::vector<std::pair<std::string, std::string>> kinds = {
        { "display: inline-block", "inline-block" },
        { "float: left", "float" },
        { "position: absolute", "absolute" },
        { "position: fixed", "fixed" },
        { "display: table-cell", "table-cell" },
    };
    std::vector<std::vector<std::pair<std::string, std::string>>> cases;
    for (const auto& kind : kinds)
        cases.emplace_back(static_cast<std::size_t>(levels), kind);
    auto& mixed = cases.emplace_back();
    for (int i = 0; i < levels; ++i)
        mixed.push_back(kinds[static_cast<std::size_t>(i) % kinds.size()]);
    for (const auto& nesting : cases) {
        std::string html;
        std::vector<std::string> expected;
        for (const auto& [style, box] : nesting) {
            html += "<div class=box style='" + style + "'>a ";
            expected.push_back(expected.size() < limit ? box : "block");
        }
        SCOPED_TRACE(html);
        platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
        const auto document = container.layOut(html + "x");
        ASSERT_TRUE(document);
        std::vector<std::string> boxes;
        for (const auto& element : document->root()->select_all(std::string(".box")))
            boxes.push_back(boxOf(*element));
        EXPECT_EQ(boxes, expected);
    }
}

// Placing a float costs as many steps as there are floats before it in its formatting context:
// past a budget, floats are laid out where they stand; another context has a budget of its own.
TEST(WebLayoutBoundsTest, FloatsPastABudgetInOneContextAreLaidOutWhereTheyStand)
{
    const auto budget = WebLayoutBounds::maximumFloats;
    const auto floats = [](int count) {
        std::string html;
        for (int i = 0; i < count; ++i)
            html += i % 2 ? "<span style='float: right; width: 10px; height: 10px'></span>"
                          : "<span style='float: left; width: 10px; height: 10px'></span>";
        return html;
    };
    platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
    const auto document = container.layOut(
        floats(static_cast<int>(budget) + 5) + "<div style='display: inline-block'>" + floats(5) + "</div>");
    ASSERT_TRUE(document);
    std::vector<std::string> boxes;
    for (const auto& element : document->root()->select_all(std::string("span")))
        boxes.push_back(boxOf(*element));
    std::vector<std::string> expected(budget, "float");
    expected.insert(expected.end(), 5, "block");
    expected.insert(expected.end(), 5, "float");
    EXPECT_EQ(boxes, expected);
}

// What tables hold counts as many times as the table layout lays it out: a page of text deep in
// tables shows as much of it as keeps within the budget, a page of the same text outside tables
// all of it.
TEST(WebLayoutBoundsTest, TextDeepInTablesShowsAsFarAsTheBudgetGoes)
{
    const auto limit = WebLayoutBounds::maximumNesting;
    // Each paragraph: the element and 200 words and spaces.
    const std::string paragraphs = repeated("<p>" + repeated("word ", 100) + "</p>", 100);
    platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
    const auto plain = container.layOut(paragraphs);
    ASSERT_TRUE(plain);
    EXPECT_EQ(displaysOf(*plain, "p"), std::vector(100, litehtml::display_block));

    std::size_t work = 1;
    for (std::size_t i = 0; i < limit; ++i)
        work *= 3;
    // The elements and words before the paragraphs take a little of the budget.
    const auto fit = WebLayoutBounds::maximumWork / (work * 201);
    // Plain, and with a string left open in the style of each table, row, cell and paragraph.
    for (const std::string style : { "", " style='x:\"'" }) {
        SCOPED_TRACE(style);
        const auto table = "<table" + style + "><tr" + style + "><td" + style + ">";
        const auto inTables = container.layOut(repeated(table, static_cast<int>(limit))
            + repeated("<p" + style + ">" + repeated("word ", 100) + "</p>", 100));
        ASSERT_TRUE(inTables);
        const auto displays = displaysOf(*inTables, "p");
        const auto shown = static_cast<std::size_t>(std::count(displays.begin(), displays.end(), litehtml::display_block));
        EXPECT_GT(shown, fit - 2);
        EXPECT_LE(shown, fit);
        EXPECT_EQ(std::count(displays.begin(), displays.end(), litehtml::display_none), 100 - static_cast<long>(shown));
        EXPECT_EQ(displays.front(), litehtml::display_block);
    }
}

// A list numbers its items in one pass, before the layout, as litehtml numbers them (from the
// list's start, counting only items), rather than each item counting those before it.
TEST(WebLayoutBoundsTest, AListNumbersItsItemsInOnePass)
{
    platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
    const auto document = container.layOut(
        "<ol start=3><li>a<li>b<p>not an item</p><li>c</ol><ul><li>d</ul><ol start=250>" + repeated("<li>x", 10)
        + "</ol>");
    ASSERT_TRUE(document);
    std::vector<std::string> numbers;
    for (const auto& item : document->root()->select_all(std::string("li"))) {
        EXPECT_TRUE(std::dynamic_pointer_cast<platform::WebListItemElement>(item)) << "litehtml's own item counts";
        numbers.emplace_back(item->get_attr("list_index", ""));
    }
    EXPECT_EQ(numbers,
        (std::vector<std::string> {
            "3", "4", "5", "1", "250", "251", "252", "253", "254", "255", "256", "257", "258", "259" }));
}

// litehtml reads a cell's spans with atoi and keeps a cell for every row and column they span:
// they are read as the HTML standard reads them, within its bounds.
TEST(WebLayoutBoundsTest, CellSpansAreReadWithinTheStandardsBounds)
{
    const struct {
        const char* written;
        const char* colspan;
        const char* rowspan;
    } cases[] = {
        { "colspan=65534 rowspan=70000", "1000", "65534" },
        { "colspan=99999999999 rowspan=99999999999", "1000", "65534" },
        { "colspan=0 rowspan=0", "1", "0" },
        { "colspan=-3 rowspan=-3", "1", "1" },
        { "colspan=' +7x' rowspan=abc", "7", "1" },
        { "", "1", "1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
        const auto document = container.layOut(std::string("<table><tr><td ") + c.written + ">x</table>");
        ASSERT_TRUE(document);
        const auto cell = document->root()->select_one(std::string("td"));
        EXPECT_STREQ(cell->get_attr("colspan", ""), c.colspan);
        EXPECT_STREQ(cell->get_attr("rowspan", ""), c.rowspan);
    }
}

// A table's grid counts against the budget as rows times columns: one whose grid would pass it is
// laid out as blocks, be it the page's table or one litehtml would wrap cells in.
TEST(WebLayoutBoundsTest, ATableWhoseGridPassesTheBudgetIsLaidOutAsBlocks)
{
    // Laid out three times, a grid of so many cells takes the budget.
    const int wide = static_cast<int>(WebLayoutBounds::maximumWork / 3 / 1000) + 1;
    const struct {
        const char* name;
        std::string html;
        litehtml::style_display shown;
    } cases[] = {
        { "within the budget", "<table><tr>" + repeated("<td colspan=1000>x", 200) + "</table>",
            litehtml::display_table_cell },
        { "past it", "<table><tr>" + repeated("<td colspan=1000>x", wide) + "</table>", litehtml::display_block },
        { "past it, cells without a table", "<div>" + repeated("<div style='display: table-cell' colspan=1000>x</div>", wide),
            litehtml::display_block },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
        const auto document = container.layOut(c.html);
        ASSERT_TRUE(document);
        const auto cells = document->root()->select_all(std::string("[colspan]"));
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.front()->get_display(), c.shown);
        EXPECT_EQ(cells.back()->get_display(), c.shown);
    }
}

// A list's start is read as browsers read it, and its numbers stay at the largest a 32-bit integer
// holds once they reach it.
TEST(WebLayoutBoundsTest, AListsNumbersStayWithin32Bits)
{
    const struct {
        const char* start;
        std::vector<std::string> numbers;
    } cases[] = {
        { "2147483647", { "2147483647", "2147483647", "2147483647" } },
        { "2147483646", { "2147483646", "2147483647", "2147483647" } },
        { "-2147483648", { "-2147483648", "-2147483647", "-2147483646" } },
        // What does not parse, or does not fit, is no start.
        { "99999999999", { "1", "2", "3" } },
        { "2147483648", { "1", "2", "3" } },
        { "-99999999999", { "1", "2", "3" } },
        { "abc", { "1", "2", "3" } },
        { " +5x", { "5", "6", "7" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
        const auto document = container.layOut(std::string("<ol start='") + c.start + "'><li>a<li>b<li>c</ol>");
        ASSERT_TRUE(document);
        std::vector<std::string> numbers;
        for (const auto& item : document->root()->select_all(std::string("li")))
            numbers.emplace_back(item->get_attr("list_index", ""));
        EXPECT_EQ(numbers, c.numbers);
    }
}
