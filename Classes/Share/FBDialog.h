#pragma once

#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

#include <memory>
#include <optional>
#include <string>

class FBDialog;
class FBSession;

// What a Facebook dialog tells the screen that showed it, once, on the main thread.
class FBDialogDelegate {
public:
    virtual ~FBDialogDelegate() = default;
    virtual void dialogDidSucceed(FBDialog&) { }
    virtual void dialogDidCancel(FBDialog&) { }
    virtual void dialogDidFailWithError(FBDialog&, const platform::URLError&) { }
};

// One of the service's web pages (sign-in, permission) in a web view, pushed onto the showing
// screen's navigation controller with a Cancel button. The page ends the dialog by leading to the
// success or the cancel address that the dialog gave it: the dialog ends as the page heads there,
// whatever that address then shows (the service's landing pages may not even load).
class FBDialog : public platform::ViewController, public platform::WebViewDelegate {
public:
    FBDialog(std::shared_ptr<FBSession> session, std::string title);

    void setDelegate(std::weak_ptr<FBDialogDelegate> delegate) { delegate_ = std::move(delegate); }
    // Pushes the dialog over `over` and starts it.
    void show(const std::shared_ptr<platform::ViewController>& over);
    void cancel();
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }

    void loadView() override;
    void viewDidLoad() override;

    bool webViewShouldStartLoadWithRequestNavigationType(
        platform::WebView& webView, const platform::URLRequest& request, platform::WebViewNavigationType type) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::URLError& error) override;

protected:
    // Starts the dialog once it is on screen.
    virtual void load() = 0;
    // The page heads for the success address (with its query).
    virtual void pageDidSucceed(const platform::URL& url) = 0;
    void loadPage(const std::string& path, std::string query);
    std::string successURL() const;
    std::string cancelURL() const;
    void succeed();
    void fail(const platform::URLError& error);
    // The dialog ended without success (cancelled or failed), before its delegate hears of it.
    virtual void didEndWithoutSuccess() { }
    void dismiss();
    const std::shared_ptr<FBSession>& session() const { return session_; }
    std::shared_ptr<FBDialogDelegate> liveDelegate() const { return delegate_.lock(); }

    virtual const char* successPage() const = 0;
    virtual const char* cancelPage() const = 0;

private:
    bool isAt(const platform::URL& url, const std::string& address) const;
    std::optional<std::shared_ptr<FBDialogDelegate>> end();

    std::shared_ptr<FBSession> session_;
    std::string title_;
    std::weak_ptr<FBDialogDelegate> delegate_;
    std::shared_ptr<platform::WebView> webView_;
    bool ended_ = false;
};
