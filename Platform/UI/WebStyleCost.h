#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace platform {

// What matching a style sheet against a page costs litehtml, counted before it matches, so that a
// sheet costs no more than the budget whatever the page: the same sheet is cut at the same rule on
// any machine, as the page's markup is (WebMarkupParser). litehtml tries every rule on every
// element. Where a rule's rightmost part fits an element (its tag, id and classes; what else the
// part asks is not read here, so the count errs high), litehtml keeps a record of the match, reads
// the part's other conditions, counts the element's siblings for a structural pseudo-class such as
// :nth-child, and walks the element's ancestors (or its siblings) for each combinator; a rule with
// pseudo-classes does that twice. Past the budget, a sheet's later rules, in the order the page
// gives them, are left out.
class WebStyleCost {
public:
    // In tries of a rule on an element: on a quick machine, about a second of litehtml's matching.
    static constexpr std::size_t maximumWork = 20'000'000;

    // Counts the elements under `root` as litehtml walks them to match.
    explicit WebStyleCost(const litehtml::element& root);

    // What matching one rule against every element costs.
    std::size_t work(const litehtml::css_selector& rule) const;

    // Leaves out of `sheet` the rules past the budget. litehtml hands the root the document's own
    // sheet to match, and offers no way to build a smaller one.
    static void bound(const litehtml::element& root, const litehtml::css& sheet);

private:
    // Elements that have one tag, class or id, or all of them.
    struct Elements {
        std::size_t count = 0;
        std::size_t siblings = 0;
        std::size_t ancestors = 0;
    };

    void add(const std::string& key, std::size_t siblings, std::size_t ancestors);
    // The fewest elements that the rightmost part can fit, by one of its names.
    const Elements& candidates(const litehtml::css_element_selector& part) const;

    Elements all_;
    std::unordered_map<std::string, Elements> named_;
};

}
