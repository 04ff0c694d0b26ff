#include "Platform/UI/WebPageShape.h"

#include "Platform/UI/WebMarkupParser.h"

#include "Support/RepeatedText.h"

#include <gtest/gtest.h>

#include <string>

using platform::WebPageShape;

// A page is cut where litehtml's objects for it would pass the budget, so that a long page takes
// a bounded amount of memory: before the element or inside the text where the budget runs out;
// and before the first element deeper than litehtml's recursion may go.
TEST(WebPageShapeTest, CutsAPageWhereItsObjectsPassTheBudget)
{
    const auto element = WebPageShape::elementBytes;
    const auto text = WebPageShape::textBytes;
    // <html>, <head> and <body> are always there.
    const auto frame = 3 * element;
    const std::string words = "<p>one two three four five</p>";
    const std::string blocks = "<div>a</div><div>b</div><div>c</div>";
    struct Case {
        const char* name;
        std::string html;
        std::size_t budget;
        // What remains of the page after the cut; the whole of it when nothing is cut.
        std::string kept;
        // How deep elements may go.
        std::size_t depth = 256;
    } cases[] = {
        { "within the budget", words, 1 << 20, words },
        // The paragraph, then "one", " ", "two", " " fit; "three" does not.
        { "inside the text", words, frame + element + 4 * text, "<p>one two " },
        // Two divs, each with its text, fit; the third div does not.
        { "before an element", blocks, frame + 2 * (element + text), "<div>a</div><div>b</div>" },
        // The word's first 64 bytes cost as a word, each one after as much as longWordBytes.
        { "inside a long word", "<p>" + std::string(200, 'x') + "</p>",
            frame + element + text + 10 * WebPageShape::longWordBytes, "<p>" + std::string(74, 'x') },
        // <html> and <body> make two: the third <div> is the fifth element down, with all after it.
        { "deeper than the limit", "<div><div><div>a</div></div></div><p>b</p>", 1 << 20, "<div><div>", 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = WebPageShape::measure(c.html, c.budget, c.depth);
        const std::string kept = shape.cutAt ? c.html.substr(0, *shape.cutAt) : c.html;
        EXPECT_EQ(kept, c.kept);
        EXPECT_LE(shape.bytes, c.budget + element);
    }
}

// A page the parse cannot finish within its work shows its beginning, cut before a tag, rather
// than nothing; where it is cut is counted, so it is the same however much time the machine
// allows. Time is the last stop only: with none at all the parse gives up at its first look at
// the clock, which it takes only now and then (every 1,024 allocations).
TEST(WebPageShapeTest, CutsAPageTooCostlyToParseToItsBeginningWhateverTheTime)
{
    const std::string html = "<p id=top>Top</p>" + repeated("<p>paragraph</p>", 400);
    EXPECT_FALSE(WebPageShape::measure(html, 1 << 30, 256).cutAt);
    // Half the work the whole page takes: too little for it, enough for its eighth.
    const auto work = platform::WebMarkupParser::parse(html, { 64 << 20, 1 << 30, 60 })->work() / 2;
    const auto quick = WebPageShape::measure(html, 1 << 30, 256, { work, 60 });
    EXPECT_FALSE(quick.refused);
    ASSERT_TRUE(quick.cutAt);
    EXPECT_LE(*quick.cutAt, html.size() / 8);
    EXPECT_EQ(html.substr(0, *quick.cutAt).find("<p id=top>Top</p>"), 0u);
    EXPECT_EQ(html[*quick.cutAt], '<');
    for (double seconds : { 1.0, 1000.0 }) {
        const auto shape = WebPageShape::measure(html, 1 << 30, 256, { work, seconds });
        EXPECT_EQ(shape.cutAt, quick.cutAt) << seconds << " s";
    }
    EXPECT_TRUE(WebPageShape::measure(html, 1 << 30, 256, { 1 << 30, 0 }).refused);
}
