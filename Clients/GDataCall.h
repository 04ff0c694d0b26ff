#pragma once

#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLRequest.h"
#include "Platform/Foundation/URLResponse.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// Why a Google Data call failed: the HTTP status the service answered with (401, 403, ...) or the
// platform's negative code for a transport failure, and the service's text. The domain names a
// caller's own error; the client's errors leave it empty.
struct GDataError {
    GDataError(int code = 0, std::string description = {}, std::string domain = {})
        : code(code)
        , description(std::move(description))
        , domain(std::move(domain))
    {
    }

    int code;
    std::string description;
    std::string domain;
};

// What came back: the status, the header fields and the body.
struct GDataAnswer {
    platform::URLResponse response;
    std::string body;
};

// One exchange with the service on the calling thread's run loop. The completion comes once,
// unless the call is cancelled first. cancel() may come from any thread: the connection stops at
// once, and no completion or progress follows the one under way.
class GDataCall : public platform::URLConnectionDelegate, public std::enable_shared_from_this<GDataCall> {
public:
    using Completion = std::function<void(std::optional<GDataAnswer>, std::optional<GDataError>)>;
    using Progress = std::function<void(std::uint64_t sent)>;
    // An answer this large is none of the service's.
    static constexpr std::size_t maximumAnswerBytes = 8u << 20;

    static std::shared_ptr<GDataCall> start(
        platform::URLRequest request, Completion completion, Progress progress = {});
    GDataCall(Completion completion, Progress progress);
    void cancel();

    void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, std::string_view data) override;
    void connectionDidSendBodyData(platform::URLConnection&, std::uint64_t written, std::uint64_t totalWritten,
        std::uint64_t totalExpected) override;
    void connectionDidFinishLoading(platform::URLConnection&) override;
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error) override;

private:
    // What the call holds, taken out under the lock and let go outside it: what they hold may end
    // with them. The call itself goes last, after what it held.
    struct Held {
        std::shared_ptr<GDataCall> self;
        Completion completion;
        Progress progress;
        std::shared_ptr<platform::URLConnection> connection;
    };

    void finish(std::optional<GDataAnswer> answer, std::optional<GDataError> error);
    Held letGo();

    // Guards what a cancel from another thread takes away; the answer is the starting thread's alone.
    std::mutex mutex_;
    Completion completion_;
    Progress progress_;
    std::shared_ptr<platform::URLConnection> connection_;
    std::shared_ptr<GDataCall> self_;
    std::optional<GDataAnswer> answer_;
};
