/*
 * Parses a request head from bytes and builds response heads. appendBytes gathers bytes into line_
 * until an LF, requires a CR before it, and passes each line to takeLine. takeLine sends the first
 * non-empty line to takeRequestLine and later ones to takeHeaderLine, until an empty line marks
 * the head complete. Line length and line count are checked before a line is taken, so line_ never
 * holds a maxLineLength-long line. A message made by response() is complete from the start, and
 * serializedResponse writes its fields in their stored order.
 */
#include "Clients/HTTPMessage.h"

#include "Clients/TextCase.h"
#include "Platform/Foundation/HTTPText.h"

#include <algorithm>
#include <cctype>

namespace clients {

using platform::httptext::isFieldValue;
using platform::httptext::isToken;
using platform::httptext::trimmed;

namespace {

// "HTTP/" digit "." digit: anything else is not a version at all. Which versions are
// served is the connection's decision, made once the head is complete.
bool isVersion(std::string_view text)
{
    // Exactly eight bytes: "HTTP/1.1" has the form, while "HTTP/10.0" or "HTTP/1" does not.
    return text.size() == 8 && text.substr(0, 5) == "HTTP/" && std::isdigit(static_cast<unsigned char>(text[5]))
        && text[6] == '.' && std::isdigit(static_cast<unsigned char>(text[7]));
}

}

HTTPMessage HTTPMessage::response(int status)
{
    HTTPMessage message;
    message.status_ = status;
    message.version_ = "HTTP/1.1";
    // Marked complete so that appendBytes on a response returns Complete at once and never parses
    // bytes into it.
    message.complete_ = true;
    return message;
}

std::string_view HTTPMessage::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 417:
        return "Expectation Failed";
    case 421:
        return "Misdirected Request";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    case 507:
        return "Insufficient Storage";
    // A status not listed still serialises, with "Unknown" as its phrase.
    default:
        return "Unknown";
    }
}

HTTPMessage::Result HTTPMessage::appendBytes(std::string_view bytes, std::size_t& consumed)
{
    consumed = 0;
    // Nothing more is consumed once the head has ended; later bytes belong to whatever follows it.
    if (complete_)
        return Result::Complete;
    while (consumed < bytes.size()) {
        std::string_view rest = bytes.substr(consumed);
        std::size_t end = rest.find('\n');
        // The piece stops before the LF, or runs to the end of the bytes when no LF has come yet;
        // line_ may already hold the start of this line from an earlier call.
        std::string_view piece = rest.substr(0, end);
        // The limit counts the CR as well. With line_ empty, a 9000-byte piece stops here with
        // consumed = 8190.
        if (line_.size() + piece.size() >= maxLineLength) {
            consumed += maxLineLength - line_.size();
            return Result::TooLarge;
        }
        line_.append(piece);
        if (end == std::string_view::npos) {
            // The partial line stays in line_, and every byte counts as consumed.
            consumed = bytes.size();
            return Result::NeedMore;
        }
        consumed += end + 1;
        // A bare LF, with no CR before it, makes the head Bad.
        if (line_.empty() || line_.back() != '\r')
            return Result::Bad;
        // The line is taken where it stands; clearing it keeps its room for the next one.
        std::string_view line(line_.data(), line_.size() - 1);
        Result result;
        if (++lines_ > maxLines)
            result = line.empty() && !method_.empty() ? Result::AtLineLimit : Result::TooLarge;
        else
            result = takeLine(line);
        line_.clear();
        // Stops at the first line that completes or rejects the head, so consumed ends just past
        // that line.
        if (result != Result::NeedMore)
            return result;
    }
    return Result::NeedMore;
}

HTTPMessage::Result HTTPMessage::takeLine(std::string_view line)
{
    if (method_.empty()) {
        // Empty lines before a request are tolerated: clients send a stray CR LF after a body.
        if (line.empty())
            return Result::NeedMore;
        return takeRequestLine(line) ? Result::NeedMore : Result::Bad;
    }
    if (line.empty()) {
        complete_ = true;
        return Result::Complete;
    }
    return takeHeaderLine(line) ? Result::NeedMore : Result::Bad;
}

bool HTTPMessage::takeRequestLine(std::string_view line)
{
    std::size_t firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos)
        return false;
    std::size_t secondSpace = line.find(' ', firstSpace + 1);
    // Needs exactly two spaces, so "GET / HTTP/1.1" splits into three parts. A third space
    // anywhere fails here.
    if (secondSpace == std::string_view::npos || line.find(' ', secondSpace + 1) != std::string_view::npos)
        return false;
    std::string_view method = line.substr(0, firstSpace);
    std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::string_view version = line.substr(secondSpace + 1);
    // The target must be non-empty printable ASCII, with no space or control byte.
    bool targetVisible = !target.empty() && std::all_of(target.begin(), target.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (!isToken(method) || !targetVisible || !isVersion(version))
        return false;
    method_ = method;
    target_ = target;
    version_ = version;
    return true;
}

bool HTTPMessage::takeHeaderLine(std::string_view line)
{
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view name = line.substr(0, colon);
    // Only the value is trimmed; the name is checked exactly as it stands before the colon.
    std::string_view value = trimmed(line.substr(colon + 1));
    if (!isToken(name))
        return false;
    if (!isFieldValue(value))
        return false;
    // Repeated names are kept as separate fields, in arrival order.
    headers_.emplace_back(std::string(name), std::string(value));
    return true;
}

std::optional<std::string> HTTPMessage::headerField(std::string_view name) const
{
    // The first field of that name in arrival order is the one returned.
    for (const auto& [key, value] : headers_) {
        if (clients::equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

std::size_t HTTPMessage::headerFieldCount(std::string_view name) const
{
    return static_cast<std::size_t>(std::count_if(headers_.begin(), headers_.end(),
        [&](const auto& field) { return clients::equalsIgnoringCase(field.first, name); }));
}

void HTTPMessage::setHeaderField(std::string name, std::string value)
{
    // The new field is appended, so a replaced field moves to the end of the serialised head.
    std::erase_if(headers_, [&](const auto& field) { return clients::equalsIgnoringCase(field.first, name); });
    headers_.emplace_back(std::move(name), std::move(value));
}

std::string HTTPMessage::serializedResponse() const
{
    std::string_view reason = reasonPhrase(status_);
    std::string status = std::to_string(status_);
    // The 6 covers the two spaces plus the CR LF after the status line and after the head. Each
    // field adds ": " and CR LF, so the reserve is exact: "HTTP/1.1 200 OK" with no fields is 8 +
    // 3 + 2 + 6 = 19 bytes.
    std::size_t size = version_.size() + status.size() + reason.size() + 6;
    for (const auto& [name, value] : headers_)
        size += name.size() + value.size() + 4;
    std::string head;
    head.reserve(size);
    head.append(version_).append(" ").append(status).append(" ").append(reason).append("\r\n");
    for (const auto& [name, value] : headers_)
        head.append(name).append(": ").append(value).append("\r\n");
    head.append("\r\n");
    return head;
}

}
