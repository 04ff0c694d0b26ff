/*
 * Checks that a page is read down to its title and blocks of text: entities are decoded, runs of
 * white space fold to one space, script, style and comments drop out, a line break or a link
 * starts a block of its own, and a page cut short keeps what came before the cut.
 */
#include "Platform/UI/WebPageText.h"

#include <gtest/gtest.h>

using platform::WebPageText;
using Blocks = std::vector<WebPageText::Block>;

TEST(WebPageTextTest, KeepsTheTitleAndParagraphsAndMakesEachLinkABlock)
{
    struct Case {
        const char* html;
        const char* title;
        // Each block pairs its text with the link it came from, empty for plain text.
        Blocks blocks;
    };
    const Case cases[] = {
        { "<html><head><TITLE> A &amp; B </TITLE><script>var x = '<p>no</p>';</script></head>"
          "<body><p>One\n  two</p><P>three<br/>four</P></body></html>",
            "A & B", { { "One two", "" }, { "three", "" }, { "four", "" } } },
        { "<p>See <a href='/next?a=1&amp;b=2'>the next page</a> soon</p>", "",
            { { "See", "" }, { "the next page", "/next?a=1&b=2" }, { "soon", "" } } },
        { "<!-- <p>hidden</p> --><style>p { color: red }</style>&lt;tag&gt; &#169; &#x41; &bogus;", "",
            { { "<tag> \u00A9 A &bogus;", "" } } },
        { "<p>cut <a href=\"x\">off", "", { { "cut", "" }, { "off", "x" } } },
        { "text with a < b and no tag end", "", { { "text with a", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const auto page = WebPageText::parse(c.html);
        EXPECT_EQ(page.title, c.title);
        EXPECT_EQ(page.blocks, c.blocks);
    }
}
