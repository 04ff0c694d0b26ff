/*
 * Shows a modal info screen on a 320 × 480 layout with three tabs, Help, About and More, above a
 * 49-point tab bar. loadView builds every view once, viewDidLoad and viewDidAppear fill them, and
 * selectTab decides which content, tab pictures and labels show and where Done sits. The More
 * tab's web view loads the product page named in the user defaults, and this controller, as its
 * delegate, sends store links out of the application, swaps the tab bar for a Back button while
 * links are followed, and drives the network activity indicator.
 */
#include "Classes/AppShell/VKInfoController.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"

using platform::ControlState;

namespace {

constexpr double screenWidth = 320;
constexpr double screenHeight = 480;
constexpr double tabBarHeight = 49;
// tabBarTop is 480 − 49 = 431; content views end there and the tab bar's views start there.
constexpr double tabBarTop = screenHeight - tabBarHeight;
constexpr double statusBarHeight = 20;

platform::Application& application()
{
    return platform::Application::shared();
}

// A full-width tab bar strip; the three are stacked in one container and selectTab brings the
// chosen one to the front.
std::shared_ptr<platform::ImageView> tabBackground(std::string_view image)
{
    auto view = platform::ImageView::create({ 0, 0, screenWidth, tabBarHeight });
    view->setImage(platform::BundleImages::named(image));
    return view;
}

}

// Clears the web view's delegate so the web view is no longer given this controller to call.
VKInfoController::~VKInfoController()
{
    if (mAdvertisementView_)
        mAdvertisementView_->setDelegate({});
}

// Read from the user defaults on every call; empty when the key is missing or its value does not
// parse as a URL.
std::optional<platform::URL> VKInfoController::productPage()
{
    auto address = platform::UserDefaults::standard().stringForKey(VKSettingsKeys::ProductPageURL);
    return address ? platform::URL::parse(*address) : std::nullopt;
}

std::shared_ptr<VKInfoController> VKInfoController::self()
{
    return std::static_pointer_cast<VKInfoController>(shared_from_this());
}

void VKInfoController::loadView()
{
    auto root = platform::View::create({ 0, 0, screenWidth, screenHeight });
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    buildContent(*root);
    buildTabBar(*root);
    // At x 250 and 62 wide it ends at 312, 8 points from the right edge; its y is moved later by
    // moveDoneButton.
    mDoneButton_ = platform::Button::create(platform::ButtonType::RoundedRect, { 250, statusBarHeight, 62, 30 });
    mDoneButton_->setTitle(platform::localizedString("Done"), ControlState::Normal);
    mDoneButton_->setAccessibilityLabel("Done");
    mDoneButton_->addAction(
        platform::weakCallback(self(), &VKInfoController::done), platform::ControlEvents::TouchUpInside);
    root->addSubview(mDoneButton_);
    setView(root);
}

void VKInfoController::buildContent(platform::View& root)
{
    mContainerView_ = platform::ScrollView::create({ 0, 0, screenWidth, tabBarTop });
    // Zero height until viewDidAppear sizes it to the help picture, which also sets the scroll
    // view's content size.
    mHelpImageView_ = platform::ImageView::create({ 0, 10, screenWidth, 0 });
    mContainerView_->addSubview(mHelpImageView_);
    root.addSubview(mContainerView_);

    mAboutContainerView_ = platform::ScrollView::create({ 0, 0, screenWidth, tabBarTop });
    // 670 points tall against 431 visible, so the About page scrolls by 239 points once
    // viewDidAppear sets the content size.
    mAboutPageImageView_ = platform::ImageView::create({ 0, 0, screenWidth, 670 });
    mAboutContainerView_->addSubview(mAboutPageImageView_);
    root.addSubview(mAboutContainerView_);
    // From y 361 to 401, then the version label from 403 to 427, both just above the tab bar at
    // 431.
    mAboutCopyrightInfo_ = platform::Label::create({ 10, tabBarTop - 70, 300, 40 });
    mAboutCopyrightInfo_->setNumberOfLines(0);
    mAboutCopyrightInfo_->setFont(platform::Font::systemFont(12));
    mAboutCopyrightInfo_->setTextColor(platform::Color { 0.8, 0.8, 0.8, 1 });
    mAboutCopyrightInfo_->setBackgroundColor(std::nullopt);
    root.addSubview(mAboutCopyrightInfo_);
    mAppVersionLabel_ = platform::Label::create({ 10, tabBarTop - 28, 300, 24 });
    mAppVersionLabel_->setFont(platform::Font::systemFont(12));
    mAppVersionLabel_->setTextColor(platform::Color { 0.8, 0.8, 0.8, 1 });
    mAppVersionLabel_->setBackgroundColor(std::nullopt);
    mAppVersionLabel_->setText(platform::localizedString("Version") + " " + platform::Bundle::main().version());
    root.addSubview(mAppVersionLabel_);

    mMoreContainerView_ = platform::View::create({ 0, statusBarHeight, screenWidth, tabBarTop - statusBarHeight });
    mMoreContainerView_->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    // Below a 44-point strip at the top of the More container: 431 − 20 − 44 = 367 points tall.
    mAdvertisementView_ = platform::WebView::create({ 0, 44, screenWidth, tabBarTop - statusBarHeight - 44 });
    mMoreContainerView_->addSubview(mAdvertisementView_);
    root.addSubview(mMoreContainerView_);
}

void VKInfoController::buildTabBar(platform::View& root)
{
    mAboutMoreContainerView_ = platform::View::create({ 0, tabBarTop, screenWidth, tabBarHeight });
    mHelpTabDisplayView_ = tabBackground("InfoTabBar_Help.png");
    mAboutDisplayView_ = tabBackground("InfoTabBar_About.png");
    mMoreDisplayView_ = tabBackground("InfoTabBar_More.png");
    for (const auto& background : { mHelpTabDisplayView_, mAboutDisplayView_, mMoreDisplayView_ })
        mAboutMoreContainerView_->addSubview(background);
    root.addSubview(mAboutMoreContainerView_);
    // Three 106-point buttons at x 0, 107 and 214 cover the 320-point bar with 1-point gaps.
    mHelpTabButton_ = tabButton("Help", 0, &VKInfoController::showHelp);
    mAboutTabButton_ = tabButton("About", 107, &VKInfoController::showAbout);
    mMoreTabButton_ = tabButton("More", 214, &VKInfoController::showMore);
    for (const auto& button : { mHelpTabButton_, mAboutTabButton_, mMoreTabButton_ })
        root.addSubview(button);
    // Covers the whole tab bar; displayBackButton shows it in place of the tab strip and buttons.
    mBackButton_ = platform::Button::create(platform::ButtonType::Custom, { 0, tabBarTop, screenWidth, tabBarHeight });
    mBackButton_->setBackgroundColor(platform::Color { 0.1, 0.1, 0.12, 1 });
    mBackButton_->setTitle(platform::localizedString("Back"), ControlState::Normal);
    mBackButton_->setTitleColor(platform::Color { 1, 1, 1, 1 }, ControlState::Normal);
    mBackButton_->setAccessibilityLabel("Back");
    mBackButton_->setHidden(true);
    mBackButton_->addAction(
        platform::weakCallback(self(), &VKInfoController::takeMeBack), platform::ControlEvents::TouchUpInside);
    root.addSubview(mBackButton_);
}

std::shared_ptr<platform::Button> VKInfoController::tabButton(
    const std::string& label, double x, void (VKInfoController::*action)())
{
    auto button = platform::Button::create(platform::ButtonType::Custom, { x, tabBarTop, 106, tabBarHeight });
    button->setAccessibilityLabel(label);
    button->addAction(platform::weakCallback(self(), action), platform::ControlEvents::TouchUpInside);
    return button;
}

void VKInfoController::viewDidLoad()
{
    mIsRequestLoaded_ = false;
    mAppVersionLabel_->setHidden(true);
    mAdvertisementView_->setBackgroundColor(std::nullopt);
    mAdvertisementView_->setDelegate(self());
}

void VKInfoController::viewWillAppear(bool)
{
    application().setStatusBarStyle(platform::StatusBarStyle::BlackTranslucent);
    application().setStatusBarHidden(false);
    moveDoneButton(statusBarHeight);
}

void VKInfoController::viewDidAppear(bool)
{
    // showInfo ends in showMore, so the screen always opens on the More tab and starts the page
    // load.
    showInfo();
    mAboutContainerView_->setContentSize({ 320, 670 });
    auto help = platform::BundleImages::named("HelpText.png");
    mHelpImageView_->setImage(help);
    // When the picture is missing the view keeps zero height, so the help scroll view's content
    // size is zero too.
    if (help) {
        const auto origin = mHelpImageView_->frame().origin;
        mHelpImageView_->setFrame({ origin.x, origin.y, help->size().width, help->size().height });
    }
    mContainerView_->setContentSize(mHelpImageView_->bounds().size);
}

void VKInfoController::showInfo()
{
    mAboutPageImageView_->setImage(platform::BundleImages::named("About.png"));
    mAboutCopyrightInfo_->setText(platform::localizedString("Bing Copyright"));
    showMore();
}

void VKInfoController::moveDoneButton(double y)
{
    auto frame = mDoneButton_->frame();
    frame.origin.y = y;
    mDoneButton_->setFrame(frame);
}

void VKInfoController::setTabImages(Tab)
{
    // The chosen tab's button is the disabled one, so its disabled picture is the lit one.
    const std::pair<platform::Button*, std::pair<std::string_view, std::string_view>> buttons[] = {
        { mHelpTabButton_.get(), { "BottomTabText_HelpDisble.png", "BottomTabText_Help.png" } },
        { mAboutTabButton_.get(), { "BottomTabText_About_Disabl.png", "BottomTabText_About.png" } },
        { mMoreTabButton_.get(), { "BottomTabText_More_Disabl.png", "BottomTabText_More.png" } },
    };
    for (const auto& [button, images] : buttons) {
        button->setImage(platform::BundleImages::named(images.first), ControlState::Normal);
        button->setImage(platform::BundleImages::named(images.second), ControlState::Disabled);
    }
}

void VKInfoController::selectTab(Tab tab)
{
    const bool more = tab == Tab::More;
    // Only the More tab shows the status bar; Done sits at 20 below it there and at 5 on the other
    // tabs.
    application().setStatusBarHidden(!more);
    moveDoneButton(more ? statusBarHeight : 5.0);
    mAboutCopyrightInfo_->setHidden(tab != Tab::About);
    mAppVersionLabel_->setHidden(tab != Tab::About);
    // The chosen tab's button is disabled, so tapping it again does nothing and it shows its
    // disabled picture.
    mHelpTabButton_->setEnabled(tab != Tab::Help);
    mAboutTabButton_->setEnabled(tab != Tab::About);
    mMoreTabButton_->setEnabled(!more);
    const auto& background = tab == Tab::Help ? mHelpTabDisplayView_
        : tab == Tab::About                   ? mAboutDisplayView_
                                              : mMoreDisplayView_;
    background->setHidden(false);
    mAboutMoreContainerView_->bringSubviewToFront(background);
    setTabImages(tab);
    mContainerView_->setHidden(tab != Tab::Help);
    mAboutContainerView_->setHidden(tab != Tab::About);
    mMoreContainerView_->setHidden(!more);
}

void VKInfoController::showHelp()
{
    selectTab(Tab::Help);
    mContainerView_->setContentInset({ -10, 0, 16, 0 });
}

void VKInfoController::showAbout()
{
    selectTab(Tab::About);
}

void VKInfoController::showMore()
{
    selectTab(Tab::More);
    // Once loaded, the page stays as the user left it for the rest of this presentation.
    if (mIsRequestLoaded_)
        return;
    // With no usable address in the defaults nothing is loaded and the More page stays blank.
    if (auto page = productPage())
        mAdvertisementView_->loadRequest(platform::URLRequest(*page));
}

void VKInfoController::displayBackButton(bool show)
{
    // Showing the Back button hides the tab strip and all three tab buttons, which occupy the same
    // place; hiding it restores them.
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>> {
             mAboutMoreContainerView_, mHelpTabButton_, mAboutTabButton_, mMoreTabButton_ })
        view->setHidden(show);
    mBackButton_->setHidden(!show);
}

void VKInfoController::takeMeBack()
{
    // Checked in order: with About in view Back dismisses the whole screen; otherwise it steps
    // back in web history; with no history left it returns the tab bar.
    if (!mAboutContainerView_->isHidden()) {
        dismissModalViewController(true);
    } else if (mAdvertisementView_->canGoBack()) {
        mAdvertisementView_->goBack();
    } else {
        displayBackButton(false);
    }
}

void VKInfoController::done()
{
    application().setStatusBarHidden(true);
    // Loading is stopped and the delegate cleared before dismissal, and the indicator is switched
    // off here, since the web view can no longer report the load's end to this controller.
    if (mAdvertisementView_->isLoading())
        mAdvertisementView_->stopLoading();
    mAdvertisementView_->setDelegate({});
    application().setNetworkActivityIndicatorVisible(false);
    dismissModalViewController(true);
}

bool VKInfoController::webViewShouldStartLoadWithRequestNavigationType(
    platform::WebView&, const platform::URLRequest& request, platform::WebViewNavigationType type)
{
    const std::string address = request.url.string();
    // Only taps on links are filtered: one whose address contains storeHost is handed to the
    // system and not loaded here; any other tapped link loads and brings up the Back button.
    if (type == platform::WebViewNavigationType::LinkClicked) {
        if (address.find(storeHost) != std::string::npos) {
            application().openURL(address);
            return false;
        }
        displayBackButton(true);
        return true;
    }
    // Any other navigation that lands exactly on the product page, such as going back to it,
    // restores the tab bar; the addresses are compared as whole strings.
    if (auto page = productPage(); page && address == page->string())
        displayBackButton(false);
    return true;
}

void VKInfoController::webViewDidStartLoad(platform::WebView&)
{
    application().setNetworkActivityIndicatorVisible(true);
}

void VKInfoController::webViewDidFinishLoad(platform::WebView& webView)
{
    auto page = productPage();
    // Only the product page finishing marks the tab loaded; pages reached through links do not.
    if (page && webView.request() && webView.request()->url.string() == page->string())
        mIsRequestLoaded_ = true;
    application().setNetworkActivityIndicatorVisible(false);
}

void VKInfoController::webViewDidFailLoadWithError(platform::WebView&, const platform::URLError&)
{
    application().setNetworkActivityIndicatorVisible(false);
    // The alert appears only when reachability reports no connection; other failures just switch
    // the indicator off.
    if (platform::Reachability::shared().internetConnectionStatus() != platform::NetworkStatus::NotReachable)
        return;
    auto alert = platform::AlertView::create(platform::localizedString("NETWORK_ALERT_TITLE"),
        platform::localizedString("NETWORK_ALERT_BODY"), {}, platform::localizedString("OK"));
    alert->show();
}
