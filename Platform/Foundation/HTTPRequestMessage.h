#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class HTTPBodySource;

// One HTTP/1.x request to send: method, target, header fields in the order they were set, and a
// body held in memory or pulled from a source. Content-Length is the caller's to set.
class HTTPRequestMessage {
public:
    HTTPRequestMessage(std::string method, std::string target);

    const std::string& method() const { return method_; }
    const std::string& target() const { return target_; }
    void setTarget(std::string target) { target_ = std::move(target); }
    const std::string& version() const { return version_; }
    // "HTTP/1.1" unless told otherwise; only "HTTP/1.0" is the other choice.
    void setVersion(std::string version) { version_ = std::move(version); }

    // Replaces every field of that name (compared without regard to case).
    void setHeaderField(std::string name, std::string value);
    std::optional<std::string> headerField(std::string_view name) const;
    void removeHeaderField(std::string_view name);

    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }
    const std::shared_ptr<HTTPBodySource>& bodySource() const { return bodySource_; }
    // A source takes the place of the in-memory body.
    void setBodySource(std::shared_ptr<HTTPBodySource> source) { bodySource_ = std::move(source); }

    // The request line, header fields and the empty line; nullopt when the method or a field name is
    // not a token, or a target or value carries a line break or other control byte, which would let
    // one value forge more of the head.
    std::optional<std::string> serializedHead() const;

private:
    std::string method_;
    std::string target_;
    std::string version_ = "HTTP/1.1";
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string body_;
    std::shared_ptr<HTTPBodySource> bodySource_;
};

}
