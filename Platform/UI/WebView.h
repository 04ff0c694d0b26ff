#pragma once

#include "Platform/Foundation/URLRequest.h"
#include "Platform/UI/View.h"
#include "Platform/UI/WebPageText.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ScrollView;
class URLConnection;
struct URLError;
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
    virtual void webViewDidStartLoad(WebView& /*webView*/) { }
    virtual void webViewDidFinishLoad(WebView& /*webView*/) { }
    virtual void webViewDidFailLoadWithError(WebView& /*webView*/, const URLError& /*error*/) { }
};

// A page of the web, loaded through the URL connection and shown as text: its title, its
// paragraphs, and its links as buttons that load their page when tapped. It runs no scripts and
// shows no pictures. The pages it has shown make a history to go back through.
class WebView : public View {
public:
    // A page larger than this fails to load rather than fill the memory.
    static constexpr std::size_t maximumPageBytes = 4 * 1024 * 1024;

    static std::shared_ptr<WebView> create(const Rect& frame = {});
    explicit WebView(const Rect& frame);
    ~WebView() override;

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }

    // Loads a page as the program asks for it (navigation type Other).
    void loadRequest(URLRequest request);
    // The page shown or being loaded; after a redirect, where it led.
    const std::optional<URLRequest>& request() const { return request_; }
    bool isLoading() const { return static_cast<bool>(load_); }
    void stopLoading();
    bool canGoBack() const { return history_.size() > 1; }
    void goBack();
    // What a tap on a link of the page does: its address, taken against the page's.
    void followLink(const std::string& href);

    const WebPageText& page() const { return page_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }

    void layoutSubviews() override;

private:
    class Load;

    void navigate(URLRequest request, WebViewNavigationType type);
    void loadFinished(Load& load);
    void loadFailed(const URLError& error);
    void showPage();
    std::shared_ptr<WebViewDelegate> liveDelegate() const { return delegate_.lock(); }

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::optional<URLRequest> request_;
    std::shared_ptr<Load> load_;
    WebViewNavigationType loadType_ = WebViewNavigationType::Other;
    std::vector<URL> history_;
    WebPageText page_;
};

}
