/*
 * Holds a request's header fields as ordered name and value pairs and renders the request head
 * only when every part passes the shared token and field-value checks. setHeaderField deletes
 * every case-insensitive match before appending, so a name appears at most once after it;
 * headerField returns the first match.
 */
#include "Platform/Foundation/HTTPRequestMessage.h"

#include "Platform/Foundation/HTTPText.h"

#include <algorithm>
#include <cctype>

namespace platform {

using namespace httptext;

HTTPRequestMessage::HTTPRequestMessage(std::string method, std::string target)
    : method_(std::move(method))
    , target_(std::move(target))
{
}

void HTTPRequestMessage::setHeaderField(std::string name, std::string value)
{
    // Erasing before appending moves a re-set field to the end of the order instead of keeping its
    // place.
    std::erase_if(headers_, [&](const auto& field) { return equalsIgnoringCase(field.first, name); });
    headers_.emplace_back(std::move(name), std::move(value));
}

void HTTPRequestMessage::removeHeaderField(std::string_view name)
{
    std::erase_if(headers_, [&](const auto& field) { return equalsIgnoringCase(field.first, name); });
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
    // Space and tab are refused in the target even where isFieldValue lets them through, because
    // they would split the request line into more than three parts.
    if (!isToken(method_) || target_.empty() || !isFieldValue(target_)
        || target_.find_first_of(" \t") != std::string::npos || (version_ != "HTTP/1.1" && version_ != "HTTP/1.0"))
        return std::nullopt;
    std::string head = method_ + " " + target_ + " " + version_ + "\r\n";
    for (const auto& [name, value] : headers_) {
        // One bad field fails the whole head; no partial head is returned.
        if (!isToken(name) || !isFieldValue(value))
            return std::nullopt;
        head += name + ": " + value + "\r\n";
    }
    return head + "\r\n";
}

}
