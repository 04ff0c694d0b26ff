/*
 * Runs the Flickr account screen: a form showing the sign-in state, a sign-in/sign-out button,
 * upload title and description fields, and a privacy switch. All persistent state lives in the
 * shared NXFlickrManager. viewDidLoad reads the title, description and sign-in state from it, the
 * switch writes the public flag at once, and goBack writes the title and description back on
 * leaving. Signing in clears cookies and the stored token, then pushes a web page on the service's
 * login address. The controller registers itself as the manager's delegate and waits for
 * flickrDidLogin or flickrLoginFailed. The web view's load callbacks show and hide a spinner over
 * the navigation controller's view.
 */
#include "Classes/Flickr/NXFlickrViewController.h"

#include "Classes/Share/AccountScreenParts.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TextView.h"

namespace {

// Where the form scrolls while the description is edited, above the keyboard.
constexpr double descriptionScroll = 140;

}

// Callers must use this factory, because self() depends on shared ownership and loadView,
// viewDidLoad and the actions all call self().
std::shared_ptr<NXFlickrViewController> NXFlickrViewController::create()
{
    return std::make_shared<NXFlickrViewController>();
}

std::shared_ptr<NXFlickrViewController> NXFlickrViewController::self()
{
    return std::static_pointer_cast<NXFlickrViewController>(shared_from_this());
}

void NXFlickrViewController::loadView()
{
    // Rows are stacked downward from top; the extra 10 adds a gap between the sign-in block and
    // the upload fields.
    mScrollView_ = AccountScreenParts::formView(570);
    auto& form = *mScrollView_;
    double top = 14;
    mLoginState_ = AccountScreenParts::addLabelRow(form, top, "Not Logged in.");
    mLoginState_->setAccessibilityLabel("Flickr Status");
    mLoginButton_ = AccountScreenParts::addButtonRow(
        form, top, "Sign in", platform::weakCallback(self(), &NXFlickrViewController::loginLogout));
    top += 10;
    mTitle_ = AccountScreenParts::addFieldRow(form, top, "Title", self());
    mDescription_ = AccountScreenParts::addTextViewRow(form, top, "Description", self(), 88);
    // Keeps the y of the Private label row, so the switch sits on that row, right-aligned 10
    // points from the form's edge.
    const double switchTop = top;
    AccountScreenParts::addLabelRow(form, top, platform::localizedString("Private") + ":");
    privateSwitch_ = platform::Switch::create({ form.bounds().width() - 10 - platform::Switch::width, switchTop });
    privateSwitch_->setAccessibilityLabel(platform::localizedString("Private"));
    // On means private; viewDidLoad sets the manager's public flag to false, so both start out
    // matching.
    privateSwitch_->setOn(true);
    privateSwitch_->addAction(
        platform::weakCallback(self(), &NXFlickrViewController::switchAction), platform::ControlEvents::ValueChanged);
    form.addSubview(privateSwitch_);
    setView(mScrollView_);
}

void NXFlickrViewController::viewDidLoad()
{
    navigationItem().titleView = AccountScreenParts::navigationTitleLabel("Flickr");
    navigationItem().leftBarButtonItem = AccountScreenParts::backButtonItem(
        platform::weakCallback(self(), &NXFlickrViewController::goBack));
    auto manager = NXFlickrManager::sharedManager();
    manager->setMIsPublic(false);
    mTitle_->setText(manager->title());
    mDescription_->setText(manager->description());
    // A manager that is already signed in also gets upload permission, and the screen shows it as
    // signed in.
    if (manager->loginStatus()) {
        manager->setCanUpload(true);
        manager->setLoginStatus(true);
    }
    showSignedIn(manager->loginStatus());
}

// Coming back from the sign-in page, whether by the back button or after a pop, clears its spinner
// and drops the page's controller.
void NXFlickrViewController::viewWillAppear(bool)
{
    removeSpinner();
    mWebController_.reset();
}

void NXFlickrViewController::showSignedIn(bool signedIn)
{
    mLoginState_->setText(platform::localizedString(signedIn ? "Logged in." : "Not Logged in."));
    const std::string title = platform::localizedString(signedIn ? "Sign out" : "Sign in");
    mLoginButton_->setTitle(title, platform::ControlState::Normal);
    mLoginButton_->setAccessibilityLabel(title);
}

// When signed in, this signs out and tells the opener. Otherwise it starts a fresh sign-in, but
// only with the network reachable and a parsable login address; if either fails, no page is shown.
void NXFlickrViewController::loginLogout()
{
    auto manager = NXFlickrManager::sharedManager();
    if (manager->loginStatus()) {
        manager->doLogout();
        if (mDelegate_)
            mDelegate_->flickrDidLogout();
        showSignedIn(false);
        return;
    }
    if (!AccountScreenParts::networkIsReachable()) {
        AccountScreenParts::showNetworkAlert();
        return;
    }
    // A cookie-free page makes the service ask for the credentials again.
    platform::HTTPCookieStorage::shared().removeAllCookies();
    // Any earlier token is cleared before signing in anew.
    manager->setAndStoreFlickrAuthToken("");
    // Makes flickrDidLogin and flickrLoginFailed come to this screen.
    manager->setDelegate(self());
    auto address = platform::URL::parse(manager->flickrContext()->loginURLForPermission("write"));
    if (!address)
        return;
    const platform::Rect screen = platform::Screen::mainScreen().applicationFrame();
    // The page fills the application frame below the navigation bar.
    auto webView = platform::WebView::create(
        { 0, 0, screen.width(), screen.height() - platform::NavigationBar::height });
    webView->setAccessibilityLabel("WebView");
    // The service's page is written for a white page.
    webView->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    webView->setDelegate(self());
    webView->setScalesPageToFit(true);
    // Kept so flickrDidLogin can pop exactly this page, and only while it is still on top.
    mWebController_ = std::make_shared<platform::ViewController>();
    mWebController_->setView(webView);
    mWebController_->setTitle("Flickr");
    // Called before the request is sent, so the manager is ready before any answer can arrive.
    manager->expectSignInAnswer();
    webView->loadRequest(platform::URLRequest(*address));
    if (auto navigation = navigationController())
        navigation->pushViewController(mWebController_, true);
}

void NXFlickrViewController::switchAction()
{
    // The switch shows privacy, so on means not public.
    NXFlickrManager::sharedManager()->setMIsPublic(!privateSwitch_->isOn());
}

// Privacy is not saved here because switchAction already wrote it.
void NXFlickrViewController::goBack()
{
    auto manager = NXFlickrManager::sharedManager();
    manager->setTitle(mTitle_->text());
    manager->setDescription(mDescription_->text());
    AccountScreenParts::leave(*this);
}

bool NXFlickrViewController::textFieldShouldReturn(platform::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void NXFlickrViewController::textFieldDidBeginEditing(platform::TextField& field)
{
    // Only the description scrolls the form up; the title field needs no scrolling.
    if (&field == mDescription_.get())
        AccountScreenParts::descriptionDidBeginEditing(*this, *mScrollView_, descriptionScroll,
            platform::weakCallback(self(), &NXFlickrViewController::textViewEditingDone));
}

void NXFlickrViewController::textFieldDidEndEditing(platform::TextField& field)
{
    if (&field == mDescription_.get())
        AccountScreenParts::descriptionDidEndEditing(*this, *mScrollView_);
}

void NXFlickrViewController::textViewEditingDone()
{
    mDescription_->resignFirstResponder();
}

// The sign-in page and its answer.

void NXFlickrViewController::webViewDidStartLoad(platform::WebView&)
{
    // The spinner goes on the navigation controller's view with spinnerTag, so removeSpinner can
    // find it from any screen state.
    if (auto navigation = navigationController())
        AccountScreenParts::addSpinner(*navigation->view(), spinnerTag);
}

void NXFlickrViewController::webViewDidFinishLoad(platform::WebView&)
{
    removeSpinner();
}

void NXFlickrViewController::webViewDidFailLoadWithError(platform::WebView&, const platform::URLError&)
{
    removeSpinner();
}

void NXFlickrViewController::removeSpinner()
{
    if (auto navigation = navigationController())
        AccountScreenParts::removeSpinner(*navigation->view(), spinnerTag);
}

// Enables uploads, updates the labels and informs the opener. The page is popped only if it is
// still on top, since the user may already have gone back.
void NXFlickrViewController::flickrDidLogin()
{
    auto manager = NXFlickrManager::sharedManager();
    manager->setCanUpload(true);
    manager->setLoginStatus(true);
    showSignedIn(true);
    if (mDelegate_)
        mDelegate_->flickrDidLogin();
    auto navigation = navigationController();
    if (navigation && mWebController_ && navigation->topViewController() == mWebController_)
        navigation->popViewController(true);
    mWebController_.reset();
}

// Only the page's controller is dropped; the sign-in state and labels stay as they were.
void NXFlickrViewController::flickrLoginFailed()
{
    mWebController_.reset();
}
