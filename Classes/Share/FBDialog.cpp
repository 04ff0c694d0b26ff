/*
 * Shows one web page in a view controller and ends it exactly once. show pushes the dialog and
 * calls the subclass's load, which usually calls loadPage. Each navigation the page tries is then
 * compared with the success and cancel addresses, which are built from the session's web URL and
 * the subclass's page paths. cancel, succeed and fail all pass through end(), which sets ended_,
 * takes the delegate and dismisses the dialog, so only the first outcome is ever reported.
 */
#include "Classes/Share/FBDialog.h"

#include "Clients/FBSession.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"

FBDialog::FBDialog(std::shared_ptr<FBSession> session, std::string title)
    : session_(std::move(session))
    , title_(std::move(title))
{
}

void FBDialog::show(const std::shared_ptr<platform::ViewController>& over)
{
    // Without a navigation controller, the dialog is neither shown nor loaded.
    auto navigation = over->navigationController();
    if (!navigation)
        return;
    navigation->pushViewController(shared_from_this(), true);
    load();
}

void FBDialog::loadView()
{
    const platform::Rect screen = platform::Screen::mainScreen().applicationFrame();
    // The web view fills the space below the navigation bar.
    webView_ = platform::WebView::create({ 0, 0, screen.width(), screen.height() - platform::NavigationBar::height });
    webView_->setAccessibilityLabel(title_);
    // The service's pages are written for a white page.
    webView_->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    setView(webView_);
}

void FBDialog::viewDidLoad()
{
    setTitle(title_);
    // Hiding the back button means the only way out is Cancel, which ends the dialog and tells its
    // delegate.
    navigationItem().hidesBackButton = true;
    // The closure holds a weak pointer so the bar button does not keep the dialog alive. The cast
    // is needed because shared_from_this yields a ViewController.
    std::weak_ptr<ViewController> weak = shared_from_this();
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(
        platform::localizedString("Cancel"), platform::BarButtonItemStyle::Bordered, [weak](platform::BarButtonItem&) {
            if (auto self = std::static_pointer_cast<FBDialog>(weak.lock()))
                self->cancel();
        });
    webView_->setDelegate(std::static_pointer_cast<FBDialog>(shared_from_this()));
}

void FBDialog::loadPage(const std::string& path, std::string query)
{
    // The address is the web URL, then the path, then "?" and the query. If it does not parse, the
    // dialog fails with badURL before anything is loaded.
    auto url = platform::URL::parse(session_->webURL() + path + "?" + query);
    if (!url) {
        fail(platform::URLError::withCode(platform::URLError::badURL));
        return;
    }
    // Calling view() makes sure loadView has run, so webView_ exists before the request is given
    // to it.
    view();
    platform::URLRequest request(*url);
    webView_->loadRequest(std::move(request));
}

std::string FBDialog::successURL() const
{
    return session_->webURL() + successPage();
}

std::string FBDialog::cancelURL() const
{
    return session_->webURL() + cancelPage();
}

bool FBDialog::isAt(const platform::URL& url, const std::string& address) const
{
    auto expected = platform::URL::parse(address);
    // Only origin and path are compared, so a query the service appends does not prevent a match.
    // For example, webURL + "/connect/login_success.html?auth_token=abc" matches a success page of
    // "/connect/login_success.html". An address that fails to parse matches nothing.
    return expected && expected->origin() == url.origin() && expected->path() == url.path();
}

bool FBDialog::webViewShouldStartLoadWithRequestNavigationType(
    platform::WebView&, const platform::URLRequest& request, platform::WebViewNavigationType)
{
    // Once the dialog has ended, every navigation is let through and none is treated as an
    // outcome.
    if (ended_)
        return true;
    if (isAt(request.url, successURL())) {
        pageDidSucceed(request.url);
        // Returning false keeps the web view from loading the address, so the dialog reacts as the
        // page heads there.
        return false;
    }
    if (isAt(request.url, cancelURL())) {
        cancel();
        return false;
    }
    return true;
}

void FBDialog::webViewDidFailLoadWithError(platform::WebView&, const platform::URLError& error)
{
    // A load reported with the cancelled code does not end the dialog as a failure.
    if (error.code != platform::URLError::cancelled)
        fail(error);
}

void FBDialog::cancel()
{
    // An empty optional means the dialog had already ended, so nothing more happens. An optional
    // holding null means it ended now but its delegate is gone: the hook still runs, and no one is
    // told.
    auto delegate = end();
    if (!delegate)
        return;
    didEndWithoutSuccess();
    if (*delegate)
        (*delegate)->dialogDidCancel(*this);
}

void FBDialog::succeed()
{
    // Success never runs the didEndWithoutSuccess hook.
    auto delegate = end();
    if (delegate && *delegate)
        (*delegate)->dialogDidSucceed(*this);
}

void FBDialog::fail(const platform::URLError& error)
{
    auto delegate = end();
    if (!delegate)
        return;
    didEndWithoutSuccess();
    if (*delegate)
        (*delegate)->dialogDidFailWithError(*this, error);
}

// The first end closes the dialog and gives the delegate to tell (null when it is gone); a later
// one gives nothing.
std::optional<std::shared_ptr<FBDialogDelegate>> FBDialog::end()
{
    if (ended_)
        return std::nullopt;
    // The flag is set before dismissing, so a second end returns nothing and navigations during
    // the pop are let through.
    ended_ = true;
    auto delegate = liveDelegate();
    dismiss();
    return delegate;
}

void FBDialog::dismiss()
{
    // `keep` holds the dialog alive through the pop, which removes the navigation controller's
    // reference to it.
    auto keep = shared_from_this();
    if (webView_)
        webView_->stopLoading();
    auto navigation = navigationController();
    // The dialog pops only when it is on top, so a screen pushed above it is not popped instead.
    if (navigation && navigation->topViewController() == keep)
        navigation->popViewController(true);
}
