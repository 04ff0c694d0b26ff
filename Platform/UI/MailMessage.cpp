/*
 * Writes a MailMessage as an RFC 5322 multipart text. Headers pass through headerText, which turns
 * line breaks into spaces, then keeps ASCII as it is or splits other text into base64 encoded
 * words. Recipients are also folded by width. The body and each attachment follow as base64 parts
 * cut into 76-character lines and separated by the caller's boundary, with file names encoded by
 * fileNameParameter.
 */
#include "Platform/UI/MailMessage.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/StringEncoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::size_t base64LineLength = 76;
// Of UTF-8 per encoded word, so that a word stays within RFC 2047's 75 characters.
constexpr std::size_t encodedWordBytes = 45;
// Folded recipient lines stay within 78 characters wherever the addresses allow.
constexpr std::size_t foldWidth = 78;

// Header values come from fields a person typed into: no line break may reach the header.
std::string oneLine(std::string_view text)
{
    std::string line;
    for (char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    return line;
}

bool isASCII(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// Encoded words of whole characters, folded one to a line.
std::string encodedWords(std::string_view text)
{
    std::string words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size()) {
            const std::size_t next = end + StringEncoding::utf8SequenceLength(static_cast<unsigned char>(text[end]));
            // 45 bytes encode to 60 base64 characters; the =?UTF-8?B? and ?= wrapper adds 12 more,
            // making a 72-character word.
            if (next - start > encodedWordBytes)
                break;
            // A sequence length that runs past the end of the text is cut at the end.
            end = std::min(next, text.size());
        }
        // This keeps the loop moving when a single sequence is longer than the limit.
        if (end == start)
            end = std::min(
                start + StringEncoding::utf8SequenceLength(static_cast<unsigned char>(text[start])), text.size());
        // Words after the first go on continuation lines, each starting with a CRLF and a space.
        if (!words.empty())
            words += std::string(crlf) + " ";
        words += "=?UTF-8?B?" + Base64::encode(text.substr(start, end - start)) + "?=";
        start = end;
    }
    return words;
}

std::string headerText(std::string_view text)
{
    const std::string line = oneLine(text);
    return isASCII(line) ? line : encodedWords(line);
}

// Recipients separated by commas, a new folded line whenever the current one would grow too long.
std::string recipientList(const std::vector<std::string>& recipients, std::size_t used)
{
    std::string list;
    for (const auto& recipient : recipients) {
        const std::string address = headerText(recipient);
        // used counts the characters on the current line. At 70 used, a 10-character address after
        // the comma gives 71 + 1 + 10 > 78, so it moves to a new line, where used restarts at 1
        // for the leading space.
        if (!list.empty()) {
            list += ",";
            ++used;
            if (used + 1 + address.size() > foldWidth) {
                list += std::string(crlf) + " ";
                used = 1;
            } else {
                list += " ";
                ++used;
            }
        }
        list += address;
        used += address.size();
    }
    return list;
}

std::string wrappedBase64(std::string_view bytes)
{
    const std::string encoded = Base64::encode(bytes);
    std::string lines;
    // 100 bytes give 136 characters: a line of 76 and one of 60, each ending in CRLF. No bytes
    // give no lines.
    for (std::size_t start = 0; start < encoded.size(); start += base64LineLength) {
        lines += encoded.substr(start, base64LineLength);
        lines += crlf;
    }
    return lines;
}

bool isMIMEType(std::string_view type)
{
    const auto slash = type.find('/');
    // The type needs exactly one slash with text on both sides: "text/plain" passes, while "text/"
    // and "a/b/c" do not.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size())
        return false;
    for (char c : type)
        if (!(std::isalnum(static_cast<unsigned char>(c))
                || std::string_view("/!#$&^_.+-").find(c) != std::string_view::npos))
            return false;
    return type.find('/', slash + 1) == std::string_view::npos;
}

// The file name as a quoted string, or in RFC 2231's form when it is not plain ASCII.
std::string fileNameParameter(std::string_view name, std::string_view parameter)
{
    const std::string line = oneLine(name);
    if (isASCII(line)) {
        std::string quoted;
        // Backslashes and double quotes are escaped inside the quotes.
        for (char c : line) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return std::string(parameter) + "=\"" + quoted + "\"";
    }
    std::string encoded;
    for (unsigned char c : line) {
        // Any byte outside the unreserved characters becomes %XX, so é (C3 A9 in UTF-8) becomes
        // %C3%A9.
        if (std::isalnum(c) || std::string_view("-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            encoded += static_cast<char>(c);
        } else {
            char escape[4];
            // The buffer holds "%", two hex digits and the terminator.
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return std::string(parameter) + "*=UTF-8''" + encoded;
}

}

std::string MailMessage::dateHeader(std::chrono::system_clock::time_point date)
{
    // Fixed English names keep the header the same in any locale, and gmtime_r gives the fields in
    // UTC.
    static constexpr std::array<const char*, 7> days { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr std::array<const char*, 12> months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
        "Oct", "Nov", "Dec" };
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[parts.tm_wday], parts.tm_mday,
        months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string MailMessage::rfc5322Text(
    std::chrono::system_clock::time_point date, const std::string& messageId, const std::string& boundary) const
{
    std::string text;
    auto header = [&](std::string_view name, const std::string& value) {
        text += std::string(name) + ": " + value + std::string(crlf);
    };
    header("From", headerText(from));
    // With no recipients the To header is left out; the 4 is the width of "To: " already on the
    // line.
    if (!toRecipients.empty())
        header("To", recipientList(toRecipients, 4));
    header("Subject", headerText(subject));
    header("Date", dateHeader(date));
    header("Message-ID", "<" + oneLine(messageId) + ">");
    header("MIME-Version", "1.0");
    header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    // The blank line ends the headers.
    text += crlf;

    text += "--" + boundary + std::string(crlf);
    // The body is base64 as well, so its line breaks and any 8-bit text pass through unchanged.
    text += std::string("Content-Type: ") + (bodyIsHTML ? "text/html" : "text/plain") + "; charset=UTF-8"
        + std::string(crlf);
    text += "Content-Transfer-Encoding: base64" + std::string(crlf) + std::string(crlf);
    text += wrappedBase64(body);
    for (const auto& attachment : attachments) {
        // Malformed types fall back to a generic binary type.
        const std::string type = isMIMEType(attachment.mimeType) ? attachment.mimeType : "application/octet-stream";
        text += "--" + boundary + std::string(crlf);
        text += "Content-Type: " + type + "; " + fileNameParameter(attachment.fileName, "name") + std::string(crlf);
        text += "Content-Disposition: attachment; " + fileNameParameter(attachment.fileName, "filename")
            + std::string(crlf);
        text += "Content-Transfer-Encoding: base64" + std::string(crlf) + std::string(crlf);
        text += wrappedBase64(stringView(attachment.bytes));
    }
    // The closing delimiter adds "--" after the boundary.
    text += "--" + boundary + "--" + std::string(crlf);
    return text;
}

}
