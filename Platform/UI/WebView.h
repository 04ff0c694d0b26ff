#pragma once

#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/URLRequest.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"
#include "Platform/UI/WebPageBody.h"
#include "Platform/UI/WebPageText.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace litehtml {
class element;
}

namespace platform {

class URLConnection;
struct URLError;
class WebDocumentContainer;
class WebDocumentView;
struct WebLaidOutPage;
class WebFormControls;
class WebResourceLoader;
class WebView;

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// What a web view asks and tells about its loads, on the main thread.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every load; a no leaves the page as it is.
    virtual bool webViewShouldStartLoadWithRequestNavigationType(
        WebView& /*webView*/, const URLRequest& /*request*/, WebViewNavigationType /*type*/)
    {
        return true;
    }
    // Asked before leaving for an address of another scheme than http or https (mailto:, the
    // application's own): such an address never loads in the view. A yes hands an address of the
    // application's own scheme to its open-URL entry; other schemes go nowhere.
    virtual bool webViewShouldOpenOutsideURLNavigationType(
        WebView& /*webView*/, const std::string& /*url*/, WebViewNavigationType /*type*/)
    {
        return true;
    }
    virtual void webViewDidStartLoad(WebView& /*webView*/) { }
    virtual void webViewDidFinishLoad(WebView& /*webView*/) { }
    virtual void webViewDidFailLoadWithError(WebView& /*webView*/, const URLError& /*error*/) { }
};

// A page of the web, loaded through the URL connection, laid out by litehtml with its style
// sheets and pictures and drawn by our own container, in the scroll view. Its forms are controls
// of our own placed where the layout puts them. It runs no scripts. A page and its style sheets are
// read in the character sets browsers would read them in (WebTextDecoder). Only http and https pages
// load here; every load (link, form, redirect, back, reload) asks the delegate first. A page that
// cannot be had is replaced by a short page that says why. The pages it has shown make a history
// to go back through.
//
// Layout runs on the layout thread (WebPageLayout), so the main thread only ever takes the finished
// layout: a change that needs a new one (the width, scalesPageToFit) shows once it is done. What has come of a page
// shows while the rest comes: the page is laid out again as its body and parts arrive, at most every
// `progressiveLayoutInterval`. The whole page has a deadline; when it passes, loading stops and the view keeps what it
// has.
class WebView : public View, private ScrollViewDelegate {
public:
    // A page larger than this fails to load rather than fill the memory.
    static constexpr std::size_t maximumPageBytes = 4 * 1024 * 1024;
    // Seconds between two layouts of a page that is still coming.
    static constexpr double progressiveLayoutInterval = 0.25;
    // The first layout of a page takes no more of it than this, however fast the page came: the
    // top of the page shows soon, and the layout of the whole need not wait long behind it.
    static constexpr std::size_t firstLayoutBytes = 16 * 1024;

    static std::shared_ptr<WebView> create(const Rect& frame = {});
    explicit WebView(const Rect& frame);
    ~WebView() override;

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }

    // Loads a page as the program asks for it (navigation type Other).
    void loadRequest(URLRequest request);
    // Shows the HTML as if it had come from `baseURL` (an http or https address).
    void loadHTMLStringBaseURL(const std::string& html, const URL& baseURL);
    void reload();
    // The page shown or being loaded; after a redirect, where it led.
    const std::optional<URLRequest>& request() const { return request_; }
    // Until the page and its parts have come (or failed, or run out of time) and are laid out.
    bool isLoading() const;
    void stopLoading();
    bool canGoBack() const { return history_.size() > 1; }
    void goBack();
    // What a tap on a link of the page does: its address, taken against the page's.
    void followLink(const std::string& href);

    // A page wider than the view is shrunk to the view's width rather than scrolled sideways.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales);
    // Seconds each step of loading a part of the page (a style sheet, a picture) may take.
    void setPartTimeoutInterval(double seconds) { partTimeoutInterval_ = seconds; }
    // Seconds the whole page, its body and its parts, may take to load. When they have passed the
    // view keeps what has come; the delegate hears of a failure (timed out) if the body had not
    // ended, of a finished load otherwise.
    void setPageTimeoutInterval(double seconds) { pageTimeoutInterval_ = seconds; }

    const WebPageText& page() const { return page_; }
    // The page's title as the layout found it.
    std::string title() const;
    // Where the first element the CSS selector matches lies in the scroll view's content, in points.
    std::optional<Rect> frameOfElement(std::string_view selector) const;
    // Where the first link whose text reads `text` (blanks at its ends aside) lies, as above.
    std::optional<Rect> frameOfLink(std::string_view text) const;
    // Parts of the current page asked for, loaded or not.
    std::size_t partsRequested() const;
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }

    void layoutSubviews() override;

private:
    class Load;
    struct PageWork;

    void navigate(URLRequest request, WebViewNavigationType type);
    void open(const std::string& address, WebViewNavigationType type);
    void openOutside(const std::string& address, WebViewNavigationType type);
    void bodyArrived(Load& load);
    void loadFinished(Load& load);
    void loadFailed(const URLError& error);
    // A redirect the load follows asks the delegate too; a no ends the load where the page is.
    void redirected(Load& load, const URLRequest& request);
    void redirectedOutside(const std::string& location);
    enum class Outcome { Finished, Failed };
    // The body of the load becomes the page on show, as far as it has come.
    void commit(Load& load);
    void startPage(const URL& url, Outcome outcome);
    void showHTML(std::string html, const URL& url, Outcome outcome = Outcome::Finished);
    void showFailure(const std::string& why);
    void scheduleLayout();
    void layOutPage();
    void pageLaidOut(WebLaidOutPage& laidOut);
    void show(WebLaidOutPage& laidOut);
    void refusePage(const std::string& why);
    void loadMissingParts(const WebLaidOutPage& laidOut);
    void partArrived(const std::string& url, std::optional<std::string> bytes, const std::string& contentType);
    void partsIdle();
    void finishIfComplete();
    void pageComplete();
    void startDeadline();
    void deadlinePassed();
    void submitForm(
        const std::shared_ptr<litehtml::element>& form, const std::shared_ptr<litehtml::element>& submitter);
    void scrollViewDidScroll(ScrollView& scrollView) override;
    std::shared_ptr<WebViewDelegate> liveDelegate() const { return delegate_.lock(); }

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::optional<URLRequest> request_;
    std::shared_ptr<Load> load_;
    WebViewNavigationType loadType_ = WebViewNavigationType::Other;
    std::vector<URL> history_;
    WebPageText page_;
    bool scalesPageToFit_ = false;
    double partTimeoutInterval_ = 30;
    double pageTimeoutInterval_ = 60;
    DelayedCalls deadline_;
    // The page on show: its HTML, where it came from, its layout and what it has loaded.
    WebPageBody html_;
    std::optional<URL> pageURL_;
    std::shared_ptr<WebDocumentContainer> container_;
    std::shared_ptr<WebDocumentView> documentView_;
    std::unique_ptr<WebFormControls> formControls_;
    std::unique_ptr<PageWork> work_;
    double laidOutWidth_ = 0;
};

}
