/*
 * Tests the info screen that is presented modally over a camera view controller in a 320 by 480
 * window. The tests cover how switching tabs changes the status bar, the Done button's position,
 * which containers show and which tab buttons are enabled. They also cover how the product page
 * loads from the address stored in user defaults, served here by a loopback server that counts
 * requests per path. Links inside the page swap the tab bar for a back button, and links out of
 * the site go to the system. A failed load raises an alert only when reachability reports no
 * connection. The fixture must finish SetUp before present is called, and its destructor resets
 * the shared overrides.
 */
#include "Classes/AppShell/VKInfoController.h"
#include "Classes/Model/MediaFixture.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "Support/ConsoleCapture.h"
#include "Support/MainLoop.h"

#include "../../Platform/Foundation/HTTPTestServers.h"

#include <map>
#include <mutex>

using platform::Application;

namespace {

// The maker's pages on loopback: the product page with a link inside the site and one into the
// store, and the page that link leads to. Counts the requests of each path.
class ProductSite {
public:
    // serve runs inside server_'s callback while the test reads the counts through requests, so
    // both sides take mutex_ before touching counts_.
    ProductSite()
        : server_([this](asio::ip::tcp::socket& socket, int) { serve(socket); })
    {
    }

    std::string address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
    }
    int requests(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        // operator[] inserts zero for a path never asked for, so an unrequested path reads as 0
        // rather than failing.
        return counts_[path];
    }

private:
    void serve(asio::ip::tcp::socket& socket)
    {
        // The path is taken from the request line between the first and second spaces, so "GET
        // /detail HTTP/1.1" gives "/detail".
        const auto head = pelmo::test::readHead(socket);
        const auto start = head.find(' ') + 1;
        const auto path = head.substr(start, head.find(' ', start) - start);
        {
            std::lock_guard lock(mutex_);
            ++counts_[path];
        }
        // Every path except "/product" gets the detail page. The product page carries an entity in
        // its title, a style block and a paragraph with a line break and extra spaces, which the
        // tests expect the page view to decode and collapse.
        std::string body = path == "/product"
            ? "<html><head><title>Pelmo &amp; friends</title><style>p{}</style></head><body>"
              "<p>Cameras for\n   every day.</p><a href=\"/detail\">Read more</a>"
              "<a href=\"http://apps.store.invalid/app/1\">Get it</a></body></html>"
            : "<title>Detail</title><p>All the details.</p>";
        // Content-Length matches the body, and the connection closes after each reply, so the
        // client needs no keep-alive handling.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        std::error_code ignored; // a client that went away needs no answer
        asio::write(socket, asio::buffer(reply), ignored);
    }

    std::mutex mutex_;
    std::map<std::string, int> counts_;
    // server_ is declared last, so it is destroyed before mutex_ and counts_, and no callback can
    // reach members that are already gone.
    pelmo::test::ScriptedServer server_;
};

class VKInfoControllerTest : public MediaFixture {
protected:
    // The camera's view is put into the visible window before any test presents, so present has an
    // on-screen controller to present from.
    void SetUp() override
    {
        MediaFixture::SetUp();
        window = platform::Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        camera = std::make_shared<platform::ViewController>();
        window->addSubview(camera->view());
    }

    // The objects are released in the reverse order of their creation, and the reachability
    // override, the alert record and the main run loop are reset, so no global state leaks into
    // the next test.
    ~VKInfoControllerTest() override
    {
        info.reset();
        camera.reset();
        window.reset();
        platform::Reachability::shared().setOverride(std::nullopt);
        platform::AlertView::resetRecord();
        platform::RunLoop::resetMain();
    }

    void present()
    {
        // A new controller is made on every call; the failed-load test presents twice, once per
        // network status.
        info = std::make_shared<VKInfoController>();
        camera->presentModalViewController(info, false);
    }

    bool waitForPage() const
    {
        // The main loop keeps running until the page view stops loading, and the tests assert on
        // the returned flag.
        return pelmo::test::runMainUntil([this] { return !info->mAdvertisementView()->isLoading(); });
    }

    void tapView(const platform::View& view) const
    {
        // A tap at the view's centre is converted to window coordinates (a null target means the
        // window), because the window dispatches touches by its own coordinates.
        const auto bounds = view.bounds();
        window->tap(view.convertPointToView({ bounds.midX(), bounds.midY() }, nullptr));
    }

    // Taps the middle of the page's link to the address, where the layout put it.
    bool tapLink(const std::string& href) const
    {
        // Layout runs first so that element frames are current. The link is found by an exact href
        // attribute selector, and the method returns false when no such link exists, so callers
        // can ASSERT on it.
        const auto& page = info->mAdvertisementView();
        page->layoutIfNeeded();
        auto frame = page->frameOfElement("a[href=\"" + href + "\"]");
        if (!frame)
            return false;
        window->tap(page->scrollView()->convertPointToView({ frame->midX(), frame->midY() }, nullptr));
        return true;
    }

    // The tab buttons are looked up by their accessibility label; the method returns nullptr when
    // no button has that label.
    std::shared_ptr<platform::Button> tabButton(const std::string& name) const
    {
        for (const auto& button : { info->mHelpTabButton(), info->mAboutTabButton(), info->mMoreTabButton() }) {
            if (button->accessibilityLabel() == name)
                return button;
        }
        return nullptr;
    }

    // The bar counts as showing only when the shared container and the help button are visible and
    // the back button is hidden.
    bool tabBarShows() const
    {
        return !info->mAboutMoreContainerView()->isHidden() && !info->mHelpTabButton()->isHidden()
            && info->mBackButton()->isHidden();
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> camera;
    std::shared_ptr<VKInfoController> info;
};

TEST_F(VKInfoControllerTest, OpensOnMoreAndEachTabShowsItsOwnContentAndBar)
{
    // The built-in product page is not on loopback; a port nobody listens on refuses at once.
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("http://127.0.0.1:1/product"), VKSettingsKeys::ProductPageURL);
    present();
    struct Case {
        const char* tab;
        bool statusBarHidden;
        double doneY;
        bool aboutLabels;
        std::array<bool, 3> enabled;
        std::array<bool, 3> shown;
        std::shared_ptr<platform::ImageView> background;
    };
    // The first case, with a null tab, checks the screen as it opens, which is the More layout. On
    // each tab, that tab's own button is disabled, exactly one container is shown, and that tab's
    // display view is the last subview of the shared container. Help and About hide the status bar
    // and move Done up to y 5, while More shows it with Done at 20.
    const Case cases[] = {
        { nullptr, false, 20.0, false, { true, true, false }, { false, false, true }, info->mMoreDisplayView() },
        { "Help", true, 5.0, false, { false, true, true }, { true, false, false }, info->mHelpTabDisplayView() },
        { "About", true, 5.0, true, { true, false, true }, { false, true, false }, info->mAboutDisplayView() },
        { "More", false, 20.0, false, { true, true, false }, { false, false, true }, info->mMoreDisplayView() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab ? c.tab : "opening");
        if (c.tab)
            tapView(*tabButton(c.tab));
        EXPECT_EQ(Application::shared().isStatusBarHidden(), c.statusBarHidden);
        EXPECT_EQ(info->mDoneButton()->frame().origin.y, c.doneY);
        EXPECT_EQ(info->mAboutCopyrightInfo()->isHidden(), !c.aboutLabels);
        EXPECT_EQ(info->mAppVersionLabel()->isHidden(), !c.aboutLabels);
        EXPECT_EQ((std::array { info->mHelpTabButton()->isEnabled(), info->mAboutTabButton()->isEnabled(),
                      info->mMoreTabButton()->isEnabled() }),
            c.enabled);
        EXPECT_EQ((std::array { !info->mContainerView()->isHidden(), !info->mAboutContainerView()->isHidden(),
                      !info->mMoreContainerView()->isHidden() }),
            c.shown);
        EXPECT_EQ(info->mAboutMoreContainerView()->subviews().back(), c.background);
    }
    EXPECT_EQ(Application::shared().statusBarStyle(), platform::StatusBarStyle::BlackTranslucent);
    EXPECT_EQ(info->mAboutCopyrightInfo()->text(), platform::localizedString("Bing Copyright"));
    EXPECT_EQ(info->mAboutContainerView()->contentSize(), (platform::Size { 320, 670 }));
    ASSERT_TRUE(info->mHelpImageView()->image());
    EXPECT_EQ(info->mContainerView()->contentSize(), info->mHelpImageView()->image()->size());
    // The refused connection still finishes loading, with an error title instead of a blank page.
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(info->mAdvertisementView()->title(), "Cannot open the page") << "a refused page says so";

    tapView(*info->mDoneButton());
    EXPECT_FALSE(camera->modalViewController());
    // Dismissing restores the hidden status bar that the camera screen uses.
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
}

// On a screen of scale 2 the help and about pages take their sharp pictures, at the same size in points.
TEST_F(VKInfoControllerTest, ADoubleScaleScreenShowsTheSharpHelpAndAboutPictures)
{
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("http://127.0.0.1:1/product"), VKSettingsKeys::ProductPageURL);
    // The scale is doubled only around present, so the test shows that the pictures are chosen
    // when the screen is built and keep scale 2 after the device goes back to 1.
    platform::Device::current().setScreenScale(2.0);
    present();
    platform::Device::current().setScreenScale(1.0);
    for (const auto& view : { info->mHelpImageView(), info->mAboutPageImageView() }) {
        ASSERT_TRUE(view->image());
        EXPECT_EQ(view->image()->scale(), 2.0);
    }
    EXPECT_EQ(info->mContainerView()->contentSize(), info->mHelpImageView()->image()->size());
    // At scale 2 the image reports 320 points wide, which equals the window width, and the scroll
    // content follows that size in points.
    EXPECT_EQ(info->mHelpImageView()->image()->size().width, 320);
    ASSERT_TRUE(waitForPage());
}

TEST_F(VKInfoControllerTest, TheProductPageLoadsOnceAndLinksInsideItSwapTheBarForABackButton)
{
    ProductSite site;
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(site.address("/product")), VKSettingsKeys::ProductPageURL);
    present();
    // The activity indicator is visible from the moment of presenting until the load finishes.
    EXPECT_TRUE(Application::shared().isNetworkActivityIndicatorVisible());
    ASSERT_TRUE(waitForPage());
    EXPECT_FALSE(Application::shared().isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(info->mIsRequestLoaded());
    const auto& page = info->mAdvertisementView()->page();
    EXPECT_EQ(page.title, "Pelmo & friends");
    ASSERT_EQ(page.blocks.size(), 3u);
    // The three blocks are the paragraph and the two links, and the newline and run of spaces in
    // the paragraph have collapsed into single spaces.
    EXPECT_EQ(page.blocks[0].text, "Cameras for every day.");

    info->showHelp();
    // Showing More again after Help reuses the loaded page because mIsRequestLoaded is already
    // set.
    info->showMore();
    EXPECT_FALSE(info->mAdvertisementView()->isLoading()) << "a loaded page is not asked for again";

    ASSERT_TRUE(tapLink("/detail"));
    // An in-site link hides the tab bar straight away, before the new page has arrived.
    EXPECT_FALSE(tabBarShows());
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(info->mAdvertisementView()->page().title, "Detail");
    tapView(*info->mBackButton());
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(info->mAdvertisementView()->page().title, "Pelmo & friends");
    EXPECT_TRUE(tabBarShows()) << "the product page's return brings the bar back";

    {
        pelmo::test::ConsoleCapture console;
        ASSERT_TRUE(tapLink("http://apps.store.invalid/app/1"));
        EXPECT_EQ(console.error(), "Handed to the system to open: http://apps.store.invalid/app/1\n");
    }
    EXPECT_FALSE(info->mAdvertisementView()->isLoading());
    EXPECT_TRUE(tabBarShows());
    ASSERT_FALSE(Application::shared().openedURLs().empty());
    EXPECT_EQ(Application::shared().openedURLs().back(), "http://apps.store.invalid/app/1");
    // "/product" was fetched twice, once on opening and once on going back, while the external
    // link caused no request to this site.
    EXPECT_EQ(site.requests("/product"), 2);
    EXPECT_EQ(site.requests("/detail"), 1);

    info->showAbout();
    // On the About tab, takeMeBack dismisses the whole screen instead of navigating back.
    info->takeMeBack();
    EXPECT_FALSE(camera->modalViewController()) << "back on the About tab closes the screen";
}

TEST_F(VKInfoControllerTest, AFailedLoadAlertsOnlyWhenThereIsNoConnection)
{
    // A server that hangs up without an answer.
    pelmo::test::ScriptedServer silent([](asio::ip::tcp::socket&, int) {});
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("http://127.0.0.1:" + std::to_string(silent.port()) + "/product"),
        VKSettingsKeys::ProductPageURL);
    // Online comes first and offline second, and each pass starts from a cleared alert record and
    // a freshly presented controller.
    for (auto status : { platform::NetworkStatus::ReachableViaWiFi, platform::NetworkStatus::NotReachable }) {
        const bool offline = status == platform::NetworkStatus::NotReachable;
        SCOPED_TRACE(offline ? "offline" : "online");
        platform::Reachability::shared().setOverride(status);
        platform::AlertView::resetRecord();
        present();
        ASSERT_TRUE(waitForPage());
        EXPECT_FALSE(info->mIsRequestLoaded());
        EXPECT_EQ(info->mAdvertisementView()->title(), "Cannot open the page") << "never a blank page";
        EXPECT_FALSE(Application::shared().isNetworkActivityIndicatorVisible());
        const auto alerts = platform::AlertView::visibleAlerts();
        // The test expects exactly one alert when offline and none when online, though both loads
        // fail the same way.
        ASSERT_EQ(alerts.size(), offline ? 1u : 0u);
        if (offline) {
            EXPECT_EQ(alerts[0]->title(), platform::localizedString("NETWORK_ALERT_TITLE"));
            EXPECT_EQ(alerts[0]->message(), platform::localizedString("NETWORK_ALERT_BODY"));
            alerts[0]->pressButtonWithTitle("OK");
        }
        // Dismissing before the next pass lets the camera present a new controller.
        info->done();
    }
}

}
