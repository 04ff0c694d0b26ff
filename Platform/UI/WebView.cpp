#include "Platform/UI/WebView.h"

#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"

namespace platform {

namespace {

constexpr double margin = 8.0;
constexpr double linkHeight = 32.0;

}

// One page's load: gathers the body and hands the end of the load to the view, if it still wants it.
class WebView::Load : public URLConnectionDelegate, public std::enable_shared_from_this<Load> {
public:
    explicit Load(std::weak_ptr<WebView> view)
        : view_(std::move(view))
    {
    }

    void connectionDidReceiveResponse(URLConnection&, const URLResponse& response) override { url = response.url; }
    void connectionDidReceiveData(URLConnection& connection, std::string_view data) override
    {
        if (body.size() + data.size() > maximumPageBytes) {
            connection.cancel();
            fail(URLError { URLError::badServerResponse, "The page is too large to show" });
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
    return view;
}

WebView::WebView(const Rect& frame)
    : View(frame)
    , scrollView_(ScrollView::create(bounds()))
{
    scrollView_->setBackgroundColor(std::nullopt);
}

WebView::~WebView()
{
    if (load_)
        load_->connection->cancel();
}

void WebView::loadRequest(URLRequest request)
{
    navigate(std::move(request), WebViewNavigationType::Other);
}

void WebView::followLink(const std::string& href)
{
    // Only http and https pages load here; other schemes have nothing to show them.
    auto target = request_ ? request_->url.resolve(href) : URL::parse(href);
    if (target)
        navigate(URLRequest(*target), WebViewNavigationType::LinkClicked);
}

void WebView::goBack()
{
    if (canGoBack())
        navigate(URLRequest(history_[history_.size() - 2]), WebViewNavigationType::BackForward);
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
    if (!load_)
        return;
    load_->connection->cancel();
    load_.reset();
}

void WebView::loadFinished(Load& load)
{
    const URL url = load.url.value_or(request_->url);
    request_->url = url;
    if (loadType_ == WebViewNavigationType::BackForward && canGoBack())
        history_.pop_back();
    else
        history_.push_back(url);
    page_ = WebPageText::parse(load.body);
    load_.reset();
    showPage();
    if (auto delegate = liveDelegate())
        delegate->webViewDidFinishLoad(*this);
}

void WebView::loadFailed(const URLError& error)
{
    load_.reset();
    if (auto delegate = liveDelegate())
        delegate->webViewDidFailLoadWithError(*this, error);
}

void WebView::showPage()
{
    for (const auto& view : std::vector(scrollView_->subviews()))
        view->removeFromSuperview();
    const double width = bounds().size.width - 2 * margin;
    double y = margin;
    const auto addText = [&](const std::string& text, Font font) {
        auto label = Label::create({ margin, y, width, 0 });
        label->setBackgroundColor(std::nullopt);
        label->setNumberOfLines(0);
        label->setFont(std::move(font));
        label->setText(text);
        label->setFrame({ margin, y, width, label->sizeThatFits({ width, 100000 }).height });
        scrollView_->addSubview(label);
        y += label->frame().size.height + margin;
    };
    if (!page_.title.empty())
        addText(page_.title, Font::boldSystemFont(20));
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    for (const auto& block : page_.blocks) {
        if (block.link.empty()) {
            addText(block.text, Font::systemFont(15));
            continue;
        }
        auto link = Button::create(ButtonType::Custom, { margin, y, width, linkHeight });
        link->setTitle(block.text, ControlState::Normal);
        link->setTitleColor(Color { 0.0, 0.3, 0.8, 1 }, ControlState::Normal);
        link->titleLabel().setTextAlignment(TextAlignment::Left);
        link->setAccessibilityLabel(block.text);
        link->addAction(
            [weak, href = block.link](Control&) {
                if (auto view = weak.lock())
                    view->followLink(href);
            },
            ControlEvents::TouchUpInside);
        scrollView_->addSubview(link);
        y += linkHeight + margin;
    }
    scrollView_->setContentSize({ bounds().size.width, y });
    scrollView_->setContentOffset({ 0, 0 });
}

void WebView::layoutSubviews()
{
    scrollView_->setFrame(bounds());
}

}
