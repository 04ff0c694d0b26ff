#include "Platform/UI/WebMarkupParser.h"

#include "Support/RepeatedText.h"

#include <gtest/gtest.h>

#include <string>

using platform::WebMarkupParser;

// A parse that would take more memory, work or time than its budget is given up, says which ran
// out, and gives back what it took (the sanitizer build sees a leak otherwise); one within it
// gives gumbo's tree. Its work is counted, the same for the same page on every run.
TEST(WebMarkupParserTest, GivesUpAParsePastItsBudget)
{
    using Ending = WebMarkupParser::Ending;
    const std::string html = "<html><body>" + repeated("<p class=a>paragraph</p>", 2000);
    constexpr std::size_t ample = 1 << 30;
    EXPECT_EQ(WebMarkupParser::parse(html, { 256 * 1024, ample, 60 })->ending(), Ending::OverMemory);
    EXPECT_EQ(WebMarkupParser::parse(html, { 64 << 20, 1000, 60 })->ending(), Ending::OverWork);
    EXPECT_EQ(WebMarkupParser::parse(html, { 64 << 20, ample, 0 })->ending(), Ending::OverTime);
    const auto parsed = WebMarkupParser::parse(html, { 64 << 20, ample, 60 });
    ASSERT_EQ(parsed->ending(), Ending::Finished);
    EXPECT_EQ(WebMarkupParser::parse(html, { 64 << 20, ample, 60 })->work(), parsed->work());
    EXPECT_EQ(WebMarkupParser::parse(html, { 64 << 20, parsed->work(), 60 })->ending(), Ending::Finished);
    const auto& root = *parsed->output().root;
    ASSERT_EQ(root.v.element.children.length, 2u);
    const auto* body = static_cast<const GumboNode*>(root.v.element.children.data[1]);
    EXPECT_EQ(body->v.element.children.length, 2000u);
}
