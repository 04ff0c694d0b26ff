#pragma once

#include "Platform/Foundation/Data.h"

#include <chrono>
#include <string>
#include <vector>

namespace platform {

// One outgoing message as the mail composer writes it: an RFC 5322 text with a MIME multipart
// body, the text part first and then each attachment in base64. Header values are kept to one
// line (a line break typed into a field cannot start a header of its own) and non-ASCII text is
// encoded as RFC 2047 and RFC 2231 ask, so any mail reader takes the file as it is.
class MailMessage {
public:
    struct Attachment {
        Data bytes;
        // "type/subtype"; anything else goes out as "application/octet-stream".
        std::string mimeType;
        std::string fileName;
    };

    std::string from;
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<Attachment> attachments;

    // The whole message with CRLF line ends; `boundary` must not occur in the parts (base64
    // never holds "_", so a boundary with one is safe).
    std::string rfc5322Text(
        std::chrono::system_clock::time_point date, const std::string& messageId, const std::string& boundary) const;

    // The date as RFC 5322 writes it, in UTC, whatever the locale.
    static std::string dateHeader(std::chrono::system_clock::time_point date);
};

}
