#include "Platform/Foundation/HTTPRequestMessage.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return std::isalnum(byte) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool isPrintable(std::string_view text, bool allowSpace)
{
    return std::all_of(text.begin(), text.end(), [allowSpace](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (allowSpace && (byte == ' ' || byte == '\t')) || (byte > 0x20 && byte != 0x7F);
    });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}

HTTPRequestMessage::HTTPRequestMessage(std::string method, std::string target)
    : method_(std::move(method))
    , target_(std::move(target))
{
}

void HTTPRequestMessage::setHeaderField(std::string name, std::string value)
{
    std::erase_if(headers_, [&](const auto& field) { return equalsIgnoringCase(field.first, name); });
    headers_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HTTPRequestMessage::headerField(std::string_view name) const
{
    for (const auto& [fieldName, value] : headers_) {
        if (equalsIgnoringCase(fieldName, name))
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> HTTPRequestMessage::serializedHead() const
{
    if (!isToken(method_) || target_.empty() || !isPrintable(target_, false)
        || (version_ != "HTTP/1.1" && version_ != "HTTP/1.0"))
        return std::nullopt;
    std::string head = method_ + " " + target_ + " " + version_ + "\r\n";
    for (const auto& [name, value] : headers_) {
        if (!isToken(name) || !isPrintable(value, true))
            return std::nullopt;
        head += name + ": " + value + "\r\n";
    }
    return head + "\r\n";
}

}
