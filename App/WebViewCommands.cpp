#include "App/WebViewCommands.h"

#include "App/Simulator.h"
#include "App/StandInService.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

#include <memory>
#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

// A 320 by 480 point screen; the bar takes the top 44 points and the web view takes the rest.
constexpr double screenWidth = 320;
constexpr double screenHeight = 480;
constexpr double barHeight = 44;

// A page over the camera: the web view under a bar with Back and Done.
class WebPageScreen : public platform::ViewController {
public:
    void loadView() override
    {
        auto root = platform::View::create({ 0, 0, screenWidth, screenHeight });
        root->setBackgroundColor(platform::Color { 0.2, 0.22, 0.25, 1 });
        webView_ = platform::WebView::create({ 0, barHeight, screenWidth, screenHeight - barHeight });
        webView_->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
        root->addSubview(webView_);
        // The buttons' actions hold only a weak pointer: the screen owns its views, which own the
        // buttons, so a strong pointer would keep the screen alive through its own actions.
        std::weak_ptr<WebPageScreen> weak = std::static_pointer_cast<WebPageScreen>(shared_from_this());
        root->addSubview(barButton("Back", 6, [weak] {
            if (auto screen = weak.lock())
                screen->webView_->goBack();
        }));
        // Done sits 66 points from the right edge, at x 254 for a button 60 wide.
        root->addSubview(barButton("Done", screenWidth - 66, [weak] {
            if (auto screen = weak.lock())
                screen->dismissModalViewController(true);
        }));
        setView(root);
    }

    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }

private:
    static std::shared_ptr<platform::Button> barButton(const std::string& title, double x, std::function<void()> action)
    {
        auto button = platform::Button::create(platform::ButtonType::RoundedRect, { x, 7, 60, 30 });
        button->setTitle(title, platform::ControlState::Normal);
        // The accessibility label is set to the title as well.
        button->setAccessibilityLabel(title);
        button->addAction(
            [action = std::move(action)](platform::Control&) { action(); }, platform::ControlEvents::TouchUpInside);
        return button;
    }

    std::shared_ptr<platform::WebView> webView_;
};

std::unique_ptr<StandInService>& pages()
{
    static std::unique_ptr<StandInService> service;
    return service;
}

// Reports the failure itself, so a caller only has to return false when this answers null.
std::shared_ptr<RootViewController> camera(Simulator& simulator)
{
    auto delegate = PelmoAppDelegate::appDelegate();
    auto root = delegate ? delegate->mRootViewController() : nullptr;
    if (!root)
        simulator.fail("the camera screen is not there");
    return root;
}

std::shared_ptr<WebPageScreen> shownPage()
{
    auto delegate = PelmoAppDelegate::appDelegate();
    auto root = delegate ? delegate->mRootViewController() : nullptr;
    // Only a WebPageScreen counts. With another modal shown this answers null, and open then
    // refuses.
    return root ? std::dynamic_pointer_cast<WebPageScreen>(root->modalViewController()) : nullptr;
}

bool startPages(Simulator& simulator)
{
    // Started once, then reused by every later call.
    if (!pages())
        pages() = StandInService::start("web-standin.py");
    if (!pages())
        return simulator.fail(
            "the stand-in pages did not start (" + StandInService::scriptPath("web-standin.py").string() + ")");
    // The information screen's More tab shows the stand-in's product page from now on.
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(pages()->address() + "/product.html"), VKSettingsKeys::ProductPageURL);
    simulator.out() << "stand-in pages at " << pages()->address()
                    << ": /product.html (the setting ProductPageURL now), /login.html, /wide.html, /article.html\n";
    return true;
}

// "/login.html" is taken on the stand-in pages, which start for it.
std::optional<platform::URL> address(Simulator& simulator, const std::string& text)
{
    if (text.starts_with("/")) {
        if (!startPages(simulator))
            return std::nullopt;
        return platform::URL::parse(pages()->address() + text);
    }
    auto url = platform::URL::parse(text);
    // The message is given here when parse answers nothing.
    if (!url)
        simulator.fail("not an http or https address: " + text);
    return url;
}

bool open(Simulator& simulator, const Arguments& arguments)
{
    // arguments[0] is "open", so exactly one address must follow it.
    if (arguments.size() != 2)
        return simulator.fail("usage: web open URL|/PATH");
    auto url = address(simulator, arguments[1]);
    if (!url)
        return false;
    auto screen = shownPage();
    if (!screen) {
        auto root = camera(simulator);
        if (!root)
            return false;
        if (root->modalViewController())
            return simulator.fail("another screen covers the camera");
        screen = std::make_shared<WebPageScreen>();
        root->presentModalViewController(screen, true);
    }
    // view() is asked for first so that loadView has created the web view before it is used, which
    // matters for a screen that was just presented.
    screen->view();
    screen->webView()->loadRequest(platform::URLRequest(*url));
    return true;
}

bool fit(Simulator& simulator, const Arguments& arguments)
{
    auto screen = shownPage();
    // The words are checked before the screen, so wrong usage is reported even when no page is
    // open.
    if (arguments.size() != 2 || (arguments[1] != "on" && arguments[1] != "off"))
        return simulator.fail("usage: web fit on|off");
    if (!screen)
        return simulator.fail("no page is open (web open URL)");
    screen->webView()->setScalesPageToFit(arguments[1] == "on");
    return true;
}

bool web(Simulator& simulator, const Arguments& arguments)
{
    if (!arguments.empty() && arguments[0] == "open")
        return open(simulator, arguments);
    if (!arguments.empty() && arguments[0] == "fit")
        return fit(simulator, arguments);
    // pages takes no further words.
    if (arguments.size() == 1 && arguments[0] == "pages")
        return startPages(simulator);
    return simulator.fail("usage: web open URL|/PATH, web fit on|off, web pages");
}

}

std::vector<SimulatorCommand> webViewCommands()
{
    return {
        { "web", "open URL|/PATH | fit on|off | pages",
            "open a page in a web view over the camera (a /PATH is on the stand-in pages), shrink wide pages "
            "to fit, or start the stand-in pages (the information screen's product page becomes theirs)",
            { "web open /login.html", "web open http://127.0.0.1:8080/", "web fit on", "web pages" }, web },
    };
}
