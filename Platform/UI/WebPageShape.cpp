#include "Platform/UI/WebPageShape.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace platform {

namespace {

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The lead byte of a character of the CJK block litehtml makes a word of each of.
bool isCJKLead(unsigned char c)
{
    return c >= 0xE4 && c <= 0xE9;
}

// Counts what litehtml's objects for a text take as it reads it, and answers where in the text the
// budget ran out, if it did.
std::optional<std::size_t> countText(std::string_view text, std::size_t& bytes, std::size_t maximum)
{
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool single = isSpace(c) || isCJKLead(c);
        // A character of its own, or the first of a word.
        if (single || (!inWord && (c & 0xC0) != 0x80))
            bytes += WebPageShape::textBytes;
        inWord = !single;
        if (bytes > maximum)
            return i;
    }
    return std::nullopt;
}

const char* attributeOf(const GumboElement& element, const char* name)
{
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute ? attribute->value : nullptr;
}

bool isViewport(const GumboElement& element)
{
    const char* name = element.tag == GUMBO_TAG_META ? attributeOf(element, "name") : nullptr;
    if (!name || !attributeOf(element, "content"))
        return false;
    std::string_view text(name);
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return false;
    text = text.substr(first, last - first + 1);
    constexpr std::string_view viewport = "viewport";
    return std::equal(text.begin(), text.end(), viewport.begin(), viewport.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}

WebPageShape WebPageShape::measure(std::string_view html, std::size_t maximumBytes)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    WebPageShape shape;
    // In document order and without recursion, so that a hostile page cannot exhaust the stack.
    std::vector<std::pair<const GumboNode*, std::size_t>> pending { { output->root, 1 } };
    while (!pending.empty() && !shape.cutAt) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        shape.depth = std::max(shape.depth, depth);
        switch (node->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            shape.bytes += elementBytes;
            const auto offset = node->v.element.start_pos.offset;
            // Elements the parser put in have no place in the source to cut at.
            if (shape.bytes > maximumBytes && offset > 0) {
                shape.cutAt = offset;
                break;
            }
            if (isViewport(node->v.element))
                shape.viewport = attributeOf(node->v.element, "content");
            const GumboVector& children = node->v.element.children;
            for (unsigned int i = children.length; i-- > 0;)
                pending.emplace_back(static_cast<const GumboNode*>(children.data[i]), depth + 1);
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: {
            const auto& source = node->v.text.original_text;
            const bool inPage = source.data >= html.data() && source.data + source.length <= html.data() + html.size();
            if (!inPage)
                break;
            if (auto within = countText({ source.data, source.length }, shape.bytes, maximumBytes))
                shape.cutAt = static_cast<std::size_t>(source.data - html.data()) + *within;
            break;
        }
        default:
            shape.bytes += elementBytes;
            break;
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return shape;
}

}
