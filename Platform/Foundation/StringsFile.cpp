/*
 * Parses a strings table with a cursor over a string_view. Reader skips white space and comments,
 * and reads single characters and quoted strings with their escapes. parse repeats key, '=',
 * value, ';' until the text runs out. Any deviation makes the whole table null, so there is never
 * a partial result.
 */
#include "Platform/Foundation/StringsFile.h"

#include <charconv>

namespace platform {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text)
        : text_(text)
    {
    }

    // Skips white space and comments; false on an unterminated comment.
    bool skipSpace()
    {
        while (!text_.empty()) {
            char c = text_.front();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                text_.remove_prefix(1);
            } else if (text_.starts_with("//")) {
                auto end = text_.find('\n');
                // Removes a line comment up to, but not including, its newline, which the next
                // turn skips as white space.
                text_.remove_prefix(end == std::string_view::npos ? text_.size() : end);
            } else if (text_.starts_with("/*")) {
                auto end = text_.find("*/", 2);
                if (end == std::string_view::npos)
                    return false;
                text_.remove_prefix(end + 2);
            } else {
                return true;
            }
        }
        return true;
    }

    bool atEnd() const { return text_.empty(); }

    bool take(char expected)
    {
        if (!skipSpace() || text_.empty() || text_.front() != expected)
            return false;
        text_.remove_prefix(1);
        return true;
    }

    std::optional<std::string> quoted()
    {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (!text_.empty()) {
            char c = text_.front();
            text_.remove_prefix(1);
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves no escape to read, so the string fails.
            if (text_.empty() || !escape(out))
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    bool escape(std::string& out)
    {
        char c = text_.front();
        text_.remove_prefix(1);
        switch (c) {
        case 'n':
            out += '\n';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 'U':
        case 'u':
            return codePoint(out);
        // Any other escaped character stands for itself, which covers \" and \\.
        default:
            out += c;
            return true;
        }
    }

    bool codePoint(std::string& out)
    {
        if (text_.size() < 4)
            return false;
        unsigned value = 0;
        auto [end, error] = std::from_chars(text_.data(), text_.data() + 4, value, 16);
        if (error != std::errc() || end != text_.data() + 4)
            return false;
        text_.remove_prefix(4);
        appendUtf8(out, value);
        return true;
    }

    static void appendUtf8(std::string& out, unsigned value)
    {
        if (value < 0x80) {
            out += static_cast<char>(value);
        } else if (value < 0x800) {
            // Two bytes below 0x800: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | value >> 6);
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            // Four hex digits never exceed 0xFFFF, so three bytes cover every remaining value.
            out += static_cast<char>(0xE0 | value >> 12);
            out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
    }

    std::string_view text_;
};

}

std::optional<std::map<std::string, std::string>> StringsFile::parse(std::string_view text)
{
    // A leading UTF-8 byte order mark is dropped before parsing.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    Reader reader(text);
    std::map<std::string, std::string> table;
    while (true) {
        if (!reader.skipSpace())
            return std::nullopt;
        if (reader.atEnd())
            return table;
        auto key = reader.quoted();
        if (!key || !reader.take('='))
            return std::nullopt;
        auto value = reader.quoted();
        if (!value || !reader.take(';'))
            return std::nullopt;
        // A key seen again replaces its earlier value, so the last entry wins.
        table[*key] = *value;
    }
}

}
