#include "Platform/UI/WebPageLayout.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/WebDocumentView.h"
#include "Platform/UI/WebPictureDecoder.h"
#include "Platform/UI/WebTileCulling.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <vector>

namespace platform {

namespace {

// The one thread that lays out every page and takes apart the pages no longer shown: what a page
// frees goes back to the memory pool the next page is built from, rather than to a pool of a
// thread that has ended.
class LayoutThread {
public:
    // Never destroyed: the thread may still wait for work as the process ends.
    static LayoutThread& shared()
    {
        static auto* thread = new LayoutThread;
        return *thread;
    }

    // Once the process has begun to exit, litehtml's own statics may be gone: no job runs any
    // more, and a page that is left over is never taken apart.
    static bool processExiting() { return exiting_; }

    // Starts the thread unless it runs already; false when the system gives none, so that no
    // job is posted to wait for a thread that never comes.
    [[nodiscard]] bool start()
    {
        std::lock_guard lock(mutex_);
        if (!started_)
            started_ = Thread::detach([this] {
                Thread::setName("web layout");
                for (;;)
                    next()();
            });
        return started_;
    }

    // Holds what must outlive the process's exit rather than be taken apart after litehtml's
    // statics: held here, it stays reachable, so the leak checker does not count it.
    void keepUntilExit(std::shared_ptr<void> kept)
    {
        std::lock_guard lock(mutex_);
        keptUntilExit_.push_back(std::move(kept));
    }

    enum class Turn { Last, First };
    void post(std::function<void()> job, Turn turn = Turn::Last)
    {
        std::lock_guard lock(mutex_);
        if (turn == Turn::First)
            jobs_.push_front(std::move(job));
        else
            jobs_.push_back(std::move(job));
        changed_.notify_one();
    }

private:
    LayoutThread()
    {
        std::atexit([] { exiting_ = true; });
    }

    std::function<void()> next()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !jobs_.empty() && !exiting_; });
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::shared_ptr<void>> keptUntilExit_;
    bool started_ = false;
    static inline std::atomic<bool> exiting_ = false;
};

}

std::shared_ptr<WebPageLayout> WebPageLayout::create(Done done)
{
    return std::make_shared<WebPageLayout>(std::move(done));
}

WebPageLayout::WebPageLayout(Done done)
    : done_(std::move(done))
    , decoder_(std::make_unique<WebPictureDecoder>())
{
}

WebPageLayout::~WebPageLayout() = default;

void WebPageLayout::layOut(Request request)
{
    const auto number = ++requested_;
    {
        std::lock_guard lock(mutex_);
        origin_ = RunLoop::current().handle();
    }
    if (!LayoutThread::shared().start()) {
        Result unlaid;
        unlaid.noLayoutThread = true;
        deliver(number, std::move(unlaid));
        return;
    }
    std::lock_guard lock(mutex_);
    if (waiting_) {
        // The newer request replaces the waiting one, but pictures are only ever handed over once.
        request.pictures.merge(waiting_->pictures);
    }
    waiting_ = std::move(request);
    waitingNumber_ = number;
    if (running_)
        return;
    running_ = true;
    LayoutThread::shared().post([self = shared_from_this()] { self->runWaiting(); });
}

void WebPageLayout::runWaiting()
{
    std::optional<Request> request;
    unsigned long long number = 0;
    {
        std::lock_guard lock(mutex_);
        request = std::move(waiting_);
        waiting_.reset();
        number = waitingNumber_;
    }
    if (request)
        deliver(number, abandoned_ ? Result {} : run(*request));
}

void WebPageLayout::delivered()
{
    // The next layout starts once this one is on show, so that the page it replaced has been
    // handed back first: a page never has more than two layouts at once.
    std::lock_guard lock(mutex_);
    if (!waiting_) {
        running_ = false;
        return;
    }
    LayoutThread::shared().post([self = shared_from_this()] { self->runWaiting(); });
}

WebPageLayout::Result WebPageLayout::run(Request& request)
{
    for (auto& [url, bytes] : request.pictures)
        pictures_[url] = bytes ? decoder_->decode(*bytes) : nullptr;
    Result result;
    result.container = std::make_shared<WebDocumentContainer>(
        request.pageURL, static_cast<int>(request.viewport.width), static_cast<int>(request.viewport.height));
    for (const auto& [url, text] : request.styleSheets)
        result.container->setStyleSheet(url, text);
    for (const auto& [url, picture] : pictures_)
        result.container->setPicture(url, picture);
    const std::string html = WebPageBody::join(request.html, request.htmlLimit);
    result.text = WebPageText::parse(html);
    if (abandoned_)
        return result;
    result.document = result.container->parse(html);
    if (!result.document || abandoned_)
        return result;
    result.container->render(*result.document, result.container->layoutWidth());
    if (abandoned_)
        return result;
    result.missingParts = result.container->missingParts();
    const double width = request.viewport.width;
    const int layoutWidth = result.container->layoutWidth();
    if (width > 0 && layoutWidth > 0)
        result.zoom = width / layoutWidth;
    if (request.scalesPageToFit && result.document->width() * result.zoom > width && width > 0) {
        result.zoom = width / result.document->width();
        result.container->render(*result.document, result.document->width());
    }
    result.culling = std::make_shared<WebTileCulling>(result.document);
    const Size size { result.document->width() * result.zoom, result.document->height() * result.zoom };
    for (const auto& tile : WebDocumentView::tilesIn(request.visible, size, request.scale)) {
        if (abandoned_)
            break;
        if (auto painted = WebTilePainter::draw(result.document, *result.culling, result.zoom, tile))
            result.tiles.emplace_back(tile, std::move(*painted));
    }
    return result;
}

void WebPageLayout::deliver(unsigned long long number, Result result)
{
    std::shared_ptr<RunLoop> origin;
    {
        std::lock_guard lock(mutex_);
        origin = origin_;
    }
    auto held = std::make_shared<Result>(std::move(result));
    origin->post([weak = weak_from_this(), number, held] {
        auto self = weak.lock();
        if (!self || self->cancelled_) {
            discard(std::move(held->document), std::move(held->container));
            return;
        }
        self->delivered_ = number;
        self->done_(std::move(*held));
        self->delivered();
    });
    // A loop that has ended drops the call at once, here, or with its queue as the process exits.
    if (LayoutThread::processExiting())
        LayoutThread::shared().keepUntilExit(std::move(held));
}

void WebPageLayout::cancel()
{
    cancelled_ = true;
    abandoned_ = true;
    delivered_ = requested_;
    std::lock_guard lock(mutex_);
    waiting_.reset();
}

void WebPageLayout::discard(litehtml::document::ptr document, std::shared_ptr<WebDocumentContainer> container)
{
    if (!document && !container)
        return;
    if (!LayoutThread::processExiting() && !LayoutThread::shared().start()) {
        // Taking it apart here costs this thread the time, which is better than keeping it.
        document.reset();
        container.reset();
        return;
    }
    LayoutThread::shared().post(
        [document = std::move(document), container = std::move(container)]() mutable {
            // The document hands its fonts back to the container as it goes, so it goes first.
            document.reset();
            container.reset();
        },
        LayoutThread::Turn::First);
}

}
