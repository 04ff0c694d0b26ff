// Challenge fields, NTLM challenge messages and Set-Cookie values from a hostile server: nothing may
// crash, credentials put on a request must leave its head well-formed, and no cookie may claim a
// domain outside the host that set it.
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/HTTPAuthentication.h"
#include "Platform/Foundation/HTTPCookie.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/NTLMMessages.h"
#include "Platform/Foundation/URL.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto split = input.find('\n');
    std::string first(input.substr(0, split));
    std::string second(split == std::string_view::npos ? "" : input.substr(split + 1));

    platform::HTTPAuthentication::HeaderFields fields { { "WWW-Authenticate", first } };
    auto authentication = platform::HTTPAuthentication::createFromResponse(401, fields);
    if (authentication) {
        platform::HTTPRequestMessage message("GET", "/a");
        if (authentication->applyCredentials({ "user", "pass", "DOMAIN" }, message) && !message.serializedHead())
            std::abort();
        authentication->takeResponse(401, { { "WWW-Authenticate", second } });
        if (authentication->applyCredentials({ "user", "pass", "DOMAIN" }, message) && !message.serializedHead())
            std::abort();
    }
    (void)platform::NTLMMessages::parseChallenge(platform::Data(input.begin(), input.end()));
    (void)platform::NTLMMessages::serverTimestamp(platform::Data(input.begin(), input.end()));
    auto url = platform::URL::parse("https://www.example.com/docs/page");
    auto cookie = platform::HTTPCookie::parse(input, *url, std::chrono::system_clock::now());
    // A server may only set cookies for a domain its own host is in.
    if (cookie && (cookie->name.empty() || !platform::HTTPCookie::domainMatches(url->host(), cookie->domain)))
        std::abort();
    return 0;
}
