#include "Platform/UI/WebPageShape.h"

#include "Platform/UI/WebMarkupParser.h"
#include "Platform/UI/WebMarkupScan.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The parse before litehtml's keeps within this much memory and time, whatever the markup. It
// keeps every error as litehtml's parse does, each with a copy of the open elements: what fits
// here fits there.
constexpr std::size_t parseBytes = 64 << 20;
// A page the parse cannot finish within its work is parsed again, an eighth of it, within the
// same work.
constexpr std::size_t shorterParse = 8;
// gumbo compares each attribute of a tag with those before it.
constexpr std::size_t maximumAttributes = 64;

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The lead byte of a character of the CJK block litehtml makes a word of each of.
bool isCJKLead(unsigned char c)
{
    return c >= 0xE4 && c <= 0xE9;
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

// Where the tag around `offset` begins, so that a cut there splits no tag.
std::size_t tagBefore(std::string_view html, std::size_t offset)
{
    const auto tag = html.rfind('<', offset);
    return tag == std::string_view::npos ? 0 : tag;
}

void cutAt(WebPageShape& shape, std::size_t offset)
{
    shape.cutAt = std::min(shape.cutAt.value_or(offset), offset);
}

// What litehtml's objects for the page take as far as the budget goes, and where to cut it; in
// document order and without recursion, so that a hostile page cannot exhaust the stack.
void walk(const GumboNode* root, std::string_view html, std::size_t maximumBytes, std::size_t maximumDepth,
    WebPageShape& shape)
{
    std::vector<std::pair<const GumboNode*, std::size_t>> pending { { root, 1 } };
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        const bool element = node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
        // Elements the parser put in have no place in the source to cut at.
        if (depth > maximumDepth && element && node->v.element.start_pos.offset > 0) {
            cutAt(shape, node->v.element.start_pos.offset);
            return;
        }
        switch (node->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const auto& parsed = node->v.element;
            shape.bytes += WebPageShape::elementBytes + WebPageShape::attributeBytes * parsed.attributes.length;
            const auto offset = parsed.start_pos.offset;
            if (shape.bytes > maximumBytes && offset > 0) {
                cutAt(shape, offset);
                return;
            }
            if (isViewport(parsed))
                shape.viewport = attributeOf(parsed, "content");
            for (unsigned int i = parsed.children.length; i-- > 0;)
                pending.emplace_back(static_cast<const GumboNode*>(parsed.children.data[i]), depth + 1);
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: {
            const auto& source = node->v.text.original_text;
            const bool inPage = source.data >= html.data() && source.data + source.length <= html.data() + html.size();
            if (!inPage)
                break;
            if (auto within = WebPageShape::countText({ source.data, source.length }, shape.bytes, maximumBytes)) {
                cutAt(shape, static_cast<std::size_t>(source.data - html.data()) + *within);
                return;
            }
            break;
        }
        default:
            shape.bytes += WebPageShape::elementBytes;
            break;
        }
    }
}

}

std::optional<std::size_t> WebPageShape::countText(std::string_view text, std::size_t& bytes, std::size_t maximum)
{
    std::size_t word = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool single = isSpace(c) || isCJKLead(c);
        // A character of its own, or the first of a word.
        if (single || (word == 0 && (c & 0xC0) != 0x80))
            bytes += textBytes;
        word = single ? 0 : word + 1;
        if (word > longWord)
            bytes += longWordBytes;
        if (bytes > maximum)
            return i;
    }
    return std::nullopt;
}

WebPageShape WebPageShape::measure(std::string_view html, std::size_t maximumBytes, std::size_t maximumDepth)
{
    return measure(html, maximumBytes, maximumDepth, ParseBudget {});
}

WebPageShape WebPageShape::measure(
    std::string_view html, std::size_t maximumBytes, std::size_t maximumDepth, const ParseBudget& parse)
{
    WebPageShape shape;
    // The scan's count of open elements can run above the parser's on an ordinary page, never far.
    const WebMarkupScan::Limits limits { maximumBytes, 2 * maximumDepth, 2 * maximumBytes / elementBytes,
        maximumAttributes };
    auto kept = WebMarkupScan::keep(html, limits);
    const WebMarkupParser::Budget budget { parseBytes, parse.work, parse.seconds };
    auto parser = WebMarkupParser::parse(html.substr(0, kept), budget);
    // A page too costly to parse shows its beginning, as one too long does, rather than nothing.
    if (parser->ending() == WebMarkupParser::Ending::OverWork) {
        kept = tagBefore(html, kept / shorterParse);
        parser = WebMarkupParser::parse(html.substr(0, kept), budget);
    }
    if (parser->ending() != WebMarkupParser::Ending::Finished) {
        shape.refused = true;
        return shape;
    }
    if (kept < html.size())
        shape.cutAt = kept;
    walk(parser->output().root, html, maximumBytes, maximumDepth, shape);
    return shape;
}

}
