#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class URLConnection;

// Loads the parts of one page (its style sheets and pictures) through the URL connection, with
// the shared cookies, within the limits an outside page gets: so many parts, so many bytes in
// all, so many loading at once (the rest wait their turn), each step cut by the connection's
// time-out. A data: part is decoded here; any other scheme is never loaded. Each part's bytes (or
// nothing, when it failed or went past a limit), with the Content-Type they came under, reach the
// view on the main thread, and `finished` comes once no part is still loading.
class WebResourceLoader : public std::enable_shared_from_this<WebResourceLoader> {
public:
    static constexpr std::size_t maximumParts = 64;
    static constexpr std::size_t maximumBytes = 16 * 1024 * 1024;
    static constexpr std::size_t maximumRunningParts = 6;
    // A whole part may take this many of its steps' time-outs.
    static constexpr double wholePartSteps = 3;

    using Arrived
        = std::function<void(const std::string& url, std::optional<std::string> bytes, const std::string& contentType)>;

    static std::shared_ptr<WebResourceLoader> create(double timeoutInterval);
    explicit WebResourceLoader(double timeoutInterval);
    ~WebResourceLoader();

    // Parts already asked for are not asked for again; past the part limit they arrive empty.
    void load(const std::vector<std::string>& urls, Arrived arrived, std::function<void()> finished);
    void cancel();
    bool isLoading() const { return !running_.empty() || !waiting_.empty(); }
    // Parts whose connections have started and not yet ended.
    std::size_t partsRunning() const { return running_.size(); }
    std::size_t partsRequested() const { return requested_; }

    // The bytes of a data: address; empty when it is malformed.
    static std::optional<std::string> decodeDataURL(const std::string& url);

private:
    class Part;

    void startWaitingParts();
    void cutAfterDeadline(const std::shared_ptr<Part>& part);
    void partEnded(Part& part, std::optional<std::string> bytes, const std::string& contentType = {});
    void finishIfIdle();
    void count(std::size_t bytes) { received_ += bytes; }
    bool overBudget(std::size_t more) const { return received_ + more > maximumBytes; }

    double timeoutInterval_;
    std::size_t requested_ = 0;
    std::size_t received_ = 0;
    std::map<Part*, std::shared_ptr<Part>> running_;
    std::deque<std::shared_ptr<Part>> waiting_;
    std::vector<std::string> asked_;
    Arrived arrived_;
    std::function<void()> finished_;
};

}
