#pragma once

#include "Classes/Share/WiFiSharing/HTTPRangeRequest.h"
#include "Classes/Share/WiFiSharing/HTTPResponse.h"
#include "Clients/AsyncSocket.h"
#include "Clients/HTTPMessage.h"
#include "Clients/HTTPServer.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One HTTP/1.1 connection of the WiFi web server: reads a request head, then its body in
// chunks, asks the hooks below for a response and writes the reply (whole, one range, or several
// ranges), then waits for the next request on the same socket.
//
// A subclass decides what is served by overriding the hooks. The limits it keeps are its server's.
// A request must name this machine as its Host, and a POST or PUT must come from a page of this
// server when it says where it comes from, so that pages elsewhere can neither read nor store.
class HTTPConnection : public clients::HTTPServer::Connection, public clients::AsyncSocket::Delegate {
public:
    static constexpr std::size_t bodyChunkSize = 32 * 1024;
    static constexpr std::size_t replyPieceSize = 128 * 1024;

    HTTPConnection(std::shared_ptr<clients::AsyncSocket> socket, clients::HTTPServer& server);
    ~HTTPConnection() override;

    // Hooks.
    virtual bool supportsMethodAtPath(const std::string& method, const std::string& path);
    virtual bool supportsPOSTWithSize(const std::string& path, std::uint64_t contentLength);
    // The status that tells why supportsPOSTWithSize refused a body of this size.
    virtual int statusForRefusedPOSTWithSize(std::uint64_t contentLength) const;
    virtual std::shared_ptr<HTTPResponse> httpResponseForMethodURI(const std::string& method, const std::string& uri);
    virtual std::optional<std::filesystem::path> filePathForURI(const std::string& uri);
    virtual void prepareForBodyWithSize(std::uint64_t contentLength);
    virtual void processDataChunk(std::string_view chunk);

    static std::string dateAsString(std::chrono::system_clock::time_point date);

    void abandon() override;
    void checkDeadlines(platform::Clock::TimePoint now) override;
    std::optional<platform::Clock::TimePoint> givesWayFrom() const override;
    void noteMovement(platform::Clock::TimePoint now) override;

    void socketDidConnect(clients::AsyncSocket& socket) override;
    void socketDidRead(clients::AsyncSocket& socket, std::string_view chunk) override;
    void socketDidWrite(clients::AsyncSocket& socket, long tag) override;
    void socketDidDisconnect(clients::AsyncSocket& socket) override;

protected:
    const clients::HTTPMessage& request() const { return request_; }
    std::uint64_t requestContentLength() const { return requestContentLength_; }
    void setRequestContentLength(std::uint64_t length) { requestContentLength_ = length; }
    clients::HTTPServer& server() const { return server_; }

private:
    enum class State { ReadingHead, ReadingBody, Writing, Closed };
    enum class AfterWrite { SendBody, ReadNext, Close };

    void readHead();
    void processInput();
    void takeHead();
    void headDidComplete();
    bool isForThisMachine() const;
    bool comesFromThisServer() const;
    std::optional<std::uint64_t> bodyLengthOrReply();
    void takeBody();
    void replyToHTTPRequest();
    bool parseRangeRequestWithContentLength(const std::string& header, std::uint64_t contentLength);
    clients::HTTPMessage prepareUniRangeResponse(std::uint64_t contentLength);
    clients::HTTPMessage prepareMultiRangeResponse(std::uint64_t contentLength);
    std::string preprocessResponse(clients::HTTPMessage& response);
    void writeNextPiece();
    void finishReply();
    void handleResourceNotFound();
    void handleUnknownMethod(const std::string& method);
    void handleInvalidRequest();
    void handleVersionNotSupported(const std::string& version);
    void replyWithError(int status, AfterWrite after);
    void die();
    // From when it may give way for being idle or for a head that does not come whole.
    std::optional<platform::Clock::TimePoint> idleGivesWayFrom() const;

    std::shared_ptr<clients::AsyncSocket> socket_;
    clients::HTTPServer& server_;
    const clients::HTTPServer::Limits limits_;
    // Waiting for a request of which nothing has come, since then.
    std::optional<platform::Clock::TimePoint> idleSince_;
    // The first byte of the request head being read came then.
    std::optional<platform::Clock::TimePoint> headStarted_;
    // Body bytes received by each sweep of the last rate window, oldest first.
    std::deque<std::pair<platform::Clock::TimePoint, std::uint64_t>> bodyProgress_;
    clients::MovementMeter movement_;
    clients::HTTPMessage request_ = clients::HTTPMessage::request();
    // Bytes read beyond what the current stage has taken: the rest of a body, or the next
    // request sent before this one was answered.
    std::string input_;
    State state_ = State::ReadingHead;
    AfterWrite afterWrite_ = AfterWrite::ReadNext;
    std::shared_ptr<HTTPResponse> httpResponse_;
    std::vector<HTTPRangeRequest::ByteRange> ranges_;
    std::vector<clients::Bytes> ranges_headers_;
    std::string ranges_boundry_;
    std::size_t rangeIndex_ = 0;
    std::uint64_t rangeDone_ = 0;
    bool partHeadWritten_ = false;
    bool closingWritten_ = false;
    bool headOnly_ = false;
    bool closeAfterReply_ = false;
    // A refused body that the client sends anyway is read and dropped, and then refused with this.
    std::optional<int> refusalAfterBody_;
    bool dead_ = false;
    std::uint64_t requestContentLength_ = 0;
    std::uint64_t requestContentLengthReceived_ = 0;
};
