#include "Platform/UI/WebLayoutBounds.h"

#include "Platform/UI/WebDocumentContainer.h"
#include "Platform/UI/WebListItemElement.h"

#include "Support/RepeatedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
    const auto limit = WebLayoutBounds::maximumTableNesting;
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

// What tables hold counts as many times as the table layout lays it out: a page of text deep in
// tables shows as much of it as keeps within the budget, a page of the same text outside tables
// all of it.
TEST(WebLayoutBoundsTest, TextDeepInTablesShowsAsFarAsTheBudgetGoes)
{
    const auto limit = WebLayoutBounds::maximumTableNesting;
    // Each paragraph: the element and 200 words and spaces.
    const std::string paragraphs = repeated("<p>" + repeated("word ", 100) + "</p>", 100);
    platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
    const auto plain = container.layOut(paragraphs);
    ASSERT_TRUE(plain);
    EXPECT_EQ(displaysOf(*plain, "p"), std::vector(100, litehtml::display_block));

    const auto inTables = container.layOut(repeated("<table><tr><td>", static_cast<int>(limit)) + paragraphs);
    ASSERT_TRUE(inTables);
    const auto displays = displaysOf(*inTables, "p");
    std::size_t work = 1;
    for (std::size_t i = 0; i < limit; ++i)
        work *= 3;
    // The elements and words before the paragraphs take a little of the budget.
    const auto fit = WebLayoutBounds::maximumWork / (work * 201);
    const auto shown = static_cast<std::size_t>(std::count(displays.begin(), displays.end(), litehtml::display_block));
    EXPECT_GT(shown, fit - 2);
    EXPECT_LE(shown, fit);
    EXPECT_EQ(std::count(displays.begin(), displays.end(), litehtml::display_none), 100 - static_cast<long>(shown));
    EXPECT_EQ(displays.front(), litehtml::display_block);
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
