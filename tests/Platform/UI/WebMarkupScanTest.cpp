#include "Platform/UI/WebMarkupScan.h"

#include "Support/RepeatedText.h"

#include <gtest/gtest.h>

#include <string>

using platform::WebMarkupScan;

// The scan follows the parser's open elements closely enough that an ordinary page, however long
// and however loosely written, is handed over whole, while one that nests past the limit, or
// passes another, is cut before the tag that passes it.
TEST(WebMarkupScanTest, CutsBeforeTheFirstTagPastALimitAndNowhereElse)
{
    const WebMarkupScan::Limits limits { 1 << 30, 8, 100000, 4 };
    struct Case {
        const char* name;
        std::string html;
        // What is kept; the whole page when empty.
        std::string kept;
    } cases[] = {
        // <html> and <body> count: six <div> more reach 8.
        { "nested past the limit", repeated("<div>", 7) + "x", repeated("<div>", 6) },
        { "closed as they go", repeated("<div><span>a</span></div>", 1000), "" },
        { "end tags close what lies open above them", repeated("<div><span><b>a</div>", 1000), "" },
        { "paragraphs and list items close the ones before",
            repeated("<p>a", 1000) + repeated("<ul><li>a<li>b</ul>", 500), "" },
        { "table cells and rows close the ones before", "<table>" + repeated("<tr><td>a<td>b<th>c", 500) + "</table>",
            "" },
        { "void and self-closing SVG elements stay empty",
            repeated("<br><img src=a><input>", 500) + "<svg>" + repeated("<path d='M0 0'/>", 500) + "</svg>", "" },
        { "scripts, styles and comments are text",
            "<script>" + repeated("<div>", 100) + "</script><style>" + repeated("<div>", 100) + "</style><!--"
                + repeated("<div>", 100) + "-->",
            "" },
        { "a tag of too many attributes", "<p>a</p><p a b c d e>", "<p>a</p>" },
        { "a NUL byte", std::string("<p>a\0b</p>", 10), "<p>a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = WebMarkupScan::keep(c.html, limits);
        EXPECT_EQ(c.html.substr(0, kept), c.kept.empty() ? c.html : c.kept);
    }
}

TEST(WebMarkupScanTest, CutsWhereTagsOrTheirObjectsPassTheirBudget)
{
    const std::string tags = repeated("<i></i>", 100);
    EXPECT_EQ(WebMarkupScan::keep(tags, { 1 << 30, 8, 50, 4 }), 25 * 7u) << "50 tags";
    // <html>, <head>, <body>, then two elements' worth of objects.
    EXPECT_EQ(WebMarkupScan::keep(tags, { 5 * 2560, 8, 1000, 4 }), 2 * 7u);
}
