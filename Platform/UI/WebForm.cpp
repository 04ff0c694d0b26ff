/*
 * Builds what a form submission sends. urlEncoded joins fields as name=value pairs separated by &,
 * and submission drops the action's fragment, then picks GET or POST from the method and, for
 * POST, a url-encoded or multipart body from the enctype.
 */
#include "Platform/UI/WebForm.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// Compares byte by byte with ASCII case folding; strings of different lengths never match, so
// "POST" equals "post" but "posts" does not.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Form url-encoding: letters, digits and * - . _ pass through, a space becomes +, and every other
// byte becomes %XX in upper-case hex, so "a b&c" gives "a+b%26c"; each byte of a multi-byte
// character is encoded on its own.
void appendEncoded(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// Quotes and line breaks would end the header's name early.
std::string headerSafe(std::string_view name)
{
    std::string out;
    for (char c : name)
        out += c == '"' ? std::string("%22")
            : c == '\r' ? std::string("%0D")
            : c == '\n' ? std::string("%0A")
                        : std::string(1, c);
    return out;
}

// Each field becomes a part that opens with --boundary, then a Content-Disposition header naming
// it, a blank line and the raw value; a final --boundary-- closes the body. Values are not
// escaped, which is why the boundary must not occur in them.
std::string multipart(const WebForm::Fields& fields, std::string_view boundary)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        body += "--";
        body += boundary;
        body += "\r\nContent-Disposition: form-data; name=\"" + headerSafe(name) + "\"\r\n\r\n";
        body += value;
        body += "\r\n";
    }
    body += "--";
    body += boundary;
    body += "--\r\n";
    return body;
}

}

std::string WebForm::urlEncoded(const Fields& fields)
{
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty())
            out += '&';
        appendEncoded(out, name);
        out += '=';
        appendEncoded(out, value);
    }
    return out;
}

WebFormSubmission WebForm::submission(std::string action, std::string_view method, std::string_view enctype,
    const Fields& fields, std::string_view boundary)
{
    WebFormSubmission submission;
    // The fragment is cut first so that a "?" inside it is not taken for the start of the query.
    if (auto hash = action.find('#'); hash != std::string::npos)
        action.erase(hash);
    // Any method other than POST, case aside, is treated as GET: the action's own query is dropped
    // and replaced by the fields, so "/s?x=1" with q=a gives "/s?q=a". Even with no fields the URL
    // ends in "?".
    if (!equalsIgnoringCase(method, "post")) {
        if (auto query = action.find('?'); query != std::string::npos)
            action.erase(query);
        submission.url = action + "?" + urlEncoded(fields);
        return submission;
    }
    submission.url = std::move(action);
    submission.method = "POST";
    if (equalsIgnoringCase(enctype, "multipart/form-data")) {
        submission.contentType = "multipart/form-data; boundary=" + std::string(boundary);
        submission.body = multipart(fields, boundary);
    } else {
        submission.contentType = "application/x-www-form-urlencoded";
        submission.body = urlEncoded(fields);
    }
    return submission;
}

}
