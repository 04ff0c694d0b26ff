/*
 * Turns a failed load into the words and markup of a short failure page: reason maps a URLError's
 * code to a sentence a person reads, and html wraps that sentence and the requested address, both
 * escaped, under the fixed title.
 */
#include "Platform/UI/WebFailurePage.h"

#include "Platform/Foundation/URLError.h"

namespace platform {

namespace {

// Replaces the four characters that markup and quoted attributes treat specially, so a reason or
// address cannot open a tag or end an attribute; for example a<b&c becomes a&lt;b&amp;c.
std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

}

std::string WebFailurePage::reason(const URLError& error)
{
    switch (error.code) {
    case URLError::notConnectedToInternet:
        return "There is no connection to the internet.";
    case URLError::cannotFindHost:
        return "The server's name could not be found.";
    case URLError::cannotConnectToHost:
        return "The server refused the connection.";
    case URLError::timedOut:
        return "The server did not answer in time.";
    case URLError::networkConnectionLost:
        return "The connection was lost before the page came.";
    case URLError::secureConnectionFailed:
        return "A secure connection to the server could not be made.";
    case URLError::httpTooManyRedirects:
        return "The server sent the page round in circles.";
    default:
        // Codes without a sentence of their own fall back to the error's own description, and to a
        // generic line when that is empty.
        return error.description.empty() ? "The page could not be loaded." : error.description;
    }
}

std::string WebFailurePage::html(std::string_view why, std::string_view address)
{
    // The title goes in unescaped as a fixed constant; only why and address come from outside and
    // pass through escaped.
    return "<html><head><title>" + std::string(title)
        + "</title></head>"
          "<body style=\"font-family: sans-serif; margin: 16px; color: #333333\">"
          "<h3>"
        + std::string(title) + "</h3><p>" + escaped(why) + "</p><p style=\"color: #777777; font-size: 12px\">"
        + escaped(address) + "</p></body></html>";
}

}
