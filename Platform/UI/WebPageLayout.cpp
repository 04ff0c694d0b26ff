/*
 * Runs page layouts on the shared layout thread and posts each result back to the run loop that
 * asked for it. layOut numbers the request and parks it in waiting_. It posts runWaiting only when
 * no layout is running. After done_ gets a result, delivered() posts the next waiting request or
 * clears running_. run decodes pictures, builds the container, reads the text, parses, renders,
 * picks the zoom and draws the visible tiles, checking abandoned_ between steps. Results nobody
 * takes are freed through discard, document before container.
 */
#include "Platform/UI/WebPageLayout.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/WebDocumentView.h"
#include "Platform/UI/WebLayoutThread.h"
#include "Platform/UI/WebPictureDecoder.h"
#include "Platform/UI/WebTileCulling.h"

namespace platform {

namespace {

// One hook for every layout, guarded because a test sets it while the layout thread reads it.
std::mutex hookMutex;
WebPageLayout::LayoutHook layoutHook;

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
    // isBusy compares this count with delivered_.
    const auto number = ++requested_;
    {
        std::lock_guard lock(mutex_);
        // Each call replaces the loop that the next result is posted to.
        origin_ = RunLoop::current().handle();
    }
    if (!WebLayoutThread::shared().start()) {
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
    // map::merge keeps the newer request's entry when both hold the same URL, so the newer bytes
    // win.
    waiting_ = std::move(request);
    waitingNumber_ = number;
    // A running layout picks this request up in delivered().
    if (running_)
        return;
    running_ = true;
    // The captured shared_ptr keeps the layout alive until the posted run has happened. It needs
    // the object to be made through create.
    WebLayoutThread::shared().post([self = shared_from_this()] { self->runWaiting(); });
}

void WebPageLayout::runWaiting()
{
    std::optional<Request> request;
    unsigned long long number = 0;
    {
        std::lock_guard lock(mutex_);
        // The request is taken under the lock but run without it, so layOut can park the next one
        // meanwhile.
        request = std::move(waiting_);
        waiting_.reset();
        number = waitingNumber_;
    }
    // Nothing is delivered when cancel emptied the slot; an abandoned layout delivers an empty
    // result.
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
    WebLayoutThread::shared().post([self = shared_from_this()] { self->runWaiting(); });
}

WebPageLayout::Result WebPageLayout::run(Request& request)
{
    // pictures_ keeps every picture decoded so far, with null for a failed one. Each new container
    // therefore gets all of them without decoding any again.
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
    callLayoutHook(request.pageURL, html.size());
    result.container->render(*result.document, result.container->layoutWidth());
    if (abandoned_)
        return result;
    result.missingParts = result.container->missingParts();
    const double width = request.viewport.width;
    const int layoutWidth = result.container->layoutWidth();
    // With a 375 point viewport and a 980 wide layout, zoom is about 0.383.
    if (width > 0 && layoutWidth > 0)
        result.zoom = width / layoutWidth;
    // If a 1200 wide document shows at 1200 × 0.383 ≈ 459 points, more than 375, zoom becomes
    // 375/1200 = 0.3125. The document is then rendered again at 1200.
    if (request.scalesPageToFit && result.document->width() * result.zoom > width && width > 0) {
        result.zoom = width / result.document->width();
        result.container->render(*result.document, result.document->width());
    }
    result.culling = std::make_shared<WebTileCulling>(result.document);
    const Size size { result.document->width() * result.zoom, result.document->height() * result.zoom };
    // Only tiles in the visible rect are drawn here; a tile that draw returns nothing for is left
    // out.
    for (const auto& tile : WebDocumentView::tilesIn(request.visible, size, request.scale)) {
        if (abandoned_)
            break;
        if (auto painted = WebTilePainter::draw(result.document, *result.culling, result.zoom, tile))
            result.tiles.emplace_back(tile, std::move(*painted));
    }
    return result;
}

void WebPageLayout::setLayoutHookForTesting(LayoutHook hook)
{
    std::lock_guard lock(hookMutex);
    layoutHook = std::move(hook);
}

void WebPageLayout::callLayoutHook(const std::string& pageURL, std::size_t htmlBytes)
{
    LayoutHook hook;
    {
        std::lock_guard lock(hookMutex);
        // The hook is copied and called outside the lock, so a hook that blocks does not hold up
        // setLayoutHookForTesting.
        hook = layoutHook;
    }
    if (hook)
        hook(pageURL, htmlBytes);
}

void WebPageLayout::deliver(unsigned long long number, Result result)
{
    std::shared_ptr<RunLoop> origin;
    {
        std::lock_guard lock(mutex_);
        origin = origin_;
    }
    // Shared so that both the posted call and keepUntilExit can hold the result.
    auto held = std::make_shared<Result>(std::move(result));
    // A weak pointer lets a queued result outlive its layout; a result for a gone or cancelled
    // layout is handed to discard.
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
    if (WebLayoutThread::processExiting())
        WebLayoutThread::shared().keepUntilExit(std::move(held));
}

void WebPageLayout::cancel()
{
    // cancelled_ stops deliveries already queued, and abandoned_ stops a running layout at its
    // next check. Making delivered_ equal requested_ makes isBusy false at once.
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
    // Once the process is exiting the post goes ahead anyway.
    if (!WebLayoutThread::processExiting() && !WebLayoutThread::shared().start()) {
        // Taking it apart here costs this thread the time, which is better than keeping it.
        document.reset();
        container.reset();
        return;
    }
    WebLayoutThread::shared().post(
        [document = std::move(document), container = std::move(container)]() mutable {
            // The document hands its fonts back to the container as it goes, so it goes first.
            document.reset();
            container.reset();
        },
        WebLayoutThread::Turn::First);
}

}
