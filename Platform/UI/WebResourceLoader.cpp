/*
 * Fetches a page's parts. `load` skips addresses already asked for, answers data: addresses,
 * unparsable ones and those past the part limit at once, and queues the rest as `Part`s, each the
 * delegate of its own connection. `startWaitingParts` moves queued parts into `running_`, at most
 * six at a time, and gives each one a deadline. Every ending of a part (finished, failed, over
 * budget or past its deadline) goes through `partEnded`, which drops it, starts the next waiting
 * part, reports its bytes and, once nothing runs or waits, calls `finished` once.
 */
#include "Platform/UI/WebResourceLoader.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLRequest.h"
#include "Platform/Foundation/URLResponse.h"

#include <algorithm>
#include <cctype>

namespace platform {

// One part's exchange: gathers its bytes within what is left of the page's budget.
class WebResourceLoader::Part : public URLConnectionDelegate {
public:
    // The part holds its loader only weakly; the loader owns running parts through `running_`.
    Part(std::weak_ptr<WebResourceLoader> loader, std::string url)
        : url(std::move(url))
        , loader_(std::move(loader))
    {
    }

    void connectionDidReceiveResponse(URLConnection&, const URLResponse& response) override
    {
        status_ = response.statusCode;
        contentType_ = response.headerField("Content-Type").value_or("");
    }
    void connectionDidReceiveData(URLConnection& connection, std::string_view data) override
    {
        auto loader = loader_.lock();
        // The budget is checked before the bytes are counted, so `received_` never passes
        // `maximumBytes`.
        if (!loader || loader->overBudget(data.size())) {
            connection.cancel();
            end(std::nullopt);
            return;
        }
        loader->count(data.size());
        bytes_ += data;
    }
    void connectionDidFinishLoading(URLConnection&) override
    {
        // Only a 2xx status yields bytes; with any other status the part ends empty.
        end(status_ >= 200 && status_ < 300 ? std::optional(std::move(bytes_)) : std::nullopt);
    }
    void connectionDidFailWithError(URLConnection&, const URLError&) override { end(std::nullopt); }

    const std::string url;
    std::shared_ptr<URLConnection> connection;

private:
    void end(std::optional<std::string> bytes)
    {
        if (auto loader = loader_.lock())
            loader->partEnded(*this, std::move(bytes), contentType_);
    }

    std::weak_ptr<WebResourceLoader> loader_;
    int status_ = 0;
    std::string contentType_;
    std::string bytes_;
};

std::shared_ptr<WebResourceLoader> WebResourceLoader::create(double timeoutInterval)
{
    return std::make_shared<WebResourceLoader>(timeoutInterval);
}

WebResourceLoader::WebResourceLoader(double timeoutInterval)
    : timeoutInterval_(timeoutInterval)
{
}

WebResourceLoader::~WebResourceLoader()
{
    cancel();
}

void WebResourceLoader::load(const std::vector<std::string>& urls, Arrived arrived, std::function<void()> finished)
{
    // Each call replaces the callbacks of the one before.
    arrived_ = std::move(arrived);
    finished_ = std::move(finished);
    struct Answer {
        std::string url;
        std::optional<std::string> bytes;
        std::string contentType;
    };
    std::vector<Answer> answeredNow;
    for (const auto& url : urls) {
        // `asked_` spans every call, so an address repeated in one list or in a later one is
        // answered only once.
        if (std::find(asked_.begin(), asked_.end(), url) != asked_.end())
            continue;
        asked_.push_back(url);
        auto address = URL::parse(url);
        // Past the part limit, a data: address comes back empty too.
        if (url.starts_with("data:") || !address || requested_ >= maximumParts) {
            auto bytes = url.starts_with("data:") && requested_ < maximumParts ? decodeDataURL(url) : std::nullopt;
            if (bytes && overBudget(bytes->size()))
                bytes.reset();
            // Counted even when empty, so the limit covers every address asked for.
            ++requested_;
            // A data: address's media type, with its parameters, stands where a Content-Type would.
            const auto comma = url.find(',');
            // For "data:image/png;base64,..." the type is "image/png;base64", the text between
            // "data:" and the comma.
            auto contentType = bytes ? url.substr(5, comma - 5) : std::string();
            answeredNow.push_back({ url, std::move(bytes), std::move(contentType) });
            continue;
        }
        ++requested_;
        auto part = std::make_shared<Part>(weak_from_this(), url);
        URLRequest request(*address);
        request.timeoutInterval = timeoutInterval_;
        // The connection is made here, but it is only started in `startWaitingParts`.
        part->connection = URLConnection::create(std::move(request), part);
        waiting_.push_back(std::move(part));
    }
    startWaitingParts();
    // Answered after the loop so that the view hears of them the same way as of loaded parts.
    for (auto& answer : answeredNow)
        arrived_(answer.url, std::move(answer.bytes), answer.contentType);
    finishIfIdle();
}

void WebResourceLoader::startWaitingParts()
{
    // With ten parts asked for, six start now, and each one that ends starts one more.
    while (running_.size() < maximumRunningParts && !waiting_.empty()) {
        auto part = std::move(waiting_.front());
        waiting_.pop_front();
        running_[part.get()] = part;
        part->connection->start();
        cutAfterDeadline(part);
    }
}

void WebResourceLoader::cutAfterDeadline(const std::shared_ptr<Part>& part)
{
    // The connection's time-outs are per step, so a part that trickles in byte by byte would
    // never end without a deadline of its own.
    RunLoop::current().postAfter(
        timeoutInterval_ * wholePartSteps, [weak = weak_from_this(), part = std::weak_ptr(part)] {
            auto loader = weak.lock();
            auto running = part.lock();
            // In the ordinary case the part has already ended by the time the deadline comes, so
            // it is gone or absent from `running_`, and nothing happens.
            if (!loader || !running || !loader->running_.contains(running.get()))
                return;
            running->connection->cancel();
            loader->partEnded(*running, std::nullopt);
        });
}

void WebResourceLoader::partEnded(Part& part, std::optional<std::string> bytes, const std::string& contentType)
{
    auto found = running_.find(&part);
    if (found == running_.end())
        return;
    // Kept alive past the erase, since `part` may be that very object and its url is read below.
    auto keep = found->second;
    running_.erase(found);
    startWaitingParts();
    if (arrived_)
        arrived_(keep->url, std::move(bytes), contentType);
    finishIfIdle();
}

void WebResourceLoader::finishIfIdle()
{
    if (isLoading() || !finished_)
        return;
    // Moved out before it runs, so it runs once, and a `finished` set anew from within it is kept.
    auto finished = std::move(finished_);
    finished_ = nullptr;
    finished();
}

void WebResourceLoader::cancel()
{
    // Any `partEnded` reached while the connections are cancelled finds `running_` empty and
    // returns.
    auto running = std::move(running_);
    running_.clear();
    waiting_.clear();
    for (auto& [_, part] : running)
        part->connection->cancel();
    finished_ = nullptr;
    arrived_ = nullptr;
}

// Without ";base64" at the end of the media type (in any case), the payload is only
// percent-decoded; with it, the payload is percent-decoded and then Base64-decoded, and a failed
// decode gives nothing. An address with no comma gives nothing.
std::optional<std::string> WebResourceLoader::decodeDataURL(const std::string& url)
{
    const auto comma = url.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    std::string head = url.substr(5, comma - 5);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string_view payload = std::string_view(url).substr(comma + 1);
    if (!head.ends_with(";base64"))
        return URL::percentDecoded(payload);
    auto bytes = Base64::decode(URL::percentDecoded(payload));
    return bytes ? std::optional(std::string(bytes->begin(), bytes->end())) : std::nullopt;
}

}
