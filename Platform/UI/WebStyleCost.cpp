/*
 * Estimates how many tries of a rule on an element litehtml will take to match a sheet, before it
 * matches, and trims the sheet to a fixed budget. The constructor walks the tree once and totals
 * three things for each tag, id and class, and for all elements together: how many elements there
 * are, and how many siblings and ancestors they have. work() picks the smallest of those groups
 * that a rule's rightmost part names, then adds the cost of its conditions, structural
 * pseudo-classes and combinators. bound() sums work() over the sheet's rules in page order and
 * erases the rule that crosses the budget and every rule after it.
 */
#include "Platform/UI/WebStyleCost.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A step from one sibling to the next costs litehtml a small part of a try of a rule; an element's
// siblings are walked half way on average (to the element, or from it to the last).
constexpr std::size_t siblingStepsPerTry = 8;

// Casts to unsigned char first, as tolower requires for negative chars; keys then match without
// regard to case, so DIV and div share one count.
std::string lowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The prefix keeps a tag, an id and a class of the same name apart: p becomes "<p", "#p" or ".p".
std::string tagKey(std::string_view tag)
{
    return "<" + lowercase(tag);
}

std::string idKey(std::string_view id)
{
    return "#" + lowercase(id);
}

std::string classKey(std::string_view name)
{
    return "." + lowercase(name);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Splits on HTML white space: " a  b " gives a and b, and an empty or blank value gives nothing.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
        const auto start = at;
        while (at < text.size() && !isSpace(text[at]))
            ++at;
        if (at > start)
            found.push_back(text.substr(start, at - start));
    }
    return found;
}

// litehtml numbers an element among its siblings by walking them.
bool isStructural(const litehtml::css_attribute_selector& condition)
{
    if (condition.condition != litehtml::select_pseudo_class)
        return false;
    const std::string_view name = condition.val;
    // The prefixes take in nth-child, first-of-type, last-child, only-child and the like.
    return name.starts_with("nth-") || name.starts_with("first-") || name.starts_with("last-")
        || name.starts_with("only-");
}

bool hasPseudoClass(const litehtml::css_element_selector& part)
{
    return std::any_of(part.m_attrs.begin(), part.m_attrs.end(),
        [](const auto& condition) { return condition.condition == litehtml::select_pseudo_class; });
}

}

WebStyleCost::WebStyleCost(const litehtml::element& root)
{
    // An explicit stack in place of recursion, so a deep tree does not deepen the call stack; each
    // entry holds an element and its depth below the root.
    std::vector<std::pair<const litehtml::element*, std::size_t>> pending { { &root, 0 } };
    while (!pending.empty()) {
        const auto [element, ancestors] = pending.back();
        pending.pop_back();
        const auto parent = element->parent();
        // The root has no parent and counts as one sibling of itself.
        const std::size_t siblings = parent ? parent->get_children_count() : 1;
        // The empty key counts every element in all_, besides its tag, id and classes below.
        add({}, siblings, ancestors);
        if (const char* tag = element->get_tagName())
            add(tagKey(tag), siblings, ancestors);
        if (const char* id = element->get_attr("id"))
            add(idKey(id), siblings, ancestors);
        if (const char* classes = element->get_attr("class")) {
            for (const auto name : words(classes))
                add(classKey(name), siblings, ancestors);
        }
        for (std::size_t i = 0, count = element->get_children_count(); i < count; ++i) {
            const auto child = element->get_child(static_cast<int>(i));
            // Runs of text are left out of every count.
            if (child->get_display() != litehtml::display_inline_text)
                pending.emplace_back(child.get(), ancestors + 1);
        }
    }
}

void WebStyleCost::add(const std::string& key, std::size_t siblings, std::size_t ancestors)
{
    // An empty key goes to all_; any other key makes its entry in named_ on first use.
    auto& elements = key.empty() ? all_ : named_[key];
    ++elements.count;
    elements.siblings += siblings;
    elements.ancestors += ancestors;
}

const WebStyleCost::Elements& WebStyleCost::candidates(const litehtml::css_element_selector& part) const
{
    static const Elements none;
    const Elements* fewest = &all_;
    const auto narrow = [&](const std::string& key) {
        auto found = named_.find(key);
        // A name that no element has yields none, with a count of 0, so the rule is known to fit
        // nothing.
        const Elements* elements = found == named_.end() ? &none : &found->second;
        if (elements->count < fewest->count)
            fewest = elements;
    };
    if (!part.m_tag.empty() && part.m_tag != "*")
        narrow(tagKey(part.m_tag));
    for (const auto& condition : part.m_attrs) {
        if (condition.condition != litehtml::select_equal)
            continue;
        if (condition.attribute == "id")
            narrow(idKey(condition.val));
        if (condition.attribute == "class") {
            for (const auto& name : condition.class_val)
                narrow(classKey(name));
        }
    }
    return *fewest;
}

std::size_t WebStyleCost::work(const litehtml::css_selector& rule) const
{
    const Elements& fitting = candidates(rule.m_right);
    // Example: rule "div > p" with 10 p elements in a page of 100 elements: each starts at 10 × (1
    // + 0) = 10, the child combinator adds 10, and work returns 100 + 20 = 120.
    std::size_t each = fitting.count * (1 + rule.m_right.m_attrs.size());
    bool pseudo = false;
    for (const auto* link = &rule; link; link = link->m_left.get()) {
        const auto& part = link->m_right;
        pseudo = pseudo || hasPseudoClass(part);
        if (std::any_of(part.m_attrs.begin(), part.m_attrs.end(), isStructural))
            each += fitting.siblings / (2 * siblingStepsPerTry);
        if (!link->m_left)
            break;
        switch (link->m_combinator) {
        case litehtml::combinator_descendant:
            each += fitting.ancestors;
            break;
        case litehtml::combinator_child:
            each += fitting.count;
            break;
        default:
            each += fitting.siblings / (2 * siblingStepsPerTry);
            break;
        }
    }
    // all_.count stands for the try of the rule on every element, whether it fits or not.
    return all_.count + (pseudo ? 2 : 1) * each;
}

void WebStyleCost::bound(const litehtml::element& root, const litehtml::css& sheet)
{
    // selectors() returns a const vector, so the cast is what lets rules be erased from the sheet
    // in place.
    auto& rules = const_cast<litehtml::css_selector::vector&>(sheet.selectors());
    if (rules.empty())
        return;
    const WebStyleCost cost(root);
    std::vector<const litehtml::css_selector*> inPageOrder;
    for (const auto& rule : rules)
        inPageOrder.push_back(rule.get());
    // The vector's own order need not be the page's, so the rules are sorted by m_order first.
    std::sort(inPageOrder.begin(), inPageOrder.end(), [](auto* a, auto* b) { return a->m_order < b->m_order; });
    std::size_t work = 0;
    for (const auto* rule : inPageOrder) {
        work += cost.work(*rule);
        if (work > maximumWork) {
            const int cut = rule->m_order;
            // The rule that crossed the budget goes too, along with every rule after it; the rules
            // before it stay.
            std::erase_if(rules, [&](const auto& kept) { return kept->m_order >= cut; });
            return;
        }
    }
}

}
