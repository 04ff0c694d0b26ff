#pragma once

#include "Classes/WebSearch/BingResponseDelegate.h"
#include "Platform/Foundation/URLConnectionDelegate.h"

#include <cstddef>
#include <memory>
#include <string>

namespace platform {
struct URLRequest;
}

// One search on the wire: collects the answer's body and, when it is complete, reads it and
// hands the delegate what it says. It keeps itself and its delegate until the answer has been
// delivered or the search is cancelled, so a search nobody cancels is always answered.
class BingAsyncRequest : public platform::URLConnectionDelegate, public std::enable_shared_from_this<BingAsyncRequest> {
public:
    // An answer is a page of twenty results; anything this large is no answer of the service.
    static constexpr std::size_t maximumAnswerBytes = 4u << 20;

    static std::shared_ptr<BingAsyncRequest> initWithDelegate(std::shared_ptr<BingResponseDelegate> delegate);
    explicit BingAsyncRequest(std::shared_ptr<BingResponseDelegate> delegate);

    // The connection, started.
    std::shared_ptr<platform::URLConnection> start(platform::URLRequest request);
    // No answer comes after this.
    void cancel();

    void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse&) override;
    void connectionDidReceiveData(platform::URLConnection& connection, std::string_view data) override;
    void connectionDidFinishLoading(platform::URLConnection&) override;
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error) override;

private:
    void fail(const BingError& error);
    void finish();

    std::shared_ptr<BingResponseDelegate> delegate_;
    std::string responseData_;
    std::shared_ptr<platform::URLConnection> connection_;
    // Alive until the answer is delivered or the search cancelled.
    std::shared_ptr<BingAsyncRequest> self_;
};
