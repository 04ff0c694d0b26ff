/*
 * Loads pages into a view and shows them as they come. A Load, the connection's delegate, decodes
 * the body; on its first text the view commits the page: it records history, starts a fresh
 * PageWork and asks WebPageLayout for layouts, spaced in time and capped at first, while the body
 * grows. Each finished layout is shown in the document view, its missing style sheets and pictures
 * are fetched through WebResourceLoader, and what arrives triggers further layouts. Every callback
 * holds the view weakly and checks that load_ or work_ is still the one it was made for, so a
 * replaced load or page is ignored. The delegate may veto navigations and hears of start, finish
 * and failure.
 */
#include "Platform/UI/WebView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/WebDocumentContainer.h"
#include "Platform/UI/WebDocumentView.h"
#include "Platform/UI/WebFailurePage.h"
#include "Platform/UI/WebForm.h"
#include "Platform/UI/WebFormControls.h"
#include "Platform/UI/WebPageLayout.h"
#include "Platform/UI/WebResourceLoader.h"
#include "Platform/UI/WebTextDecoder.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

std::string lowercase(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127; only ASCII letters
    // change.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The schemes the application registered as its own in its property list.
bool isApplicationScheme(const std::string& scheme)
{
    // Walks CFBundleURLTypes, then each entry's CFBundleURLSchemes; any level that is missing or
    // of the wrong kind is skipped. Callers pass the scheme already lowercased, and the listed
    // ones are lowercased here to match.
    const auto* types = Bundle::main().infoDictionary().find("CFBundleURLTypes");
    const auto* list = types ? types->array() : nullptr;
    if (!list)
        return false;
    for (const auto& type : *list) {
        const auto* entry = type.dictionary() ? type.dictionary()->find("CFBundleURLSchemes") : nullptr;
        const auto* schemes = entry ? entry->array() : nullptr;
        if (!schemes)
            continue;
        for (const auto& own : *schemes) {
            if (own.string() && lowercase(*own.string()) == scheme)
                return true;
        }
    }
    return false;
}

}

// The work on the page on show: what it has asked for besides itself and what has come of it,
// and its layouts.
struct WebView::PageWork {
    ~PageWork()
    {
        // Stops what a replaced page still has in flight; callbacks that come anyway fail the
        // work_ identity check.
        loader->cancel();
        layout->cancel();
    }

    std::shared_ptr<WebResourceLoader> loader;
    std::shared_ptr<WebPageLayout> layout;
    // Every part URL ever asked for, so each is fetched once and its arrival can be told apart as
    // a style sheet or a picture.
    std::map<std::string, WebDocumentContainer::PartKind> kinds;
    // Decoded text by URL, a failed one as an empty string; every layout gets all of them again.
    std::map<std::string, std::string> styleSheets;
    // The page's, which its style sheets fall back on.
    std::string encoding = "UTF-8";
    // Pictures that came and have not been handed to a layout yet.
    std::map<std::string, std::optional<std::string>> newPictures;
    // Something came since the last layout was asked for.
    bool changed = false;
    // The last layout asked for took only the top of what had come.
    bool cutShort = false;
    // The pending layout, if any; layoutScheduled says whether one is waiting.
    DelayedCalls nextLayout;
    bool layoutScheduled = false;
    // When the last layout was asked for, so scheduleLayout can space the next one.
    std::optional<Clock::TimePoint> lastLayout;
    // bodyComplete: the whole body is in; shown: a layout has been put on screen; complete:
    // nothing more will be laid out or loaded.
    bool bodyComplete = false;
    bool shown = false;
    bool complete = false;
    // A page shown in place of one that failed: its failure has been told instead.
    bool reportsFinish = true;
};

// One page's load: gathers the body and hands the end of the load to the view, if it still wants it.
class WebView::Load : public URLConnectionDelegate, public std::enable_shared_from_this<Load> {
public:
    // Holds the view weakly: a load never keeps its view alive.
    explicit Load(std::weak_ptr<WebView> view)
        : view_(std::move(view))
    {
    }

    void connectionWillSendRequestRedirectResponse(
        URLConnection&, const URLRequest& request, const URLResponse&) override
    {
        // The view may drop load_ during the call, which would otherwise free this object
        // mid-call.
        auto keep = shared_from_this();
        if (auto view = view_.lock(); view && view->load_.get() == this)
            view->redirected(*this, request);
    }
    void connectionDidReceiveResponse(URLConnection& connection, const URLResponse& response) override
    {
        url = response.url;
        status = response.statusCode;
        // A new decoder for each response, following its Content-Type.
        text = WebTextDecoder(response.headerField("Content-Type").value_or(""));
        // The connection hands over a redirect it could not follow: one to another scheme.
        auto location = response.headerField("Location");
        // A 3xx with a Location reaching this point was not followed by the connection; the view
        // decides what to do with it.
        if (status >= 300 && status < 400 && location) {
            connection.cancel();
            auto keep = shared_from_this();
            if (auto view = view_.lock(); view && view->load_.get() == this)
                view->redirectedOutside(*location);
        }
    }
    void connectionDidReceiveData(URLConnection&, std::string_view data) override
    {
        auto more = text.decode(data);
        // The timer starts once; when it fires, decideNow picks an encoding and releases whatever
        // text the decoder was holding back.
        if (!text.hasDecided() && !waitingForEncoding_) {
            waitingForEncoding_ = true;
            encodingWait_.after(encodingWaitInterval, [this] { take(text.decideNow()); });
        }
        take(std::move(more));
    }
    void connectionDidFinishLoading(URLConnection&) override
    {
        auto keep = shared_from_this();
        // Flushes the decoder's last text; when that overflows the size cap, the load has already
        // failed.
        if (!append(text.finish()))
            return;
        if (auto view = view_.lock(); view && view->load_.get() == this)
            view->loadFinished(*this);
    }
    void connectionDidFailWithError(URLConnection&, const URLError& error) override { fail(error); }

    // Set by navigate right after this Load is made, as the connection needs the Load as its
    // delegate.
    std::shared_ptr<URLConnection> connection;
    std::optional<URL> url;
    int status = 0;
    WebTextDecoder text { "" };
    // The page's text so far.
    WebPageBody body;
    // Its body is the page on show.
    bool committed = false;

private:
    // A page whose answer names no encoding shows once its first 1,024 bytes have come, or once it
    // has paused this many seconds short of them.
    static constexpr double encodingWaitInterval = 0.5;

    void take(std::string more)
    {
        auto keep = shared_from_this();
        // Pieces the decoder still holds back come out empty and change nothing.
        if (more.empty() || !append(more))
            return;
        if (auto view = view_.lock(); view && view->load_.get() == this)
            view->bodyArrived(*this);
    }
    // False when the text makes the page too large: the load has failed then.
    bool append(const std::string& more)
    {
        // Checked before appending, so the body never exceeds maximumPageBytes; the connection is
        // cancelled and the view is told of a badServerResponse.
        if (body.size() + more.size() > maximumPageBytes) {
            connection->cancel();
            fail(URLError { URLError::badServerResponse, "The page is too large to show." });
            return false;
        }
        body.append(more);
        return true;
    }
    void fail(const URLError& error)
    {
        auto keep = shared_from_this();
        if (auto view = view_.lock(); view && view->load_.get() == this)
            view->loadFailed(error);
    }

    std::weak_ptr<WebView> view_;
    DelayedCalls encodingWait_;
    bool waitingForEncoding_ = false;
};

std::shared_ptr<WebView> WebView::create(const Rect& frame)
{
    // The subviews and the delegate need the view in a shared pointer, which the constructor does
    // not have yet.
    auto view = std::make_shared<WebView>(frame);
    // The scroll view joins once the web view is held by a shared pointer.
    view->addSubview(view->scrollView_);
    view->scrollView_->addSubview(view->documentView_);
    // Aliasing constructor: shares ownership of the view while pointing at its ScrollViewDelegate
    // base.
    view->scrollView_->setDelegate(
        std::shared_ptr<ScrollViewDelegate>(view, static_cast<ScrollViewDelegate*>(view.get())));
    return view;
}

WebView::WebView(const Rect& frame)
    : View(frame)
    , scrollView_(ScrollView::create(bounds()))
    , documentView_(WebDocumentView::create())
    , formControls_(std::make_unique<WebFormControls>())
{
    // No background until a page is shown; show sets the page's canvas colour.
    scrollView_->setBackgroundColor(std::nullopt);
}

WebView::~WebView()
{
    // Then the document view drops the document before it is handed to WebPageLayout::discard with
    // its container.
    if (load_)
        load_->connection->cancel();
    auto document = documentView_->document();
    documentView_->setDocument(nullptr, nullptr, 1, nullptr);
    WebPageLayout::discard(std::move(document), std::move(container_));
}

bool WebView::isLoading() const
{
    // True while a body is still arriving or the page's parts and layouts are unfinished.
    return load_ || (work_ && !work_->complete);
}

void WebView::loadRequest(URLRequest request)
{
    navigate(std::move(request), WebViewNavigationType::Other);
}

void WebView::loadHTMLStringBaseURL(const std::string& html, const URL& baseURL)
{
    // No delegate question or connection here; request_ is the base URL, so a later reload fetches
    // that address rather than this string.
    stopLoading();
    request_ = URLRequest(baseURL);
    showHTML(html, baseURL);
    startDeadline();
}

void WebView::reload()
{
    if (request_)
        navigate(*request_, WebViewNavigationType::Reload);
}

void WebView::followLink(const std::string& href)
{
    // Resolved against the page's container; failing that, against the request's URL.
    std::string address = container_ ? container_->absoluteURL(href) : href;
    if (address.empty() && request_)
        if (auto resolved = request_->url.resolve(href))
            address = resolved->string();
    // A link within the page itself has nothing to load.
    if (pageURL_ && address.find('#') != std::string::npos) {
        auto shown = pageURL_->string();
        shown = shown.substr(0, shown.find('#'));
        if (address.substr(0, address.find('#')) == shown)
            return;
    }
    open(address, WebViewNavigationType::LinkClicked);
}

void WebView::goBack()
{
    // history_.back() is the page on show; commit pops it when the BackForward load commits, e.g.
    // [A, B] becomes [A].
    if (canGoBack())
        navigate(URLRequest(history_[history_.size() - 2]), WebViewNavigationType::BackForward);
}

void WebView::setScalesPageToFit(bool scales)
{
    if (scales == scalesPageToFit_)
        return;
    scalesPageToFit_ = scales;
    // A page no wider than the view looks the same either way; one still loading takes the new
    // choice with its next layout in any case.
    const auto& document = documentView_->document();
    // Zoom other than 1 means the page was scaled to fit; a document wider than the view would be.
    const bool wider = document && (documentView_->zoom() != 1 || document->width() > bounds().size.width);
    if (work_ && (wider || isLoading()))
        layOutPage();
}

void WebView::open(const std::string& address, WebViewNavigationType type)
{
    // An address URL::parse rejects may still have a scheme the application handles.
    if (auto url = URL::parse(address))
        navigate(URLRequest(*url), type);
    else
        openOutside(address, type);
}

void WebView::openOutside(const std::string& address, WebViewNavigationType type)
{
    const auto colon = address.find(':');
    // Without a scheme before a colon there is nothing to open.
    if (colon == std::string::npos || colon == 0)
        return;
    const std::string scheme = lowercase(address.substr(0, colon));
    auto delegate = liveDelegate();
    if (delegate && !delegate->webViewShouldOpenOutsideURLNavigationType(*this, address, type))
        return;
    // Only schemes the application registered are passed on; others are dropped silently after the
    // delegate agreed.
    if (isApplicationScheme(scheme))
        (void)Application::shared().openURLFromSystem(address);
}

void WebView::navigate(URLRequest request, WebViewNavigationType type)
{
    auto delegate = liveDelegate();
    // The delegate may refuse, leaving the current load and page untouched.
    if (delegate && !delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, type))
        return;
    // Ends the previous load before load_ is replaced.
    stopLoading();
    request_ = request;
    loadType_ = type;
    load_ = std::make_shared<Load>(std::static_pointer_cast<WebView>(shared_from_this()));
    load_->connection = URLConnection::create(std::move(request), load_);
    load_->connection->start();
    startDeadline();
    if (delegate)
        delegate->webViewDidStartLoad(*this);
}

void WebView::stopLoading()
{
    deadline_.cancelAll();
    if (load_) {
        load_->connection->cancel();
        // A committed body is kept in html_, so later layouts (a resize, a new scaling) still have
        // the page's text.
        if (load_->committed)
            html_ = std::move(load_->body);
        load_.reset();
    }
    // Marked complete: no layout is scheduled again and finishIfComplete reports nothing
    // afterwards.
    if (work_ && !work_->complete) {
        work_->loader->cancel();
        work_->nextLayout.cancelAll();
        work_->layoutScheduled = false;
        work_->complete = true;
    }
}

void WebView::startDeadline()
{
    deadline_.cancelAll();
    // One deadline covers the body and the page's parts alike; the pending one is replaced.
    deadline_.after(pageTimeoutInterval_, [this] { deadlinePassed(); });
}

void WebView::deadlinePassed()
{
    if (!isLoading())
        return;
    // Nothing on show yet: the failure page replaces it.
    if (load_ && !load_->committed) {
        loadFailed(URLError { URLError::timedOut, "The page took too long to load." });
        return;
    }
    // With load_ gone the body had ended and only parts were still loading, so the page is
    // reported finished; otherwise it is reported timed out with what came shown.
    const bool bodyEnded = !load_;
    // What came since the last layout is kept on show too.
    const bool unshown = work_->layoutScheduled;
    stopLoading();
    if (unshown)
        layOutPage();
    auto delegate = liveDelegate();
    if (!delegate || !work_->reportsFinish)
        return;
    if (bodyEnded)
        delegate->webViewDidFinishLoad(*this);
    else
        delegate->webViewDidFailLoadWithError(
            *this, URLError { URLError::timedOut, "The page took too long to load." });
}

void WebView::redirected(Load& load, const URLRequest& request)
{
    auto delegate = liveDelegate();
    // With no delegate, or one that agrees, the connection follows the redirect on its own.
    if (!delegate
        || delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, WebViewNavigationType::Other))
        return;
    // The delegate may have stopped this load or started another meanwhile.
    if (load_.get() != &load)
        return;
    stopLoading();
    delegate->webViewDidFailLoadWithError(
        *this, URLError { URLError::cancelled, "The page's redirect was not followed." });
}

void WebView::redirectedOutside(const std::string& location)
{
    // The connection was cancelled already by the Load; only the view's hold on it ends here.
    load_.reset();
    openOutside(location, WebViewNavigationType::Other);
    if (auto delegate = liveDelegate())
        delegate->webViewDidFailLoadWithError(
            *this, URLError { URLError::cancelled, "The page led out of the web view." });
}

void WebView::bodyArrived(Load& load)
{
    // A failure's own page is not shown: the failure is, once the body has ended.
    if (load.status >= 400)
        return;
    // The first text commits the page; later text only asks for another layout.
    if (!load.committed)
        commit(load);
    scheduleLayout();
}

void WebView::commit(Load& load)
{
    // The URL after any redirects, falling back to the requested one.
    const URL url = load.url.value_or(request_->url);
    request_->url = url;
    // Going back drops the page on show; any other load adds its URL unless it repeats the last
    // entry.
    if (loadType_ == WebViewNavigationType::BackForward && canGoBack())
        history_.pop_back();
    else if (history_.empty() || !(history_.back() == url))
        history_.push_back(url);
    load.committed = true;
    startPage(url, Outcome::Finished);
    // Style sheets without an encoding of their own decode with the page's.
    work_->encoding = load.text.encoding();
}

void WebView::loadFinished(Load& load)
{
    // The error body was never committed (bodyArrived skips it); a failure page takes its place.
    if (load.status >= 400) {
        request_->url = load.url.value_or(request_->url);
        const std::string why = "The server answered with status " + std::to_string(load.status) + ".";
        load_.reset();
        showFailure(why);
        if (auto delegate = liveDelegate())
            delegate->webViewDidFailLoadWithError(*this, URLError { URLError::badServerResponse, why });
        return;
    }
    if (!load.committed)
        commit(load);
    // The body moves out of the Load before load_ is reset, which may free the Load.
    html_ = std::move(load.body);
    load_.reset();
    work_->bodyComplete = true;
    layOutPage();
}

void WebView::loadFailed(const URLError& error)
{
    load_.reset();
    showFailure(WebFailurePage::reason(error));
    if (auto delegate = liveDelegate())
        delegate->webViewDidFailLoadWithError(*this, error);
}

void WebView::showFailure(const std::string& why)
{
    const std::string address = request_ ? request_->url.string() : std::string();
    auto base = URL::parse(address);
    // The loopback address is the base when there is no usable request address.
    if (!base)
        base = URL::parse("http://127.0.0.1/");
    showHTML(WebFailurePage::html(why, address), *base, Outcome::Failed);
}

void WebView::startPage(const URL& url, Outcome outcome)
{
    // The old PageWork goes first, so its destructor cancels its loads before the new one starts.
    work_.reset();
    work_ = std::make_unique<PageWork>();
    work_->loader = WebResourceLoader::create(partTimeoutInterval_);
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    auto* work = work_.get();
    // The raw work pointer only identifies the page; it is compared, never dereferenced.
    work_->layout = WebPageLayout::create([weak, work](WebLaidOutPage laidOut) {
        if (auto view = weak.lock(); view && view->work_.get() == work)
            view->pageLaidOut(laidOut);
    });
    work_->reportsFinish = outcome == Outcome::Finished;
    html_ = {};
    pageURL_ = url;
}

void WebView::showHTML(std::string html, const URL& url, Outcome outcome)
{
    startPage(url, outcome);
    // The whole text is there at once, so the first layout has the body complete.
    html_ = WebPageBody(std::move(html));
    work_->bodyComplete = true;
    layOutPage();
}

void WebView::scheduleLayout()
{
    // Only one layout waits at a time, and none once the page is complete.
    if (!work_ || work_->complete || work_->layoutScheduled)
        return;
    // With no layout yet, since equals the interval and the delay is 0; one asked for a quarter of
    // the interval ago waits the remaining three quarters.
    const double since = work_->lastLayout ? Clock::seconds(Clock::now() - *work_->lastLayout)
                                           : progressiveLayoutInterval;
    work_->layoutScheduled = true;
    work_->nextLayout.after(std::max(0.0, progressiveLayoutInterval - since), [this] { layOutPage(); });
}

void WebView::layOutPage()
{
    if (!work_ || !pageURL_)
        return;
    work_->nextLayout.cancelAll();
    work_->layoutScheduled = false;
    work_->changed = false;
    work_->lastLayout = Clock::now();
    WebPageLayout::Request request;
    // While a committed load is still arriving its body is the page; otherwise html_ is.
    auto& body = load_ && load_->committed ? load_->body : html_;
    request.html = body.pieces();
    // Until the page's first part is on show, a layout asked for meanwhile takes the waiting one's
    // place, and no more of the page either.
    if (!work_->shown)
        request.htmlLimit = firstLayoutBytes;
    // cutShort makes pageLaidOut ask for the rest afterwards.
    work_->cutShort = body.size() > request.htmlLimit;
    request.pageURL = pageURL_->string();
    request.viewport = bounds().size;
    request.scalesPageToFit = scalesPageToFit_;
    // A page shown for the first time shows its top.
    request.visible = work_->shown ? scrollView_->bounds() : Rect { { 0, 0 }, bounds().size };
    request.scale = contentScaleFactor();
    request.styleSheets = work_->styleSheets;
    // Pictures go to one layout only; the moved-from map is cleared so the next layout gets only
    // newer ones.
    request.pictures = std::move(work_->newPictures);
    work_->newPictures.clear();
    // layoutSubviews compares against this to lay out again when the width changes.
    laidOutWidth_ = request.viewport.width;
    work_->layout->layOut(std::move(request));
}

void WebView::pageLaidOut(WebLaidOutPage& laidOut)
{
    if (!laidOut.document) {
        // No document means either no thread to lay out on or a page the layout gave up on.
        refusePage(laidOut.noLayoutThread ? "The page could not be laid out." : "The page is too complex to show.");
        return;
    }
    show(laidOut);
    // Missing parts are looked for only while loading is still on.
    if (!work_->complete)
        loadMissingParts(laidOut);
    // The rest of what had come shows next, even if nothing more comes to ask for it; at once when
    // nothing more is coming (the body has ended, or loading has stopped).
    if (work_->cutShort && (work_->bodyComplete || work_->complete))
        layOutPage();
    else if (work_->cutShort)
        scheduleLayout();
    finishIfComplete();
}

void WebView::show(WebLaidOutPage& laidOut)
{
    // Form values survive the rebuild of the controls for the new layout.
    const auto state = formControls_->state();
    formControls_->clear();
    auto previousDocument = documentView_->document();
    auto previousContainer = std::move(container_);
    container_ = laidOut.container;
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    container_->setAnchorClicked([weak](const std::string& url) {
        if (auto view = weak.lock())
            view->followLink(url);
    });
    page_ = std::move(laidOut.text);
    const auto& document = laidOut.document;
    documentView_->setDocument(document, container_, laidOut.zoom, laidOut.culling, std::move(laidOut.tiles));
    // The previous document is discarded only after the document view has let go of it.
    WebPageLayout::discard(std::move(previousDocument), std::move(previousContainer));
    scrollView_->setBackgroundColor(documentView_->canvasColour());
    scrollView_->setContentSize(documentView_->frame().size);
    {
        // The controls are built under the document lock, as drawing and changing the document
        // need it.
        auto lock = documentView_->lockDocument();
        formControls_->build(document, *documentView_, laidOut.zoom, [weak](const auto& form, const auto& submitter) {
            if (auto view = weak.lock())
                view->submitForm(form, submitter);
        });
    }
    formControls_->restore(state);
    // Only the first layout of a page resets the scroll; later ones keep the reader's place.
    if (!work_->shown)
        scrollView_->setContentOffset({ 0, 0 });
    work_->shown = true;
    documentView_->showTilesNear(scrollView_->bounds());
}

void WebView::refusePage(const std::string& why)
{
    if (load_) {
        load_->connection->cancel();
        load_.reset();
    }
    // A failure's own page that cannot be shown either would only fail again in its place.
    if (!work_->reportsFinish) {
        stopLoading();
        return;
    }
    showFailure(why);
    if (auto delegate = liveDelegate())
        delegate->webViewDidFailLoadWithError(*this, URLError { URLError::badServerResponse, why });
}

void WebView::loadMissingParts(const WebLaidOutPage& laidOut)
{
    std::vector<std::string> wanted;
    for (const auto& part : laidOut.missingParts) {
        // emplace fails for URLs asked for before, so each part is requested once per page.
        if (work_->kinds.emplace(part.url, part.kind).second)
            wanted.push_back(part.url);
    }
    if (wanted.empty())
        return;
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    auto* work = work_.get();
    work_->loader->load(
        wanted,
        [weak, work](const std::string& url, std::optional<std::string> bytes, const std::string& contentType) {
            if (auto view = weak.lock(); view && view->work_.get() == work)
                view->partArrived(url, std::move(bytes), contentType);
        },
        [weak, work] {
            if (auto view = weak.lock(); view && view->work_.get() == work)
                view->partsIdle();
        });
}

void WebView::partArrived(const std::string& url, std::optional<std::string> bytes, const std::string& contentType)
{
    // A style sheet that fails to arrive counts as empty; a picture's failure is kept as an empty
    // optional for the layout.
    if (work_->kinds[url] == WebDocumentContainer::PartKind::StyleSheet)
        work_->styleSheets[url] = bytes ? WebTextDecoder::decodeStyleSheet(*bytes, contentType, work_->encoding) : "";
    else
        work_->newPictures[url] = std::move(bytes);
    // changed lets partsIdle and finishIfComplete know a layout is still owed.
    work_->changed = true;
    scheduleLayout();
}

void WebView::partsIdle()
{
    // Style sheets can name more pictures: lay the page out with what came at once, then ask again.
    if (work_->changed && !work_->complete)
        layOutPage();
    finishIfComplete();
}

void WebView::finishIfComplete()
{
    const auto& work = *work_;
    // Complete only once the body has ended, no layout is owed, waiting or running, and no part is
    // loading.
    if (work.complete || !work.bodyComplete || work.changed || work.layoutScheduled || work.layout->isBusy()
        || work.loader->isLoading())
        return;
    pageComplete();
}

void WebView::pageComplete()
{
    work_->complete = true;
    deadline_.cancelAll();
    // While another load is in flight no finish is reported, nor for a failure page, whose failure
    // was reported already.
    if (auto delegate = liveDelegate(); delegate && !load_ && work_->reportsFinish)
        delegate->webViewDidFinishLoad(*this);
}

void WebView::submitForm(
    const std::shared_ptr<litehtml::element>& form, const std::shared_ptr<litehtml::element>& submitter)
{
    if (!form || !container_)
        return;
    const char* action = form->get_attr("action");
    const char* method = form->get_attr("method");
    const char* enctype = form->get_attr("enctype");
    // An empty or missing action submits to the page itself.
    std::string target = action && *action ? container_->absoluteURL(action) : pageURL_->string();
    const Data random = SecureRandom::bytes(12);
    std::string boundary = "----PelmoForm";
    // Each of the 12 random bytes gives its low four bits as one hex digit.
    for (auto byte : random)
        boundary += "0123456789abcdef"[byte & 15];
    const auto submission = WebForm::submission(std::move(target), method ? method : "get", enctype ? enctype : "",
        formControls_->fieldsOf(form, submitter), boundary);
    auto url = URL::parse(submission.url);
    // A target URL::parse rejects is offered outside the view.
    if (!url) {
        openOutside(submission.url, WebViewNavigationType::FormSubmitted);
        return;
    }
    URLRequest request(*url);
    request.method = submission.method;
    request.body = submission.body;
    if (!submission.contentType.empty())
        request.headerFields.emplace_back("Content-Type", submission.contentType);
    navigate(std::move(request), WebViewNavigationType::FormSubmitted);
}

std::string WebView::title() const
{
    return container_ ? container_->title() : std::string();
}

std::optional<Rect> WebView::frameOfElement(std::string_view selector) const
{
    return documentView_->frameOfElement(selector);
}

std::optional<Rect> WebView::frameOfLink(std::string_view text) const
{
    return documentView_->frameOfLink(text);
}

std::size_t WebView::partsRequested() const
{
    return work_ ? work_->loader->partsRequested() : 0;
}

void WebView::scrollViewDidScroll(ScrollView& scrollView)
{
    documentView_->showTilesNear(scrollView.bounds());
}

void WebView::layoutSubviews()
{
    scrollView_->setFrame(bounds());
    // Layouts depend on the view's width; a change of height alone only changes which tiles show.
    if (work_ && bounds().size.width != laidOutWidth_)
        layOutPage();
    documentView_->showTilesNear(scrollView_->bounds());
}

}
