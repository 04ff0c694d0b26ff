/*
 * Reads a TwitVid XML answer into a dictionary. AnswerReader counts element depth: the root must
 * be "rsp" and gives its status attribute, each child element's text becomes an entry under its
 * name, and an "err" child gives its code and msg attributes as error_code and error.
 */
#include "Clients/TwitVidAnswer.h"

#include "Platform/Foundation/XMLParser.h"

namespace {

class AnswerReader : public platform::XMLParserDelegate {
public:
    void parserDidStartElement(std::string_view name, const Attributes& attributes) override
    {
        ++depth_;
        if (depth_ == 1) {
            // A root other than "rsp" leaves sawRoot_ false, and parse then gives none.
            sawRoot_ = name == "rsp";
            if (sawRoot_)
                keep(attributes, "status", "status");
        } else if (depth_ == 2) {
            // Text is reset for each child, so each entry holds only its own element's text.
            current_ = std::string(name), text_.clear();
            if (name == "err") {
                keep(attributes, "code", "error_code");
                keep(attributes, "msg", "error");
            }
        }
    }
    void parserDidEndElement(std::string_view) override
    {
        // Text inside deeper elements is never collected, since characters are taken only at depth
        // 2.
        if (depth_ == 2 && current_ != "err")
            answer_.set(current_, platform::Value(text_));
        --depth_;
    }
    void parserFoundCharacters(std::string_view text) override
    {
        if (depth_ == 2)
            text_.append(text);
    }

    bool sawRoot_ = false;
    platform::Dictionary answer_;

private:
    void keep(const Attributes& attributes, std::string_view attribute, std::string_view key)
    {
        for (const auto& [name, value] : attributes) {
            if (name == attribute)
                answer_.set(key, platform::Value(value));
        }
    }

    int depth_ = 0;
    std::string current_;
    std::string text_;
};

}

std::optional<platform::Dictionary> TwitVidAnswer::parse(std::string_view xml)
{
    AnswerReader reader;
    if (!platform::XMLParser::parse(xml, reader) || !reader.sawRoot_)
        return std::nullopt;
    return reader.answer_;
}
