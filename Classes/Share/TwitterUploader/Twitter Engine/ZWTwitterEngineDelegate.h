#pragma once

#include "Platform/Foundation/Value.h"
#include "ZWTwitterError.h"

#include <string>
#include <vector>

namespace platform {
class Image;
}

// One parsed record of an answer: element name to text, booleans for "protected", "truncated"
// and "following", nested records as dictionaries, and "source_api_request_type".
using ZWTwitterRecords = std::vector<platform::Dictionary>;

// What a Twitter engine tells its delegate, on the thread that started the request; the
// identifier is the one the request's operation returned. Every operation is optional.
class ZWTwitterEngineDelegate {
public:
    virtual ~ZWTwitterEngineDelegate() = default;
    virtual void requestSucceeded(const std::string& /*identifier*/) { }
    virtual void requestFailedWithError(const std::string& /*identifier*/, const ZWTwitterError& /*error*/) { }
    virtual void statusesReceivedForRequest(const ZWTwitterRecords&, const std::string& /*identifier*/) { }
    virtual void userInfoReceivedForRequest(const ZWTwitterRecords&, const std::string& /*identifier*/) { }
    virtual void followUserInfoReceivedForRequest(const ZWTwitterRecords&, const std::string& /*identifier*/) { }
    virtual void directMessagesReceivedForRequest(const ZWTwitterRecords&, const std::string& /*identifier*/) { }
    virtual void miscInfoReceivedForRequest(const ZWTwitterRecords&, const std::string& /*identifier*/) { }
    virtual void imageReceivedForRequest(const platform::Image&, const std::string& /*identifier*/) { }
    virtual void connectionFinished(const std::string& /*identifier*/) { }
};
