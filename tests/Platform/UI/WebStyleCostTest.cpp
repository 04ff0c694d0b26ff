#include "Platform/UI/WebStyleCost.h"

#include "Platform/UI/WebDocumentContainer.h"

#include "Support/RepeatedText.h"

#include <gtest/gtest.h>

#include <string>

using platform::WebStyleCost;

namespace {

struct Shown {
    bool first = false;
    bool last = false;
};

// Whether the sheet's first rule and its last (each hiding an element) were matched.
Shown hiddenByRules(const std::string& rules, const std::string& body)
{
    platform::WebDocumentContainer container("http://127.0.0.1/", 320, 480);
    const auto document = container.layOut("<style>#first { display: none }" + rules
        + "#last { display: none }</style><p id=first>a</p><p id=last>b</p>" + body);
    if (!document)
        return {};
    const auto hidden = [&](const char* selector) {
        const auto element = document->root()->select_one(std::string(selector));
        return element && element->get_display() == litehtml::display_none;
    };
    return { hidden("#first"), hidden("#last") };
}

std::string numbered(const std::string& before, int count, const std::string& after)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += before + std::to_string(i) + after;
    return text;
}

}

// litehtml tries every rule on every element, and for a structural pseudo-class counts the
// element's siblings too: a sheet whose matching would cost more than the budget keeps its first
// rules, and leaves out those past the budget, the page's own last rule with them. A few of the
// same rules on the same page keep every rule.
TEST(WebStyleCostTest, RulesPastTheMatchingBudgetAreLeftOut)
{
    const std::string spans = repeated("<div class=c1><p><span>x</span> <span>y</span></p></div>", 250);
    const int manyRules = static_cast<int>(WebStyleCost::maximumWork / 1000) + 1;
    const std::string siblings = repeated("<div>z</div>", 2000);
    const struct {
        const char* name;
        std::string before;
        int rules;
        std::string after;
        std::string body;
    } cases[] = {
        { "a try of each rule on each element", ".c", manyRules, " p span { color: red }", spans },
        { "each sibling counted", "div:nth-child(", 100, ") { color: red }", siblings },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto over = hiddenByRules(numbered(c.before, c.rules, c.after), c.body);
        EXPECT_TRUE(over.first);
        EXPECT_FALSE(over.last);
        const auto within = hiddenByRules(numbered(c.before, 10, c.after), c.body);
        EXPECT_TRUE(within.first);
        EXPECT_TRUE(within.last);
    }
}
