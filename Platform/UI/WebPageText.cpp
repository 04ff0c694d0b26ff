/*
 * Turns a page's HTML into a title and a list of text blocks in one forward scan, with no tree
 * built. `parse` finds each '<', hands the text before it to `Builder`, skips comments and reads
 * the tag's name. The content of script, style and title is skipped up to its end tag, and the
 * title's is kept. An <a> or a block tag ends the pending text as a block, and an <a> also sets or
 * clears the link that later blocks carry. References are decoded and white space collapsed only
 * when a block ends, over all of its text at once.
 */
#include "Platform/UI/WebPageText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace platform {

namespace {

// A lower-case copy of the same length, so that offsets found in it hold in the text it came from.
std::string lower(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Writes one code point as one to four UTF-8 bytes; zero, surrogates and values past 0x10FFFF
// become U+FFFD. For example 0xE9 is below 0x800, so it takes two bytes: 0xC0|3 = 0xC3, then
// 0x80|0x29 = 0xA9.
void appendUTF8(std::string& out, std::uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes the references the pages in use write; an unknown one stays as written.
std::string decodeReferences(std::string_view text)
{
    // Only these seven names are known, and the name is lower-cased before the lookup, so "&AMP;"
    // decodes as "&amp;" does.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> named { { { "amp", "&" },
        { "lt", "<" }, { "gt", ">" }, { "quot", "\"" }, { "apos", "'" }, { "nbsp", " " }, { "copy", "\u00A9" } } };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A reference is short: looking further for its end would make a text of '&' quadratic.
        const auto semicolon = text[i] == '&' ? text.substr(i, 11).find(';') : std::string_view::npos;
        // `semicolon` counts from the '&', so `end` is the semicolon's place in the whole text;
        // the window of eleven bytes holds names of up to nine bytes.
        const auto end = semicolon == std::string_view::npos ? semicolon : i + semicolon;
        if (end == std::string_view::npos) {
            out += text[i];
            continue;
        }
        const auto name = text.substr(i + 1, end - i - 1);
        // A numeric reference needs at least one digit, only digits of its base and a value that
        // fits 32 bits; "&#x;" or "&#12a;" go on to the named lookup, find nothing and stay as
        // written.
        if (name.starts_with('#') && name.size() > 1) {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const auto digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (error == std::errc() && stop == digits.data() + digits.size() && !digits.empty()) {
                appendUTF8(out, code);
                // The loop's ++i then steps past the semicolon.
                i = end;
                continue;
            }
        }
        auto found = std::ranges::find(named, lower(name), &std::pair<std::string_view, std::string_view>::first);
        if (found == named.end()) {
            // Only the '&' is copied here; the name and the semicolon follow as ordinary
            // characters on later passes.
            out += text[i];
            continue;
        }
        out += found->second;
        i = end;
    }
    return out;
}

// Runs of white space become one space, none at either end.
std::string collapseSpace(std::string_view text)
{
    std::string out;
    // `space` is only set once something has been written, so leading white space is dropped, and
    // trailing white space is never followed by a character that would write it; "  a \n b " gives
    // "a b".
    bool space = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Finds the attribute `name` (given in lower case) in a tag's text. A match must follow white
// space and be followed, after any spaces, by '=', so "data-href" does not match "href" and the
// search goes on. The value runs to the matching quote or, unquoted, to white space, and is
// reference-decoded; a tag that ends right after '=' or lacks the attribute gives an empty string.
std::string attribute(std::string_view tag, std::string_view name)
{
    const std::string lowered = lower(tag);
    for (std::size_t at = lowered.find(name); at != std::string::npos; at = lowered.find(name, at + 1)) {
        const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(lowered[at - 1]));
        std::size_t i = at + name.size();
        while (i < tag.size() && tag[i] == ' ')
            ++i;
        if (!starts || i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && tag[i] == ' ')
            ++i;
        if (i >= tag.size())
            return {};
        const char quote = tag[i] == '"' || tag[i] == '\'' ? tag[i] : 0;
        const std::size_t begin = quote ? i + 1 : i;
        std::size_t end = begin;
        while (end < tag.size() && (quote ? tag[end] != quote : !std::isspace(static_cast<unsigned char>(tag[end]))))
            ++end;
        return decodeReferences(tag.substr(begin, end - begin));
    }
    return {};
}

// Where the end tag `</name` (name in lower case) begins, without copying the rest of the page for
// each element that has one.
std::size_t findEndTag(std::string_view html, std::size_t from, std::string_view name)
{
    for (auto at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        // Only the name's length after "</" is lowered per candidate; with no match the caller
        // takes the rest of the page as the content.
        if (lower(html.substr(at + 2, name.size())) == name)
            return at;
    }
    return std::string_view::npos;
}

bool isBlockTag(std::string_view name)
{
    // Opening and closing tags alike end the running block; any other tag, such as <span>, leaves
    // its text joined to its neighbours.
    static constexpr std::array<std::string_view, 19> blocks { "p", "br", "div", "h1", "h2", "h3", "h4", "h5", "h6",
        "li", "ul", "ol", "tr", "table", "section", "article", "header", "footer", "hr" };
    return std::ranges::find(blocks, name) != blocks.end();
}

// Raw text builds up in `pending_` until a block ends. A block that is empty after collapsing is
// dropped, so block tags in a row make no empty paragraphs.
class Builder {
public:
    void text(std::string_view raw) { pending_ += raw; }
    void endBlock()
    {
        auto text = collapseSpace(decodeReferences(pending_));
        pending_.clear();
        if (!text.empty())
            page_.blocks.push_back({ std::move(text), link_ });
    }
    // The text before the link is ended first, so it keeps the link it had (or none).
    void startLink(std::string href)
    {
        endBlock();
        link_ = std::move(href);
    }
    void endLink()
    {
        // A block tag inside a link splits it into several blocks that carry the same href.
        endBlock();
        link_.clear();
    }
    WebPageText& page() { return page_; }

private:
    WebPageText page_;
    std::string pending_;
    std::string link_;
};

}

WebPageText WebPageText::parse(std::string_view html)
{
    Builder builder;
    std::size_t i = 0;
    while (i < html.size()) {
        const auto open = html.find('<', i);
        builder.text(html.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i));
        if (open == std::string_view::npos)
            break;
        if (html.substr(open, 4) == "<!--") {
            const auto end = html.find("-->", open + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const auto close = html.find('>', open);
        // A '<' with no '>' after it ends the scan, and the text from it on is dropped.
        if (close == std::string_view::npos)
            break;
        const auto tag = html.substr(open + 1, close - open - 1);
        i = close + 1;
        const bool closing = tag.starts_with('/');
        // For "br/" the name stops at '/', giving "br"; a closing tag's name starts after its '/'.
        const auto nameEnd = tag.find_first_of(" \t\r\n/>", closing ? 1 : 0);
        const auto name = lower(
            tag.substr(closing ? 1 : 0, nameEnd == std::string_view::npos ? nameEnd : nameEnd - (closing ? 1 : 0)));
        if (!closing && (name == "script" || name == "style" || name == "title")) {
            // Their content is not text of the page; the title's is kept apart.
            const auto end = findEndTag(html, i, name);
            const auto content = html.substr(i, end == std::string_view::npos ? end : end - i);
            if (name == "title")
                builder.page().title = collapseSpace(decodeReferences(content));
            // The scan resumes at the end tag itself, which the next pass reads as an ordinary
            // closing tag.
            i = end == std::string_view::npos ? html.size() : end;
            continue;
        }
        if (name == "a") {
            if (closing)
                builder.endLink();
            else
                builder.startLink(attribute(tag, "href"));
        } else if (isBlockTag(name)) {
            builder.endBlock();
        }
    }
    // Text after the last block or link tag becomes the final block.
    builder.endBlock();
    return std::move(builder.page());
}

}
