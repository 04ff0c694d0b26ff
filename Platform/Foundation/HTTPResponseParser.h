#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// One HTTP/1.x response read from the wire: the head, then the body in pieces, bytes in and events
// out. Interim 1xx answers are skipped. The body ends at Content-Length, at the last chunk, or when
// the peer closes; answers to HEAD, answers 204 and 304, and a 2xx answer to CONNECT have none.
// Nothing the peer sends sizes a buffer: lines and the head are capped, chunk sizes are checked.
class HTTPResponseParser {
public:
    enum class Result {
        NeedMore, // every byte given was consumed; feed more (or closeInput at the peer's end)
        HeadComplete, // status and header fields are readable now
        BodyPiece, // bodyPiece() holds the next body bytes, a view into the bytes just given
        Complete, // the response ended; bytes after it were not consumed
        Bad, // the bytes cannot be a response
        TooLarge, // a line or the head is over its limit
    };
    enum class RequestKind { Ordinary, Head, Connect };

    static constexpr std::size_t maxLineLength = 8190;
    static constexpr std::size_t maxHeadLength = 65536;
    static constexpr std::size_t maxLines = 100;

    explicit HTTPResponseParser(RequestKind kind = RequestKind::Ordinary)
        : kind_(kind)
    {
    }

    // Consumes bytes up to the next event; `consumed` tells how many. After HeadComplete, call
    // again (even with no bytes) to learn whether a body follows.
    Result appendBytes(std::string_view bytes, std::size_t& consumed);
    // The peer closed the connection: Complete for a body that runs until then, Bad otherwise.
    Result closeInput();

    std::string_view bodyPiece() const { return bodyPiece_; }
    bool headComplete() const { return headComplete_; }
    bool complete() const { return state_ == State::Done; }
    // Some byte of a response arrived; a reused connection that fails before this may be retried.
    bool receivedAnyByte() const { return receivedAnyByte_; }

    int statusCode() const { return status_; }
    // The whole status line, as the peer sent it.
    const std::string& statusLine() const { return statusLine_; }
    const std::string& version() const { return version_; }
    const std::vector<std::pair<std::string, std::string>>& headerFields() const { return headers_; }
    // Header names compare without regard to case; repeated fields are joined with ", " (Set-Cookie
    // values may hold commas themselves: read those from headerFields()).
    std::optional<std::string> headerField(std::string_view name) const;
    std::optional<std::uint64_t> contentLength() const { return contentLength_; }
    // The response leaves the connection ready for another request.
    bool keepsConnection() const;

private:
    enum class State {
        StatusLine,
        HeaderLines,
        StartBody,
        FixedBody,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailers,
        UntilClose,
        Done,
        Failed,
    };

    Result takeLineBytes(std::string_view bytes, std::size_t& consumed, std::optional<std::string>& line);
    Result takeLine(const std::string& line);
    Result takeStatusLine(const std::string& line);
    Result takeHeaderLine(const std::string& line);
    Result finishHead();
    bool hasOneLocation() const;
    static bool isFieldLine(std::string_view line);
    void startBody();
    Result takeChunkSizeLine(const std::string& line);
    Result takeBody(std::string_view bytes, std::size_t& consumed, State next);
    Result fail(Result result);
    bool hasToken(std::string_view name, std::string_view token) const;

    RequestKind kind_;
    State state_ = State::StatusLine;
    std::string line_;
    std::size_t headBytes_ = 0;
    std::size_t lines_ = 0;
    bool receivedAnyByte_ = false;
    bool headComplete_ = false;
    int status_ = 0;
    std::string statusLine_;
    std::string version_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::optional<std::uint64_t> contentLength_;
    bool chunked_ = false;
    bool transferEncoded_ = false;
    bool framedByClose_ = false;
    std::uint64_t remaining_ = 0;
    std::string_view bodyPiece_;
};

}
