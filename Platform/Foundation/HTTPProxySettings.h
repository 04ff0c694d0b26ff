#pragma once

#include "Platform/Foundation/HTTPClientConnection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Which proxy a request goes through, as the usual environment variables say: http_proxy for
// plain requests, https_proxy for TLS ones (tunnelled with CONNECT), and no_proxy listing hosts and
// domains to reach directly ("*" for all). A proxy is "host:port" or "http://host:port/".
class HTTPProxySettings {
public:
    // Reads http_proxy, https_proxy (or HTTPS_PROXY) and no_proxy (or NO_PROXY). HTTP_PROXY in
    // capitals is not read: a web server's CGI environment lets a client set it.
    static HTTPProxySettings fromEnvironment();
    HTTPProxySettings(std::string_view httpProxy, std::string_view httpsProxy, std::string_view noProxy);

    std::optional<HTTPOrigin> proxyFor(const HTTPOrigin& origin) const;

private:
    bool bypasses(const std::string& host) const;

    std::optional<HTTPOrigin> httpProxy_;
    std::optional<HTTPOrigin> httpsProxy_;
    std::vector<std::string> noProxy_;
};

}
