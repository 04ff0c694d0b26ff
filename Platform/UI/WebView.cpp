#include "Platform/UI/WebView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/WebDocumentContainer.h"
#include "Platform/UI/WebDocumentView.h"
#include "Platform/UI/WebForm.h"
#include "Platform/UI/WebFormControls.h"
#include "Platform/UI/WebResourceLoader.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace platform {

namespace {

// The colour of the page's canvas, below and beside its content: the root's background, or the
// body's when the root has none (as CSS carries it up), or white.
Color canvasColour(const litehtml::document::ptr& document)
{
    const auto root = document->root();
    for (const auto& element : { root, root ? root->select_one(std::string("body")) : nullptr }) {
        const auto* background = element ? element->get_background(true) : nullptr;
        if (background && background->m_color.alpha > 0) {
            const auto& colour = background->m_color;
            return { colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0 };
        }
    }
    return Color::white(1);
}

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string failureReason(const URLError& error)
{
    switch (error.code) {
    case URLError::notConnectedToInternet:
        return "There is no connection to the internet.";
    case URLError::cannotFindHost:
        return "The server's name could not be found.";
    case URLError::cannotConnectToHost:
        return "The server refused the connection.";
    case URLError::timedOut:
        return "The server did not answer in time.";
    case URLError::networkConnectionLost:
        return "The connection was lost before the page came.";
    case URLError::secureConnectionFailed:
        return "A secure connection to the server could not be made.";
    case URLError::httpTooManyRedirects:
        return "The server sent the page round in circles.";
    default:
        return error.description.empty() ? "The page could not be loaded." : error.description;
    }
}

// The schemes the application registered as its own in its property list.
bool isApplicationScheme(const std::string& scheme)
{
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

// What the page has asked for besides itself, and what has come of it.
struct WebView::Parts {
    std::shared_ptr<WebResourceLoader> loader;
    std::map<std::string, WebDocumentContainer::PartKind> kinds;
    std::map<std::string, std::string> styleSheets;
    std::map<std::string, std::optional<Image>> pictures;
    bool complete = false;
    // A page shown in place of one that failed: its failure has been told instead.
    bool reportsFinish = true;
};

// One page's load: gathers the body and hands the end of the load to the view, if it still wants it.
class WebView::Load : public URLConnectionDelegate, public std::enable_shared_from_this<Load> {
public:
    explicit Load(std::weak_ptr<WebView> view)
        : view_(std::move(view))
    {
    }

    void connectionWillSendRequestRedirectResponse(
        URLConnection&, const URLRequest& request, const URLResponse&) override
    {
        auto keep = shared_from_this();
        if (auto view = view_.lock(); view && view->load_.get() == this)
            view->redirected(*this, request);
    }
    void connectionDidReceiveResponse(URLConnection& connection, const URLResponse& response) override
    {
        url = response.url;
        status = response.statusCode;
        // The connection hands over a redirect it could not follow: one to another scheme.
        auto location = response.headerField("Location");
        if (status >= 300 && status < 400 && location) {
            connection.cancel();
            auto keep = shared_from_this();
            if (auto view = view_.lock(); view && view->load_.get() == this)
                view->redirectedOutside(*location);
        }
    }
    void connectionDidReceiveData(URLConnection& connection, std::string_view data) override
    {
        if (body.size() + data.size() > maximumPageBytes) {
            connection.cancel();
            fail(URLError { URLError::badServerResponse, "The page is too large to show." });
            return;
        }
        body += data;
    }
    void connectionDidFinishLoading(URLConnection&) override
    {
        auto keep = shared_from_this();
        if (auto view = view_.lock(); view && view->load_.get() == this)
            view->loadFinished(*this);
    }
    void connectionDidFailWithError(URLConnection&, const URLError& error) override { fail(error); }

    std::shared_ptr<URLConnection> connection;
    std::optional<URL> url;
    int status = 0;
    std::string body;

private:
    void fail(const URLError& error)
    {
        auto keep = shared_from_this();
        if (auto view = view_.lock(); view && view->load_.get() == this)
            view->loadFailed(error);
    }

    std::weak_ptr<WebView> view_;
};

std::shared_ptr<WebView> WebView::create(const Rect& frame)
{
    auto view = std::make_shared<WebView>(frame);
    // The scroll view joins once the web view is held by a shared pointer.
    view->addSubview(view->scrollView_);
    view->scrollView_->addSubview(view->documentView_);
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
    scrollView_->setBackgroundColor(std::nullopt);
}

WebView::~WebView()
{
    if (load_)
        load_->connection->cancel();
    if (parts_)
        parts_->loader->cancel();
}

bool WebView::isLoading() const
{
    return load_ || (parts_ && !parts_->complete);
}

void WebView::loadRequest(URLRequest request)
{
    navigate(std::move(request), WebViewNavigationType::Other);
}

void WebView::loadHTMLStringBaseURL(const std::string& html, const URL& baseURL)
{
    stopLoading();
    request_ = URLRequest(baseURL);
    showHTML(html, baseURL);
}

void WebView::reload()
{
    if (request_)
        navigate(*request_, WebViewNavigationType::Reload);
}

void WebView::followLink(const std::string& href)
{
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
    if (canGoBack())
        navigate(URLRequest(history_[history_.size() - 2]), WebViewNavigationType::BackForward);
}

void WebView::setScalesPageToFit(bool scales)
{
    if (scales == scalesPageToFit_)
        return;
    scalesPageToFit_ = scales;
    if (container_)
        layOutPage();
}

void WebView::open(const std::string& address, WebViewNavigationType type)
{
    if (auto url = URL::parse(address))
        navigate(URLRequest(*url), type);
    else
        openOutside(address, type);
}

void WebView::openOutside(const std::string& address, WebViewNavigationType type)
{
    const auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return;
    const std::string scheme = lowercase(address.substr(0, colon));
    auto delegate = liveDelegate();
    if (delegate && !delegate->webViewShouldOpenOutsideURLNavigationType(*this, address, type))
        return;
    if (isApplicationScheme(scheme))
        (void)Application::shared().openURLFromSystem(address);
}

void WebView::navigate(URLRequest request, WebViewNavigationType type)
{
    auto delegate = liveDelegate();
    if (delegate && !delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, type))
        return;
    stopLoading();
    request_ = request;
    loadType_ = type;
    load_ = std::make_shared<Load>(std::static_pointer_cast<WebView>(shared_from_this()));
    load_->connection = URLConnection::create(std::move(request), load_);
    load_->connection->start();
    if (delegate)
        delegate->webViewDidStartLoad(*this);
}

void WebView::stopLoading()
{
    if (load_) {
        load_->connection->cancel();
        load_.reset();
    }
    if (parts_ && !parts_->complete) {
        parts_->loader->cancel();
        parts_->complete = true;
    }
}

void WebView::redirected(Load& load, const URLRequest& request)
{
    auto delegate = liveDelegate();
    if (!delegate
        || delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, WebViewNavigationType::Other))
        return;
    // The delegate may have stopped this load or started another meanwhile.
    if (load_.get() != &load)
        return;
    load_->connection->cancel();
    load_.reset();
    delegate->webViewDidFailLoadWithError(
        *this, URLError { URLError::cancelled, "The page's redirect was not followed." });
}

void WebView::redirectedOutside(const std::string& location)
{
    load_.reset();
    openOutside(location, WebViewNavigationType::Other);
    if (auto delegate = liveDelegate())
        delegate->webViewDidFailLoadWithError(
            *this, URLError { URLError::cancelled, "The page led out of the web view." });
}

void WebView::loadFinished(Load& load)
{
    const URL url = load.url.value_or(request_->url);
    request_->url = url;
    if (load.status >= 400) {
        const std::string why = "The server answered with status " + std::to_string(load.status) + ".";
        load_.reset();
        showFailure(why);
        if (auto delegate = liveDelegate())
            delegate->webViewDidFailLoadWithError(*this, URLError { URLError::badServerResponse, why });
        return;
    }
    if (loadType_ == WebViewNavigationType::BackForward && canGoBack())
        history_.pop_back();
    else if (history_.empty() || !(history_.back() == url))
        history_.push_back(url);
    std::string body = std::move(load.body);
    load_.reset();
    showHTML(std::move(body), url);
}

void WebView::loadFailed(const URLError& error)
{
    load_.reset();
    showFailure(failureReason(error));
    if (auto delegate = liveDelegate())
        delegate->webViewDidFailLoadWithError(*this, error);
}

void WebView::showFailure(const std::string& why)
{
    const std::string address = request_ ? request_->url.string() : std::string();
    const std::string html = "<html><head><title>Cannot open the page</title></head>"
                             "<body style=\"font-family: sans-serif; margin: 16px; color: #333333\">"
                             "<h3>Cannot open the page</h3><p>"
        + escaped(why) + "</p><p style=\"color: #777777; font-size: 12px\">" + escaped(address) + "</p></body></html>";
    auto base = URL::parse(address);
    if (!base)
        base = URL::parse("http://127.0.0.1/");
    showHTML(html, *base, Outcome::Failed);
}

void WebView::showHTML(std::string html, const URL& url, Outcome outcome)
{
    if (parts_)
        parts_->loader->cancel();
    parts_ = std::make_unique<Parts>();
    parts_->loader = WebResourceLoader::create(partTimeoutInterval_);
    parts_->reportsFinish = outcome == Outcome::Finished;
    html_ = std::move(html);
    pageURL_ = url;
    page_ = WebPageText::parse(html_);
    formControls_->clear();
    if (!layOutPage()) {
        const std::string why = "The page is nested too deeply to show.";
        showFailure(why);
        if (auto delegate = liveDelegate(); delegate && outcome == Outcome::Finished)
            delegate->webViewDidFailLoadWithError(*this, URLError { URLError::badServerResponse, why });
        return;
    }
    scrollView_->setContentOffset({ 0, 0 });
    loadMissingParts();
}

bool WebView::layOutPage()
{
    if (!pageURL_)
        return false;
    const auto state = formControls_->state();
    const Size size = bounds().size;
    laidOutWidth_ = size.width;
    auto container = std::make_shared<WebDocumentContainer>(
        pageURL_->string(), static_cast<int>(size.width), static_cast<int>(size.height));
    for (const auto& [url, text] : parts_->styleSheets)
        container->setStyleSheet(url, text);
    for (const auto& [url, picture] : parts_->pictures)
        container->setPicture(url, picture);
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    container->setAnchorClicked([weak](const std::string& url) {
        if (auto view = weak.lock())
            view->followLink(url);
    });
    auto document = container->layOut(html_);
    if (!document)
        return false;
    double zoom = size.width > 0 && container->layoutWidth() > 0 ? size.width / container->layoutWidth() : 1.0;
    if (document && scalesPageToFit_ && document->width() * zoom > size.width && size.width > 0) {
        zoom = size.width / document->width();
        container->render(*document, document->width());
    }
    container_ = container;
    documentView_->setDocument(document, container, zoom);
    scrollView_->setBackgroundColor(canvasColour(document));
    scrollView_->setContentSize(documentView_->frame().size);
    formControls_->build(document, *documentView_, zoom, [weak](const auto& form, const auto& submitter) {
        if (auto view = weak.lock())
            view->submitForm(form, submitter);
    });
    formControls_->restore(state);
    documentView_->showTilesNear(scrollView_->bounds());
    return true;
}

void WebView::loadMissingParts()
{
    std::vector<std::string> wanted;
    for (const auto& part : container_->missingParts()) {
        if (parts_->kinds.emplace(part.url, part.kind).second)
            wanted.push_back(part.url);
    }
    if (wanted.empty()) {
        pageComplete();
        return;
    }
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    auto* parts = parts_.get();
    parts_->loader->load(
        wanted,
        [weak, parts](const std::string& url, std::optional<std::string> bytes) {
            if (auto view = weak.lock(); view && view->parts_.get() == parts)
                view->partArrived(url, std::move(bytes));
        },
        [weak, parts] {
            auto view = weak.lock();
            if (!view || view->parts_.get() != parts)
                return;
            // Style sheets can name more pictures: lay the page out with what came, then ask again.
            view->layOutPage();
            view->loadMissingParts();
        });
}

void WebView::partArrived(const std::string& url, std::optional<std::string> bytes)
{
    if (parts_->kinds[url] == WebDocumentContainer::PartKind::StyleSheet) {
        parts_->styleSheets[url] = bytes.value_or("");
        return;
    }
    std::optional<Image> picture;
    if (bytes)
        picture = Image::fromData(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    parts_->pictures[url] = std::move(picture);
}

void WebView::pageComplete()
{
    if (parts_->complete)
        return;
    parts_->complete = true;
    if (auto delegate = liveDelegate(); delegate && !load_ && parts_->reportsFinish)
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
    std::string target = action && *action ? container_->absoluteURL(action) : pageURL_->string();
    const Data random = SecureRandom::bytes(12);
    std::string boundary = "----PelmoForm";
    for (auto byte : random)
        boundary += "0123456789abcdef"[byte & 15];
    const auto submission = WebForm::submission(std::move(target), method ? method : "get", enctype ? enctype : "",
        formControls_->fieldsOf(form, submitter), boundary);
    auto url = URL::parse(submission.url);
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
    const auto& document = documentView_->document();
    if (!document || !document->root())
        return std::nullopt;
    auto found = document->root()->select_one(std::string(selector));
    return found ? std::optional(frameOf(found)) : std::nullopt;
}

std::optional<Rect> WebView::frameOfLink(std::string_view text) const
{
    const auto& document = documentView_->document();
    if (!document || !document->root())
        return std::nullopt;
    for (const auto& link : document->root()->select_all(std::string("a"))) {
        litehtml::tstring shown;
        link->get_text(shown);
        const auto first = shown.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && shown.substr(first, shown.find_last_not_of(" \t\r\n") - first + 1) == text)
            return frameOf(link);
    }
    return std::nullopt;
}

Rect WebView::frameOf(const std::shared_ptr<litehtml::element>& element) const
{
    auto box = element->get_placement();
    // An inline element has no box of its own: its first line's piece is where it shows.
    litehtml::position::vector pieces;
    if (box.width == 0 && box.height == 0 && element->parent()) {
        element->get_inline_boxes(pieces);
        if (!pieces.empty()) {
            const auto parent = element->parent()->get_placement();
            box = pieces.front();
            box.x += parent.x;
            box.y += parent.y;
        }
    }
    const double zoom = documentView_->zoom();
    return Rect { box.x * zoom, box.y * zoom, box.width * zoom, box.height * zoom };
}

std::size_t WebView::partsRequested() const
{
    return parts_ ? parts_->loader->partsRequested() : 0;
}

void WebView::scrollViewDidScroll(ScrollView& scrollView)
{
    documentView_->showTilesNear(scrollView.bounds());
}

void WebView::layoutSubviews()
{
    scrollView_->setFrame(bounds());
    if (container_ && bounds().size.width != laidOutWidth_)
        layOutPage();
    documentView_->showTilesNear(scrollView_->bounds());
}

}
