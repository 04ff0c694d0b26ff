#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/WebDocumentContainer.h"
#include "Platform/UI/WebPageBody.h"
#include "Platform/UI/WebPageText.h"
#include "Platform/UI/WebTilePainter.h"

#include <litehtml/litehtml.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform {

class RunLoop;
class WebPictureDecoder;
class WebTileCulling;

// A page as one layout left it.
struct WebLaidOutPage {
    // Declared first so that it is destroyed last: the document hands its fonts back to the
    // container as it goes, wherever a page that nobody took is let go.
    std::shared_ptr<WebDocumentContainer> container;
    // Null when the page is refused (its markup too costly to parse), or not laid out at all.
    litehtml::document::ptr document;
    // The system gave no thread to lay the page out on.
    bool noLayoutThread = false;
    double zoom = 1;
    std::shared_ptr<WebTileCulling> culling;
    WebTilePainter::DrawnTiles tiles;
    std::set<WebDocumentContainer::Part> missingParts;
    WebPageText text;
};

// Lays one page out on the layout thread, so that no page, however long, holds the main thread
// while litehtml parses and lays it out: the HTML that has come so far, with the style sheets and
// pictures loaded so far (pictures are decoded there too). Layouts run one at a time, in the
// order asked, each once the one before is on show; one asked for meanwhile waits, and a later one
// takes its place (keeping the pictures of both). Each result reaches `done` on the run loop that
// asked for it, unless cancelled first. A layout cancelled while it runs stops at its next step
// (the page's text read, the page parsed, laid out, each of its first tiles drawn), so that the
// page the person goes to next does not wait for the rest of it. litehtml cannot be stopped inside
// a step, so each step's input is shaped first to keep its cost in proportion to its size
// (WebPageShape, WebLayoutBounds); a step that runs long all the same, with a shape no bound
// counts, is left to finish alone while the next page is laid out on a fresh thread
// (WebLayoutThread).
class WebPageLayout : public std::enable_shared_from_this<WebPageLayout> {
public:
    struct Request {
        // What has come of the page, laid out no further than `htmlLimit` bytes.
        WebPageBody::Pieces html;
        std::size_t htmlLimit = std::string::npos;
        std::string pageURL;
        Size viewport;
        bool scalesPageToFit = false;
        // What of the page is on screen, in the zoomed page's points, at what screen scale: its
        // tiles are drawn here too, so that the main thread finds them ready.
        Rect visible;
        double scale = 1;
        std::map<std::string, std::string> styleSheets;
        // Pictures that came since the last request: their bytes, or nothing when they failed.
        std::map<std::string, std::optional<std::string>> pictures;
    };
    using Result = WebLaidOutPage;
    using Done = std::function<void(Result)>;

    static std::shared_ptr<WebPageLayout> create(Done done);
    explicit WebPageLayout(Done done);
    ~WebPageLayout();
    WebPageLayout(const WebPageLayout&) = delete;
    WebPageLayout& operator=(const WebPageLayout&) = delete;

    void layOut(Request request);
    // A layout has been asked for and its result has not reached `done` yet.
    bool isBusy() const { return delivered_ != requested_; }
    // No result reaches `done` after this.
    void cancel();

    // Frees a document and its container on the layout thread: a long page takes a while to take
    // apart, which the main thread should not wait for.
    static void discard(litehtml::document::ptr document, std::shared_ptr<WebDocumentContainer> container);

    // Called on the layout thread as litehtml starts to lay a page out, with the page's address and
    // how much of its HTML is laid out: a test holds the step here to stand for a page whose
    // layout runs long, whatever bounds the page's shape.
    using LayoutHook = std::function<void(const std::string& pageURL, std::size_t htmlBytes)>;
    static void setLayoutHookForTesting(LayoutHook hook);

private:
    void runWaiting();
    Result run(Request& request);
    static void callLayoutHook(const std::string& pageURL, std::size_t htmlBytes);
    void deliver(unsigned long long number, Result result);
    void delivered();

    Done done_;
    // Touched only by the layout thread, one layout at a time.
    std::unique_ptr<WebPictureDecoder> decoder_;
    std::map<std::string, std::shared_ptr<_cairo_surface>> pictures_;
    // Set by the main thread, read by the layout thread between the steps of a layout.
    std::atomic<bool> abandoned_ = false;
    // Main thread only.
    unsigned long long requested_ = 0;
    unsigned long long delivered_ = 0;
    bool cancelled_ = false;
    // Shared by both threads.
    std::mutex mutex_;
    std::optional<Request> waiting_;
    unsigned long long waitingNumber_ = 0;
    std::shared_ptr<RunLoop> origin_;
    bool running_ = false;
};

}
