/*
 * Maps labels, Content-Type charsets, byte-order marks, <meta> tags and @charset rules to the web
 * names in the encodings table, and those names to ICU converter names. ofLabel trims and
 * lowercases a label, then looks for it among each entry's labels. Each of the other readers finds
 * a label and hands it to ofLabel. ofMeta runs MetaScan, a small tokenizer over at most
 * prescanBytes that steps over comments and other tags and reads each <meta>'s attributes. For a
 * content attribute, MetaScan uses charsetIn to pull out the charset.
 */
#include "Platform/UI/WebTextEncoding.h"

#include "Platform/Foundation/HTTPText.h"

#include <algorithm>
#include <array>
#include <vector>

namespace platform {

namespace {

// name is what ofLabel returns and converterName matches; converter is the ICU name converterName
// gives for it.
struct Encoding {
    const char* name;
    const char* converter;
    // Every label that names it, lower case, one blank between each.
    std::string_view labels;
};

// The web's encodings and the labels browsers know them by. Latin-1 and ASCII labels name
// windows-1252, whose bytes 0x80 to 0x9F are the quotes, dashes and euro sign that pages so
// labelled use; GBK is read as its superset gb18030, EUC-KR as windows-949 and Shift_JIS as
// windows-31j, as browsers do.
constexpr std::array<Encoding, 37> encodings { {
    { "UTF-8", "UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8" },
    { "IBM866", "ibm-866", "866 cp866 csibm866 ibm866" },
    { "ISO-8859-2", "ISO-8859-2",
        "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2" },
    { "ISO-8859-3", "ISO-8859-3",
        "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3" },
    { "ISO-8859-4", "ISO-8859-4",
        "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4" },
    { "ISO-8859-5", "ISO-8859-5",
        "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988" },
    { "ISO-8859-6", "ISO-8859-6",
        "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
        "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987" },
    { "ISO-8859-7", "ISO-8859-7",
        "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
        "iso_8859-7:1987 sun_eu_greek" },
    { "ISO-8859-8", "ISO-8859-8",
        "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
        "iso_8859-8:1988 visual" },
    { "ISO-8859-8-I", "ISO-8859-8", "csiso88598i iso-8859-8-i logical" },
    { "ISO-8859-10", "ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6" },
    { "ISO-8859-13", "ISO-8859-13", "iso-8859-13 iso8859-13 iso885913" },
    { "ISO-8859-14", "ISO-8859-14", "iso-8859-14 iso8859-14 iso885914" },
    { "ISO-8859-15", "ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9" },
    { "KOI8-R", "KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r" },
    { "KOI8-U", "KOI8-U", "koi8-ru koi8-u" },
    { "macintosh", "macos-0_2-10.2", "csmacintosh mac macintosh x-mac-roman" },
    { "windows-874", "windows-874-2000", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874" },
    { "windows-1250", "windows-1250", "cp1250 windows-1250 x-cp1250" },
    { "windows-1251", "windows-1251", "cp1251 windows-1251 x-cp1251" },
    { "windows-1252", "windows-1252",
        "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 "
        "iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252" },
    { "windows-1253", "windows-1253", "cp1253 windows-1253 x-cp1253" },
    { "windows-1254", "windows-1254",
        "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
        "windows-1254 x-cp1254" },
    { "windows-1255", "windows-1255", "cp1255 windows-1255 x-cp1255" },
    { "windows-1256", "windows-1256", "cp1256 windows-1256 x-cp1256" },
    { "windows-1257", "windows-1257", "cp1257 windows-1257 x-cp1257" },
    { "windows-1258", "windows-1258", "cp1258 windows-1258 x-cp1258" },
    { "x-mac-cyrillic", "macos-7_3-10.2", "x-mac-cyrillic x-mac-ukrainian" },
    { "GBK", "gb18030", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk" },
    { "gb18030", "gb18030", "gb18030" },
    { "Big5", "Big5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5" },
    { "EUC-JP", "EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp" },
    { "ISO-2022-JP", "ISO-2022-JP", "csiso2022jp iso-2022-jp" },
    { "Shift_JIS", "windows-31j", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis" },
    { "EUC-KR", "windows-949",
        "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 "
        "windows-949" },
    { "UTF-16BE", "UTF-16BE", "unicodefffe utf-16be" },
    { "UTF-16LE", "UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le" },
} };

bool isBlank(char c)
{
    // These are the ASCII blanks HTML recognizes; other control bytes count as text.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view trimmedBlanks(std::string_view text)
{
    // Blanks are removed from both ends, and a label that is all blanks comes out empty.
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only whole words count. For "866 cp866 csibm866" and "cp866", the first word "866" fails, four
// bytes are dropped, and "cp866" matches.
bool hasLabel(std::string_view labels, std::string_view label)
{
    while (!labels.empty()) {
        const auto blank = labels.find(' ');
        if (labels.substr(0, blank) == label)
            return true;
        // With no blank left, the last word was tested, so everything is dropped and the loop
        // ends.
        labels.remove_prefix(blank == std::string_view::npos ? labels.size() : blank + 1);
    }
    return false;
}

char lower(char c)
{
    // Only ASCII letters change; bytes of 0x80 and up stay as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The encoding "charset=" names in a <meta>'s content, found there as browsers find it.
std::optional<std::string> charsetIn(std::string_view text)
{
    // The search runs over the lowered copy, but the offsets found are used to read text itself.
    const std::string lowered = httptext::lowercased(text);
    std::size_t position = 0;
    for (;;) {
        const auto found = lowered.find("charset", position);
        if (found == std::string::npos)
            return std::nullopt;
        // Seven is the length of "charset", so position lands just past the word.
        position = found + 7;
        while (position < text.size() && isBlank(text[position]))
            ++position;
        // A "charset" not followed by "=" is passed over, and the search resumes after it; in
        // "charsetx; charset=utf-8" the second one is used.
        if (position < text.size() && text[position] == '=')
            break;
    }
    ++position;
    while (position < text.size() && isBlank(text[position]))
        ++position;
    // Nothing after the "=" names nothing.
    if (position == text.size())
        return std::nullopt;
    const char first = text[position];
    // A quoted value runs to the matching quote; with no closing quote, nothing is named.
    if (first == '"' || first == '\'') {
        const auto close = text.find(first, position + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return WebTextEncoding::ofLabel(text.substr(position + 1, close - position - 1));
    }
    // An unquoted value stops at a blank or ";". In "text/html; charset=ISO-8859-1" it is
    // "ISO-8859-1", which names windows-1252.
    auto end = position;
    while (end < text.size() && !isBlank(text[end]) && text[end] != ';')
        ++end;
    return WebTextEncoding::ofLabel(text.substr(position, end - position));
}

// The prescan browsers run over the first bytes of a page before they parse it: a tokenizer just
// good enough to step over comments and other tags and read a <meta>'s attributes. Running out of
// bytes anywhere ends it without an answer.
class MetaScan {
public:
    explicit MetaScan(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    std::optional<std::string> run()
    {
        using namespace std::string_view_literals;
        // These are "<?x" written in UTF-16, little- then big-endian.
        if (bytes_.starts_with("<\0?\0x\0"sv))
            return "UTF-16LE";
        if (bytes_.starts_with("\0<\0?\0x"sv))
            return "UTF-16BE";
        while (position_ < bytes_.size()) {
            // The search for "-->" starts two bytes after "<!--", so "<!-->" is already a whole
            // comment. An unclosed comment means the bytes ran out, and there is no answer.
            if (at("<!--")) {
                const auto end = bytes_.find("-->", position_ + 2);
                if (end == std::string_view::npos)
                    return std::nullopt;
                position_ = end + 3;
                // The continue skips the step at the bottom, since position_ is already past the
                // comment.
                continue;
            }
            if (atMeta()) {
                position_ += 5;
                // position_ now sits on the blank or slash after "<meta". A <meta> that names
                // nothing lets the scan go on past it, unless its bytes ran out.
                auto found = meta();
                if (found || exhausted_)
                    return found;
            } else if (atTag()) {
                if (!skipTag())
                    return std::nullopt;
            } else if (at("<!") || at("</") || at("<?")) {
                const auto end = bytes_.find('>', position_ + 1);
                if (end == std::string_view::npos)
                    return std::nullopt;
                position_ = end;
            }
            // A "<" that opens nothing, and any other byte, is passed over one at a time.
            ++position_;
        }
        return std::nullopt;
    }

private:
    struct Attribute {
        std::string name;
        std::string value;
    };

    bool at(std::string_view text) const { return bytes_.substr(position_).starts_with(text); }
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool atMeta() const
    {
        // Needs six bytes: "<", the four letters of "meta", and the one after them, which must be
        // a blank or "/".
        if (bytes_.size() - position_ < 6 || bytes_[position_] != '<')
            return false;
        const std::string word = httptext::lowercased(bytes_.substr(position_ + 1, 4));
        const char after = bytes_[position_ + 5];
        return word == "meta" && (isBlank(after) || after == '/');
    }
    bool atTag() const
    {
        const auto rest = bytes_.substr(position_);
        // A "<" counts as a tag only when a letter follows it, or when a letter follows "</"; any
        // other "<" is text.
        return (rest.size() > 1 && rest[0] == '<' && isLetter(rest[1]))
            || (rest.size() > 2 && rest.starts_with("</") && isLetter(rest[2]));
    }

    // Past the tag's name and its attributes; false when the bytes end first.
    bool skipTag()
    {
        // The tag's name is skipped unread; its attributes are read only to find where the tag
        // ends.
        while (position_ < bytes_.size() && !isBlank(bytes_[position_]) && bytes_[position_] != '>')
            ++position_;
        // attribute gives nothing both at ">" and at the end of the bytes; exhausted_ tells them
        // apart.
        while (attribute()) { }
        return !exhausted_;
    }

    std::optional<std::string> meta()
    {
        // Only the first attribute of each name counts; later ones with the same name are skipped.
        std::vector<std::string> seen;
        bool gotPragma = false;
        std::optional<bool> needPragma;
        // The outer optional is set once a charset attribute, or a content with a charset, has
        // been seen. The inner one is null when the label is unknown. A content attribute is read
        // only before that point, while a charset attribute replaces any earlier value.
        std::optional<std::optional<std::string>> charset;
        while (auto found = attribute()) {
            if (std::find(seen.begin(), seen.end(), found->name) != seen.end())
                continue;
            seen.push_back(found->name);
            if (found->name == "http-equiv") {
                gotPragma = gotPragma || found->value == "content-type";
            } else if (found->name == "content" && !charset) {
                if (auto named = charsetIn(found->value)) {
                    charset = named;
                    needPragma = true;
                }
            } else if (found->name == "charset") {
                charset = WebTextEncoding::ofLabel(found->value);
                needPragma = false;
            }
        }
        // A charset from content counts only with http-equiv="content-type". For <meta
        // content="text/html; charset=koi8-r"> without it, nothing is named and the scan
        // continues.
        if (exhausted_ || !needPragma || (*needPragma && !gotPragma) || !charset || !*charset)
            return std::nullopt;
        // A page that says it is in UTF-16 has just been read as ASCII, so it cannot be.
        if (**charset == "UTF-16LE" || **charset == "UTF-16BE")
            return "UTF-8";
        return *charset;
    }

    // The next byte, or nothing when the bytes have ended.
    std::optional<char> peek()
    {
        if (position_ < bytes_.size())
            return bytes_[position_];
        // exhausted_ stays set once any read runs off the end, so every caller can see the bytes
        // ran out.
        exhausted_ = true;
        return std::nullopt;
    }

    // The next attribute of a tag, its name and value lower case; nothing at the tag's end.
    std::optional<Attribute> attribute()
    {
        auto c = peek();
        // Blanks and slashes before a name are skipped, so "/>" ends the tag.
        for (; c && (isBlank(*c) || *c == '/'); c = peek())
            ++position_;
        if (!c || *c == '>')
            return std::nullopt;
        Attribute found;
        for (;; ++position_) {
            c = peek();
            if (!c)
                return std::nullopt;
            // "=" ends a name only if the name is not empty, so a leading "=" becomes part of the
            // name.
            if (*c == '=' && !found.name.empty())
                break;
            if (isBlank(*c)) {
                for (c = peek(); c && isBlank(*c); c = peek())
                    ++position_;
                if (!c)
                    return std::nullopt;
                // After a blank, a name followed by anything but "=" has no value; that next byte
                // starts the next attribute.
                if (*c != '=')
                    return found;
                break;
            }
            // A "/" or ">" right after the name ends the attribute with an empty value, and the
            // byte is left for the next call.
            if (*c == '/' || *c == '>')
                return found;
            found.name += lower(*c);
        }
        // Steps past the "=" and any blanks after it.
        ++position_;
        for (c = peek(); c && isBlank(*c); c = peek())
            ++position_;
        if (!c)
            return std::nullopt;
        // A quoted value keeps everything up to the matching quote, lowercased, blanks included.
        if (*c == '"' || *c == '\'') {
            const char quote = *c;
            for (++position_;; ++position_) {
                c = peek();
                if (!c)
                    return std::nullopt;
                if (*c == quote) {
                    ++position_;
                    return found;
                }
                found.value += lower(*c);
            }
        }
        // A ">" right after "=" gives an empty value and is left unread, so the next call ends the
        // tag.
        if (*c == '>')
            return found;
        // An unquoted value runs to a blank or ">"; a "/" inside it is kept.
        for (;; ++position_) {
            c = peek();
            if (!c)
                return std::nullopt;
            if (isBlank(*c) || *c == '>')
                return found;
            found.value += lower(*c);
        }
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    bool exhausted_ = false;
};

}

std::optional<std::string> WebTextEncoding::ofLabel(std::string_view label)
{
    // Matching is by lowercase; the table's labels are all lowercase already.
    const std::string lowered = httptext::lowercased(trimmedBlanks(label));
    if (lowered.empty())
        return std::nullopt;
    // The table is searched in order, and the first entry that lists the label wins.
    for (const auto& encoding : encodings) {
        if (hasLabel(encoding.labels, lowered))
            return encoding.name;
    }
    return std::nullopt;
}

std::optional<std::string> WebTextEncoding::ofContentType(std::string_view contentType)
{
    // Only a parameter counts, not "charset" in the media type itself.
    auto parameters = contentType.substr(std::min(contentType.find(';'), contentType.size()));
    while (!parameters.empty()) {
        // Drops the ";" in front of this parameter.
        parameters.remove_prefix(1);
        const auto next = parameters.find(';');
        const auto parameter = httptext::trimmed(parameters.substr(0, next));
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos
            && httptext::equalsIgnoringCase(httptext::trimmed(parameter.substr(0, equals)), "charset")) {
            auto value = httptext::trimmed(parameter.substr(equals + 1));
            // Quotes are removed only when the value both starts and ends with one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // The first charset parameter decides, even one whose label is unknown.
            return ofLabel(value);
        }
        // Leaves the next ";" in front, for the remove_prefix(1) on the next pass.
        parameters.remove_prefix(next == std::string_view::npos ? parameters.size() : next);
    }
    return std::nullopt;
}

std::optional<WebTextEncoding::ByteOrderMark> WebTextEncoding::ofByteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return ByteOrderMark { "UTF-8", 3 };
    if (bytes.starts_with("\xFE\xFF"))
        return ByteOrderMark { "UTF-16BE", 2 };
    if (bytes.starts_with("\xFF\xFE"))
        return ByteOrderMark { "UTF-16LE", 2 };
    return std::nullopt;
}

bool WebTextEncoding::couldBeByteOrderMark(std::string_view bytes)
{
    // A mark starts with bytes when they are empty, a prefix of it, or the whole mark. So "\xFE"
    // alone can still become a mark, and a full mark also returns true.
    for (std::string_view mark : { "\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE" }) {
        if (mark.starts_with(bytes))
            return true;
    }
    return false;
}

std::optional<std::string> WebTextEncoding::ofMeta(std::string_view head)
{
    // Only the first prescanBytes are scanned, however many bytes have come.
    return MetaScan(head.substr(0, prescanBytes)).run();
}

std::optional<std::string> WebTextEncoding::ofCharsetRule(std::string_view sheet)
{
    // The rule must open the sheet exactly: "@charset", one space, then a double quote.
    constexpr std::string_view opening = "@charset \"";
    const auto head = sheet.substr(0, prescanBytes);
    if (!head.starts_with(opening))
        return std::nullopt;
    const auto close = head.find('"', opening.size());
    const auto label = head.substr(opening.size(), close - opening.size());
    // The label runs to the next double quote, and ";" must follow that quote at once. For
    // @charset "utf-8"; the label is "utf-8", which names UTF-8.
    if (close == std::string_view::npos || head.substr(close + 1, 1) != ";"
        || label.find(';') != std::string_view::npos)
        return std::nullopt;
    auto named = ofLabel(label);
    // As in a page: a sheet whose rule could be read as ASCII is not in UTF-16.
    if (named == "UTF-16LE" || named == "UTF-16BE")
        return "UTF-8";
    return named;
}

const char* WebTextEncoding::converterName(std::string_view encoding)
{
    for (const auto& known : encodings) {
        if (known.name == encoding)
            return known.converter;
    }
    // Names not in the table get the UTF-8 converter.
    return "UTF-8";
}

}
