/*
 * Finds how long a prefix of a page can be kept so that its parse stays within limits on estimated
 * node bytes, tag count, attributes per tag and depth of open elements. Scanner reads the markup
 * once: text goes to WebPageShape::countText, and each element, comment or bogus comment adds
 * WebPageShape's per-element and per-attribute bytes. To check depth as the parser would reach it,
 * it follows a pared-down copy of the parser's stack of open elements, with its scopes, implied
 * closes and SVG and MathML content. The first limit passed sets cut_, the offset where the kept
 * part ends; keep() returns it, or the length up to the first NUL when nothing is cut.
 */
#include "Platform/UI/WebMarkupScan.h"

#include "Platform/UI/WebPageShape.h"

#include <gumbo.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace platform {

namespace {

using TagSet = std::bitset<GUMBO_TAG_LAST + 1>;

// A set indexed by GumboTag, so each membership test is one bit lookup.
TagSet setOf(std::initializer_list<GumboTag> tags)
{
    TagSet set;
    for (auto tag : tags)
        set.set(tag);
    return set;
}

// Elements with no content: never pushed as open, and their end tags are ignored.
const TagSet voidElements = setOf({ GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR,
    GUMBO_TAG_COL, GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMAGE, GUMBO_TAG_IMG, GUMBO_TAG_INPUT,
    GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK,
    GUMBO_TAG_WBR });

const TagSet headings = setOf({ GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6 });

// Start tags that close an open paragraph first.
const TagSet closeParagraph = headings
    | setOf({ GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER,
        GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION,
        GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_MAIN, GUMBO_TAG_MENU,
        GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL, GUMBO_TAG_PRE,
        GUMBO_TAG_LISTING, GUMBO_TAG_FORM, GUMBO_TAG_LI, GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_PLAINTEXT, GUMBO_TAG_HR,
        GUMBO_TAG_XMP });

// Elements that stop closeListItem and closeOther from reaching further down, and that keep a
// formatting element open.
const TagSet special = closeParagraph
    | setOf({ GUMBO_TAG_APPLET, GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BODY,
        GUMBO_TAG_BR, GUMBO_TAG_BUTTON, GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_EMBED,
        GUMBO_TAG_FRAME, GUMBO_TAG_FRAMESET, GUMBO_TAG_HEAD, GUMBO_TAG_HTML, GUMBO_TAG_IFRAME, GUMBO_TAG_IMG,
        GUMBO_TAG_INPUT, GUMBO_TAG_LINK, GUMBO_TAG_MARQUEE, GUMBO_TAG_META, GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES,
        GUMBO_TAG_NOSCRIPT, GUMBO_TAG_OBJECT, GUMBO_TAG_PARAM, GUMBO_TAG_SCRIPT, GUMBO_TAG_SELECT, GUMBO_TAG_SOURCE,
        GUMBO_TAG_STYLE, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TEMPLATE, GUMBO_TAG_TEXTAREA,
        GUMBO_TAG_TFOOT, GUMBO_TAG_TH, GUMBO_TAG_THEAD, GUMBO_TAG_TITLE, GUMBO_TAG_TR, GUMBO_TAG_TRACK,
        GUMBO_TAG_WBR });

// Their end tags go through closeFormatting, which may leave them open.
const TagSet formatting = setOf(
    { GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT, GUMBO_TAG_I,
        GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U });

// The elements that end every scope but the table scope.
const TagSet scopeBoundaries = setOf({ GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE,
    GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE });

const TagSet tableSections = setOf({ GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT });

// Start tags that leave SVG or MathML for HTML.
const TagSet breakOut = headings
    | setOf({ GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BR, GUMBO_TAG_CENTER,
        GUMBO_TAG_CODE, GUMBO_TAG_DD, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_DT, GUMBO_TAG_EM, GUMBO_TAG_EMBED,
        GUMBO_TAG_HEAD, GUMBO_TAG_HR, GUMBO_TAG_I, GUMBO_TAG_IMG, GUMBO_TAG_LI, GUMBO_TAG_LISTING, GUMBO_TAG_MENU,
        GUMBO_TAG_META, GUMBO_TAG_NOBR, GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_PRE, GUMBO_TAG_RUBY, GUMBO_TAG_S,
        GUMBO_TAG_SMALL, GUMBO_TAG_SPAN, GUMBO_TAG_STRONG, GUMBO_TAG_STRIKE, GUMBO_TAG_SUB, GUMBO_TAG_SUP,
        GUMBO_TAG_TABLE, GUMBO_TAG_TT, GUMBO_TAG_U, GUMBO_TAG_UL, GUMBO_TAG_VAR });

// Elements whose content the tokenizer reads as text up to their end tag.
const TagSet rawText = setOf({ GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_TITLE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_XMP,
    GUMBO_TAG_IFRAME, GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES });

// The namespace an open element is in; tag tests only match elements in HTML.
enum class Space { HTML, SVG, MathML };

// An element the parser holds open. One of a name gumbo does not know is told apart by a hash of
// its name.
struct Open {
    GumboTag tag;
    // A hash of the lowercased name when tag is GUMBO_TAG_UNKNOWN, 0 otherwise, so </foo> closes
    // only a <foo>.
    std::uint64_t name;
    Space space;

    // An SVG <title> never counts as the HTML one.
    bool is(GumboTag other) const { return space == Space::HTML && tag == other; }
    bool in(const TagSet& set) const { return space == Space::HTML && set.test(tag); }
    // Where HTML goes on inside SVG or MathML.
    bool integrationPoint() const
    {
        if (space == Space::SVG)
            return tag == GUMBO_TAG_FOREIGNOBJECT || tag == GUMBO_TAG_DESC || tag == GUMBO_TAG_TITLE;
        return space == Space::MathML
            && (tag == GUMBO_TAG_MI || tag == GUMBO_TAG_MO || tag == GUMBO_TAG_MN || tag == GUMBO_TAG_MS
                || tag == GUMBO_TAG_MTEXT || tag == GUMBO_TAG_ANNOTATION_XML);
    }
    // Integration points count as special, so HTML searches stop at them as at HTML blocks.
    bool isSpecial() const { return in(special) || integrationPoint(); }
};

// Which extra elements bound a search in inScope.
enum class Scope { Default, ListItem, Button, Table };

// The five HTML whitespace characters; a vertical tab is not one.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    // Cast to unsigned char, since isalpha is undefined for negative values other than EOF, as
    // bytes of 0x80 and up are where char is signed.
    return std::isalpha(static_cast<unsigned char>(c));
}

// Built for a single call of keep(): tags_ and cut_ are set only by the constructor.
class Scanner {
public:
    // The page is read only up to its first NUL; limits are held by reference and must outlive the
    // scanner.
    Scanner(std::string_view html, const WebMarkupScan::Limits& limits)
        : html_(html.substr(0, html.find('\0')))
        , limits_(limits)
    {
    }

    std::size_t keep()
    {
        // <html>, <head> and <body> are always there.
        bytes_ = 3 * WebPageShape::elementBytes;
        // The stack's bottom two are always <html> and <body>; closeFrom and closeAbove never go
        // below index 2, so open_ is never empty.
        open_ = { { GUMBO_TAG_HTML, 0, Space::HTML }, { GUMBO_TAG_BODY, 0, Space::HTML } };
        std::size_t at = 0;
        // Each pass counts the text up to the next '<', then reads the markup there.
        while (at < html_.size() && !cut_) {
            const auto tag = html_.find('<', at);
            text(at, tag == std::string_view::npos ? html_.size() : tag);
            if (tag == std::string_view::npos || cut_)
                break;
            // markup() always moves past `at` unless it set cut_, which ends the loop.
            at = markup(tag);
        }
        return cut_.value_or(html_.size());
    }

private:
    // after is the offset just past the tag's '>'.
    struct TagEnd {
        std::size_t after;
        std::size_t attributes;
        bool selfClosing;
    };

    void text(std::size_t from, std::size_t to)
    {
        // When countText reports an offset inside the text where the byte limit is passed, the
        // page is cut there, mid-text.
        if (auto within = WebPageShape::countText(html_.substr(from, to - from), bytes_, limits_.bytes))
            cut_ = from + *within;
    }

    // Reads what starts with the '<' at `at` and answers where the scan goes on.
    std::size_t markup(std::size_t at)
    {
        const auto rest = html_.substr(at);
        if (rest.starts_with("<!--"))
            return comment(at);
        // '\0' marks past the end: html_ holds no NUL after the constructor's cut, so it never
        // matches a real character.
        const char next = rest.size() > 1 ? rest[1] : '\0';
        const char third = rest.size() > 2 ? rest[2] : '\0';
        // As the tokenizer reads them, "<!", "<?", and "</" followed by neither a letter nor '>'
        // start bogus comments, such as "</ 3>".
        if (next == '!' || next == '?' || (next == '/' && !isLetter(third) && third != '>'))
            return bogusComment(at);
        // "</>" makes nothing and is skipped.
        if (next == '/' && third == '>')
            return at + 3;
        if (next == '/')
            return readTag(at, at + 2, false);
        if (isLetter(next))
            return readTag(at, at + 1, true);
        // A '<' followed by anything else stays text; the scan moves past it.
        return at + 1;
    }

    std::size_t comment(std::size_t at)
    {
        // A comment is a node, counted as an element with no attributes.
        countElement(at);
        // "<!-->" and "<!--->" end where they start.
        for (std::size_t end : { at + 4, at + 5 }) {
            if (end < html_.size() && html_[end] == '>')
                return end + 1;
        }
        // A comment ends at "-->" or "--!>": "<!-- a --!> b" ends just after "!>". One never
        // closed runs to the end of the page.
        for (auto dashes = html_.find("--", at + 4); dashes != std::string_view::npos;
             dashes = html_.find("--", dashes + 1)) {
            const auto after = html_.substr(dashes + 2);
            if (after.starts_with('>'))
                return dashes + 3;
            if (after.starts_with("!>"))
                return dashes + 4;
        }
        return html_.size();
    }

    std::size_t bogusComment(std::size_t at)
    {
        // The doctype makes no node.
        const auto keyword = html_.substr(at + 2, 7);
        // The lowercased keyword is compared with "doctype"; a keyword cut short by the page's end
        // differs in length and so does not match.
        const bool doctype = std::equal(keyword.begin(), keyword.end(), "doctype", "doctype" + 7,
            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
        if (!doctype)
            countElement(at);
        // A bogus comment ends at the first '>', or at the page's end.
        const auto end = html_.find('>', at);
        return end == std::string_view::npos ? html_.size() : end + 1;
    }

    // A start or end tag whose name begins at `name`.
    std::size_t readTag(std::size_t at, std::size_t name, bool start)
    {
        auto nameEnd = name;
        // The name runs until whitespace, '/' or '>', as the tokenizer reads it.
        while (nameEnd < html_.size() && !isSpace(html_[nameEnd]) && html_[nameEnd] != '/' && html_[nameEnd] != '>')
            ++nameEnd;
        const auto end = tagEnd(nameEnd);
        // The parser drops a tag the page ends inside.
        if (!end)
            return html_.size();
        // tags_ counts start and end tags alike; past either limit the page is cut before this
        // tag, and returning `at` ends keep's loop through cut_.
        if (++tags_ > limits_.tags || end->attributes > limits_.attributes) {
            cut_ = at;
            return at;
        }
        const auto spelled = html_.substr(name, nameEnd - name);
        const GumboTag tag = gumbo_tagn_enum(spelled.data(), static_cast<unsigned int>(spelled.size()));
        // The name is hashed only for tags gumbo does not know; known tags compare by enum.
        const Open element { tag, tag == GUMBO_TAG_UNKNOWN ? hash(spelled) : 0, Space::HTML };
        if (!start) {
            endTag(element);
            return end->after;
        }
        // <html>, <head> and <body> are counted already.
        if (tag != GUMBO_TAG_HTML && tag != GUMBO_TAG_HEAD && tag != GUMBO_TAG_BODY)
            countElement(at, end->attributes);
        // A false answer means the element went into SVG or MathML, where script, style and the
        // like hold markup, not raw text.
        const bool html = startTag(element, end->selfClosing);
        // Depth is checked after the push: with a depth limit of 3, html, body, div and span make
        // 4 and cut the page at the span.
        if (open_.size() > limits_.depth)
            cut_ = at;
        if (cut_ || !html)
            return end->after;
        // Nothing ends <plaintext>: the rest of the page is counted as its text.
        if (tag == GUMBO_TAG_PLAINTEXT) {
            text(end->after, html_.size());
            return html_.size();
        }
        if (!rawText.test(tag))
            return end->after;
        // The content is counted as text, and the scan resumes at "</name", which is then read as
        // an end tag and pops the element.
        const auto close = rawTextEnd(end->after, gumbo_normalized_tagname(tag));
        text(end->after, close);
        return close;
    }

    // Where the tag whose attributes begin at `at` ends, and what it holds; none when the page
    // ends first.
    std::optional<TagEnd> tagEnd(std::size_t at) const
    {
        // Counts attributes as the tokenizer splits them, skipping quoted values so a '>' inside
        // quotes does not end the tag.
        std::size_t attributes = 0;
        const auto size = html_.size();
        for (std::size_t i = at;;) {
            // A '/' not followed by '>' is skipped like whitespace between attributes.
            while (i < size && (isSpace(html_[i]) || (html_[i] == '/' && (i + 1 >= size || html_[i + 1] != '>'))))
                ++i;
            if (i >= size)
                return std::nullopt;
            // "/>" ends the tag; after points past the '>'.
            if (html_[i] == '/')
                return TagEnd { i + 2, attributes, true };
            if (html_[i] == '>')
                return TagEnd { i + 1, attributes, false };
            ++attributes;
            // A name may begin with '='.
            ++i;
            while (i < size && !isSpace(html_[i]) && html_[i] != '/' && html_[i] != '>' && html_[i] != '=')
                ++i;
            while (i < size && isSpace(html_[i]))
                ++i;
            // No '=': the attribute has no value, and the next one begins.
            if (i >= size || html_[i] != '=')
                continue;
            ++i;
            while (i < size && isSpace(html_[i]))
                ++i;
            // A quoted value runs to the same quote; when none follows, the page ends inside the
            // tag.
            if (i < size && (html_[i] == '"' || html_[i] == '\'')) {
                const auto close = html_.find(html_[i], i + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                i = close + 1;
                continue;
            }
            // An unquoted value ends only at whitespace or '>', so "href=a/>" keeps the '/' in the
            // value and ends the tag without closing it.
            while (i < size && !isSpace(html_[i]) && html_[i] != '>')
                ++i;
        }
    }

    // Where the end tag of a raw-text element named `name` begins, or the end of the page.
    std::size_t rawTextEnd(std::size_t from, std::string_view name) const
    {
        // gumbo's normalized names are lowercase, so the page's spelling is lowered to compare.
        for (auto at = html_.find("</", from); at != std::string_view::npos; at = html_.find("</", at + 2)) {
            const auto candidate = html_.substr(at + 2, name.size());
            const auto after = at + 2 + name.size();
            const bool same = candidate.size() == name.size()
                && std::equal(candidate.begin(), candidate.end(), name.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
            // The name must end there: "</scripts" does not end a script, but "</script",
            // "</script/" and "</script>" do.
            if (same && (after >= html_.size() || isSpace(html_[after]) || html_[after] == '/' || html_[after] == '>'))
                return at;
        }
        return html_.size();
    }

    void countElement(std::size_t at, std::size_t attributes = 0)
    {
        // An element costs its base bytes plus a share for each attribute; passing the limit cuts
        // the page before this markup.
        bytes_ += WebPageShape::elementBytes + attributes * WebPageShape::attributeBytes;
        if (bytes_ > limits_.bytes)
            cut_ = at;
    }

    static std::uint64_t hash(std::string_view name)
    {
        // Each byte is lowered first, so names that differ only in case hash alike.
        std::uint64_t value = 14695981039346656037ull;
        for (char c : name)
            value = (value ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))))
                * 1099511628211ull;
        return value;
    }

    const Open& current() const { return open_.back(); }
    // True inside SVG or MathML except at an integration point, where HTML rules apply.
    bool inForeignContent() const { return current().space != Space::HTML && !current().integrationPoint(); }

    // Compares tag and name only; callers check the namespace where it matters.
    static bool same(const Open& a, const Open& b) { return a.tag == b.tag && a.name == b.name; }

    // The index of the open element nearest the top that `matches`, unless a boundary of the scope
    // lies above it.
    template <typename Matches> std::optional<std::size_t> inScope(Matches matches, Scope scope) const
    {
        // Searches from the top of the stack down, the way the parser's scopes do.
        for (std::size_t i = open_.size(); i-- > 0;) {
            const Open& node = open_[i];
            if (matches(node))
                return i;
            // The table scope stops only at html, table and template; the others stop at
            // scopeBoundaries and integration points, the button scope also at button, the list
            // item scope also at ol and ul.
            const bool boundary = scope == Scope::Table
                ? node.is(GUMBO_TAG_HTML) || node.is(GUMBO_TAG_TABLE) || node.is(GUMBO_TAG_TEMPLATE)
                : node.in(scopeBoundaries) || node.integrationPoint()
                    || (scope == Scope::Button && node.is(GUMBO_TAG_BUTTON))
                    || (scope == Scope::ListItem && (node.is(GUMBO_TAG_OL) || node.is(GUMBO_TAG_UL)));
            if (boundary)
                return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<std::size_t> inScope(GumboTag tag, Scope scope = Scope::Default) const
    {
        return inScope([tag](const Open& node) { return node.is(tag); }, scope);
    }

    // Closes the element at `index` and all open above it.
    void closeFrom(std::optional<std::size_t> index)
    {
        // <html> and <body> stay open whatever comes.
        if (index && *index >= 2)
            open_.resize(*index);
    }

    // Closes what lies open above the nearest of `tags`, leaving it open.
    void closeAbove(const TagSet& tags)
    {
        // Never pops <html> or <body>, even when none of `tags` is open.
        while (open_.size() > 2 && !current().in(tags))
            open_.pop_back();
    }

    // Follows the parser's open elements for a start tag; answers whether the element holds HTML.
    bool startTag(Open element, bool selfClosing)
    {
        // Inside foreign content a start tag not in breakOut stays in the current namespace; a
        // self-closing one opens nothing.
        if (inForeignContent() && !element.in(breakOut)) {
            element.space = current().space;
            if (!selfClosing)
                open_.push_back(element);
            return false;
        }
        // A breakout tag closes foreign elements until HTML or an integration point is on top:
        // <svg><g><p> closes g and svg before p opens.
        while (open_.size() > 2 && inForeignContent())
            open_.pop_back();
        // svg and math open a foreign namespace, where raw-text rules no longer apply.
        if (element.is(GUMBO_TAG_SVG) || element.is(GUMBO_TAG_MATH)) {
            element.space = element.is(GUMBO_TAG_SVG) ? Space::SVG : Space::MathML;
            if (!selfClosing)
                open_.push_back(element);
            return false;
        }
        const GumboTag tag = element.tag;
        // These open nothing new: html and body already sit at the bottom of the stack.
        if (tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_BODY || tag == GUMBO_TAG_FRAMESET)
            return true;
        // An ignored tag, such as a nested form or a table part outside a table, is neither pushed
        // nor changes the stack.
        if (!closeBefore(element))
            return true;
        // Void elements are counted but never held open.
        if (!voidElements.test(tag))
            open_.push_back(element);
        return true;
    }

    // Closes what the start tag closes before it opens; false when the parser ignores the tag.
    bool closeBefore(const Open& element)
    {
        const GumboTag tag = element.tag;
        const bool cell = tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH;
        const bool table = tag == GUMBO_TAG_CAPTION || tag == GUMBO_TAG_COLGROUP || tag == GUMBO_TAG_COL
            || tableSections.test(tag) || tag == GUMBO_TAG_TR || cell;
        if (table)
            return closeForTablePart(tag);
        // A form inside an open form is ignored.
        if (tag == GUMBO_TAG_FORM && inScope(GUMBO_TAG_FORM))
            return false;
        if (tag == GUMBO_TAG_LI || tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT)
            closeListItem(tag);
        // The open paragraph is found in button scope, so a p outside an open button is not closed
        // from inside it.
        if (closeParagraph.test(tag))
            closeFrom(inScope(GUMBO_TAG_P, Scope::Button));
        // A heading directly inside a heading closes it: <h1><h2> gives siblings.
        if (headings.test(tag) && current().in(headings))
            open_.pop_back();
        if (tag == GUMBO_TAG_BUTTON)
            closeFrom(inScope(GUMBO_TAG_BUTTON));
        // A second <a> or <nobr> closes the open one of its name, if nothing special lies above
        // it.
        if (tag == GUMBO_TAG_A || tag == GUMBO_TAG_NOBR)
            closeFormatting(element);
        if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) && current().is(GUMBO_TAG_OPTION))
            open_.pop_back();
        // A table inside a table, section or row closes the outer table first: <table><tr><table>
        // leaves the second one a sibling.
        if (tag == GUMBO_TAG_TABLE && tableMode())
            closeFrom(inScope(GUMBO_TAG_TABLE, Scope::Table));
        return true;
    }

    void closeListItem(GumboTag tag)
    {
        // Walks down to index 2 and closes the nearest li (or dd or dt); a special element other
        // than address, div or p stops the search first.
        for (std::size_t i = open_.size(); i-- > 2;) {
            const Open& node = open_[i];
            const bool same = tag == GUMBO_TAG_LI ? node.is(GUMBO_TAG_LI)
                                                  : node.is(GUMBO_TAG_DD) || node.is(GUMBO_TAG_DT);
            if (same) {
                closeFrom(i);
                return;
            }
            if (node.isSpecial() && !node.is(GUMBO_TAG_ADDRESS) && !node.is(GUMBO_TAG_DIV) && !node.is(GUMBO_TAG_P))
                return;
        }
    }

    // Rows, cells and sections close the ones before them, and go only inside a table.
    bool closeForTablePart(GumboTag tag)
    {
        // Outside a table, a table part is ignored.
        if (!inScope(GUMBO_TAG_TABLE, Scope::Table))
            return false;
        // A cell closes an open cell, then whatever lies above the nearest row, section or table.
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            closeFrom(
                inScope([](const Open& node) { return node.is(GUMBO_TAG_TD) || node.is(GUMBO_TAG_TH); }, Scope::Table));
            closeAbove(setOf({ GUMBO_TAG_TR, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_TABLE }));
        } else if (tag == GUMBO_TAG_TR) {
            closeFrom(inScope(GUMBO_TAG_TR, Scope::Table));
            closeAbove(setOf({ GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_TABLE }));
        } else {
            // Captions, column groups and sections close everything above the table.
            closeAbove(setOf({ GUMBO_TAG_TABLE }));
        }
        return true;
    }

    // The nearest table part open is the table itself, a section or a row, not a cell or caption.
    bool tableMode() const
    {
        // The nearest table part from the top decides: a cell or caption means the table is not
        // the current context.
        for (std::size_t i = open_.size(); i-- > 0;) {
            const Open& node = open_[i];
            if (node.is(GUMBO_TAG_TD) || node.is(GUMBO_TAG_TH) || node.is(GUMBO_TAG_CAPTION))
                return false;
            if (node.is(GUMBO_TAG_TABLE) || node.in(tableSections) || node.is(GUMBO_TAG_TR))
                return true;
        }
        return false;
    }

    // A formatting element's end closes it with what lies above it, unless a block lies above it:
    // then the parser moves it rather than closing anything, and the depth stays.
    void closeFormatting(const Open& element)
    {
        // <b><i></b> closes i and b; <b><div></b> finds div above b and closes nothing.
        const auto index = inScope(
            [&](const Open& node) { return same(node, element) && node.space == Space::HTML; }, Scope::Default);
        if (!index)
            return;
        for (auto i = *index + 1; i < open_.size(); ++i) {
            if (open_[i].isSpecial())
                return;
        }
        closeFrom(index);
    }

    void endTag(const Open& element)
    {
        // Inside foreign content an end tag closes the nearest foreign element of its name; the
        // search stops at the first HTML element, and otherwise HTML rules follow.
        if (inForeignContent()) {
            for (std::size_t i = open_.size(); i-- > 2 && open_[i].space != Space::HTML;) {
                if (same(open_[i], element)) {
                    closeFrom(i);
                    return;
                }
            }
        }
        const GumboTag tag = element.tag;
        // End tags for html, head, body and void elements change nothing.
        if (tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_BODY || voidElements.test(tag))
            return;
        if (tag == GUMBO_TAG_P)
            closeFrom(inScope(GUMBO_TAG_P, Scope::Button));
        else if (tag == GUMBO_TAG_LI)
            closeFrom(inScope(GUMBO_TAG_LI, Scope::ListItem));
        else if (headings.test(tag))
            closeFrom(inScope([](const Open& node) { return node.in(headings); }, Scope::Default));
        else if (tag == GUMBO_TAG_TABLE || tableSections.test(tag) || tag == GUMBO_TAG_TR || tag == GUMBO_TAG_TD
            || tag == GUMBO_TAG_TH)
            closeFrom(inScope(tag, Scope::Table));
        else if (formatting.test(tag))
            closeFormatting(element);
        else if (special.test(tag))
            closeFrom(inScope(tag));
        else
            closeOther(element);
    }

    // Any other end tag closes the nearest element of its name, unless a special element lies above it.
    void closeOther(const Open& element)
    {
        for (std::size_t i = open_.size(); i-- > 2;) {
            // Only an HTML element of the same name closes; the walk never reaches html or body at
            // indices 0 and 1.
            if (same(open_[i], element) && open_[i].space == Space::HTML) {
                closeFrom(i);
                return;
            }
            if (open_[i].isSpecial())
                return;
        }
    }

    // A view of the caller's string, which must outlive the scanner.
    std::string_view html_;
    const WebMarkupScan::Limits& limits_;
    // The parser's open elements as followed here; its size is the depth checked against
    // limits_.depth.
    std::vector<Open> open_;
    // The estimated bytes of all nodes and text counted so far.
    std::size_t bytes_ = 0;
    std::size_t tags_ = 0;
    // Where the kept part of the page ends; once set, the scan stops.
    std::optional<std::size_t> cut_;
};

}

std::size_t WebMarkupScan::keep(std::string_view html, const Limits& limits)
{
    return Scanner(html, limits).keep();
}

}
