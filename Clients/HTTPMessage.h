#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clients {

// One HTTP/1.x message head: a request read from the wire byte by byte, or a response built to
// be serialised. Header names compare without regard to case and keep the order they came in.
class HTTPMessage {
public:
    enum class Result {
        NeedMore, // the head is not complete yet
        Complete, // the head ended; bytes after it were not consumed
        Bad, // the bytes cannot be a request head
        TooLarge, // a line longer than the line limit, or more lines than the head limit
        AtLineLimit, // the head ended right after as many lines as the head limit allows
    };

    static constexpr std::size_t maxLineLength = 8190;
    static constexpr std::size_t maxLines = 100;

    static HTTPMessage request() { return HTTPMessage(); }
    static HTTPMessage response(int status);
    static std::string_view reasonPhrase(int status);

    // Feeds bytes of a request; `consumed` tells how many belonged to the head.
    Result appendBytes(std::string_view bytes, std::size_t& consumed);
    std::size_t lineCount() const { return lines_; }

    const std::string& method() const { return method_; }
    const std::string& target() const { return target_; }
    const std::string& version() const { return version_; }
    int status() const { return status_; }

    std::optional<std::string> headerField(std::string_view name) const;
    std::size_t headerFieldCount(std::string_view name) const;
    // Replaces every field of that name.
    void setHeaderField(std::string name, std::string value);

    // Status line, header fields and the empty line that ends a response head.
    std::string serializedResponse() const;

private:
    HTTPMessage() = default;
    Result takeLine(std::string_view line);
    bool takeRequestLine(std::string_view line);
    bool takeHeaderLine(std::string_view line);

    std::string line_;
    std::size_t lines_ = 0;
    bool complete_ = false;
    std::string method_;
    std::string target_;
    std::string version_;
    int status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
};

}
