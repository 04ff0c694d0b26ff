/*
 * Parses the values of challenge fields into challenges, each a scheme with either a token68 or a
 * list of name=value parameters. A ChallengeReader walks one value with a position index, reading
 * challenges separated by commas. A malformed challenge is dropped by skipping to the next comma,
 * and reading carries on to the end of the value. Parameter names are stored lowercased.
 */
#include "Platform/Foundation/HTTPAuthenticationChallenge.h"

#include "Platform/Foundation/HTTPText.h"

#include <cctype>

namespace platform {

namespace {

// This is the token character set of the HTTP grammar: letters, digits and these symbols.
bool isTokenByte(char c)
{
    return std::isalnum(static_cast<unsigned char>(c))
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken68Byte(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~+/").find(c) != std::string_view::npos;
}

// A cursor over one field value, after RFC 9110's challenge grammar.
class ChallengeReader {
public:
    explicit ChallengeReader(std::string_view text)
        : text_(text)
    {
    }

    void read(std::vector<HTTPAuthenticationChallenge>& challenges)
    {
        for (;;) {
            skip(" \t,");
            if (atEnd())
                return;
            HTTPAuthenticationChallenge challenge;
            challenge.scheme = token();
            // A byte that cannot start a scheme sits here; skipping to the next comma always
            // advances, because that byte is neither a comma nor a space.
            if (challenge.scheme.empty()) {
                skipToComma();
                continue;
            }
            skip(" \t");
            // A scheme with no data, such as "Basic" alone, is still kept, because readParameters
            // returns true with no parameters; only malformed parameters drop the challenge.
            if (!readToken68(challenge) && !readParameters(challenge))
                continue;
            challenges.push_back(std::move(challenge));
        }
    }

private:
    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }

    void skip(std::string_view bytes)
    {
        while (!atEnd() && bytes.find(peek()) != std::string_view::npos)
            ++position_;
    }

    void skipToComma()
    {
        while (!atEnd() && peek() != ',')
            ++position_;
    }

    std::string token()
    {
        auto start = position_;
        while (!atEnd() && isTokenByte(peek()))
            ++position_;
        return std::string(text_.substr(start, position_ - start));
    }

    // A token68 runs to the end of the challenge; "name=value" does not.
    bool readToken68(HTTPAuthenticationChallenge& challenge)
    {
        auto start = position_;
        while (!atEnd() && isToken68Byte(peek()))
            ++position_;
        auto letters = position_;
        skip("=");
        auto end = position_;
        skip(" \t");
        // "abc==" followed by the end or a comma is a token68. In "realm=x" a byte follows the
        // equals sign, so the cursor goes back for readParameters.
        if (letters == start || !(atEnd() || peek() == ',')) {
            position_ = start;
            return false;
        }
        // The trailing '=' padding is kept, but the spaces after it are not.
        challenge.token68 = std::string(text_.substr(start, end - start));
        return true;
    }

    // False when the challenge is malformed (it is then skipped up to the next comma).
    bool readParameters(HTTPAuthenticationChallenge& challenge)
    {
        for (;;) {
            skip(" \t,");
            auto start = position_;
            auto name = token();
            skip(" \t");
            // In "Digest a=b, Basic realm=x", "Basic" is not followed by '=', so the cursor
            // returns to it and the Digest challenge ends.
            if (name.empty() || peek() != '=') {
                // The next challenge's scheme, or the end.
                position_ = start;
                return true;
            }
            ++position_;
            skip(" \t");
            std::string value;
            if (peek() == '"') {
                if (!quotedString(value)) {
                    skipToComma();
                    return false;
                }
            } else {
                // An unquoted value is a token; an empty one, as in "a=,", is kept as an empty
                // string.
                value = token();
            }
            challenge.parameters.emplace_back(httptext::lowercased(name), std::move(value));
            skip(" \t");
            // Anything other than a comma after a value, as in "a=b c", marks the whole challenge
            // as malformed.
            if (!atEnd() && peek() != ',') {
                skipToComma();
                return false;
            }
        }
    }

    bool quotedString(std::string& value)
    {
        // Steps over the opening quote.
        ++position_;
        while (!atEnd()) {
            char c = text_[position_++];
            if (c == '"')
                return true;
            // A backslash takes the next byte literally, so a\"b yields a"b; a backslash at the
            // very end leaves the string unterminated.
            if (c == '\\') {
                if (atEnd())
                    return false;
                c = text_[position_++];
            }
            value += c;
        }
        return false;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}

std::optional<std::string> HTTPAuthenticationChallenge::parameter(std::string_view name) const
{
    for (const auto& [key, value] : parameters) {
        if (httptext::equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

std::vector<HTTPAuthenticationChallenge> HTTPAuthenticationChallenge::parse(const std::vector<std::string>& fieldValues)
{
    std::vector<HTTPAuthenticationChallenge> challenges;
    // Challenges from every field value go into one list, in field order.
    for (const auto& value : fieldValues)
        ChallengeReader(value).read(challenges);
    return challenges;
}

}
