#pragma once

#include "Platform/Foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class HTTPBodySource;

// What a URL connection asks for: method, address, header fields, and a body held in memory or
// pulled from a source of known length.
struct URLRequest {
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    explicit URLRequest(URL url)
        : url(std::move(url))
    {
    }

    URL url;
    std::string method = "GET";
    HeaderFields headerFields;
    std::string body;
    std::shared_ptr<HTTPBodySource> bodySource;
    // A source's length, sent as Content-Length.
    std::uint64_t bodySourceLength = 0;
    // Seconds each step (look-up and connect together, then each read or write) may take.
    double timeoutInterval = 60;
    // Sends the shared jar's cookies and keeps the ones the answer sets.
    bool shouldHandleCookies = true;
};

}
