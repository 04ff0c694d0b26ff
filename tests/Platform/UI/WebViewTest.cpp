#include "Platform/UI/WebView.h"
#include "App/StandInService.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ApplicationDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/WebLayoutThread.h"
#include "Platform/UI/WebPageLayout.h"
#include "Platform/UI/Window.h"
#include "Support/MainLoop.h"
#include "Support/PeakMemory.h"
#include "Support/TestHome.h"
#include "Support/ThreadCount.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

using platform::Rect;
using platform::URL;
using platform::WebView;
using platform::WebViewNavigationType;

namespace {

// Every question the view asks and every answer it gives, in order.
class RecordingDelegate : public platform::WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(
        WebView&, const platform::URLRequest& request, WebViewNavigationType type) override
    {
        asked.emplace_back(request.url.path(), type);
        return true;
    }
    bool webViewShouldOpenOutsideURLNavigationType(WebView&, const std::string& url, WebViewNavigationType) override
    {
        outside.push_back(url);
        return true;
    }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webViewDidFailLoadWithError(WebView&, const platform::URLError& error) override
    {
        ++failed;
        reason = error.description;
    }

    std::vector<std::pair<std::string, WebViewNavigationType>> asked;
    std::vector<std::string> outside;
    int finished = 0;
    int failed = 0;
    std::string reason;
};

class OpenURLRecorder : public platform::ApplicationDelegate {
public:
    bool applicationHandleOpenURL(platform::Application&, const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

// Holds litehtml's layout of the pages `holds` picks until the test lets it go, one at a time in
// the order they came or all at once: a layout that runs as long as the test says, whatever the
// page's shape, as one of a shape that no bound counts would.
class HeldLayouts {
public:
    using Holds = std::function<bool(const std::string& pageURL, std::size_t htmlBytes)>;

    explicit HeldLayouts(Holds holds)
    {
        platform::WebPageLayout::setLayoutHookForTesting(
            [state = state_, holds](const std::string& url, std::size_t bytes) {
                if (!holds(url, bytes))
                    return;
                std::unique_lock lock(state->mutex);
                const int ticket = state->held++;
                state->changed.wait(lock, [&] { return state->all || ticket < state->released; });
                ++state->ended;
            });
    }
    ~HeldLayouts()
    {
        releaseAll();
        platform::WebPageLayout::setLayoutHookForTesting({});
        // A layout let go ends on its own thread: the next test starts without it.
        EXPECT_TRUE(pelmo::test::runMainUntil(
            [&] {
                std::lock_guard lock(state_->mutex);
                return state_->ended == state_->held && platform::WebLayoutThread::shared().strays() == 0;
            },
            60));
    }

    int held() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->held;
    }
    void releaseOne() { change([&] { ++state_->released; }); }
    void releaseAll() { change([&] { state_->all = true; }); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int held = 0;
        int released = 0;
        int ended = 0;
        bool all = false;
    };

    void change(const std::function<void()>& how)
    {
        std::lock_guard lock(state_->mutex);
        how();
        state_->changed.notify_all();
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class WebViewTest : public testing::Test {
protected:
    WebViewTest()
    {
        platform::Application::reset();
        window = platform::Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        webView = WebView::create({ 0, 0, 320, 480 });
        webView->setDelegate(delegate);
        window->addSubview(webView);
    }

    ~WebViewTest() override
    {
        platform::Device::current().setScreenScale(1);
        platform::Application::reset();
    }

    // The stand-in pages of scripts/, logging each request as a JSON line.
    std::string startPages()
    {
        log = (platform::Paths::temporaryDirectory() / "web-requests.log").string();
        pages = StandInService::start("web-standin.py", { "--log", log });
        return pages ? pages->address() : std::string();
    }

    std::string requestLog() const
    {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool load(const std::string& address, double timeout = 30)
    {
        auto url = URL::parse(address);
        if (!url)
            return false;
        webView->loadRequest(platform::URLRequest(*url));
        return pelmo::test::runMainUntil([&] { return !webView->isLoading(); }, timeout);
    }

    // What the person sees of the page: the window drawn at the screen's scale.
    std::optional<platform::Image> screen()
    {
        webView->layoutIfNeeded();
        return platform::Compositor::renderView(*window, platform::Device::current().screenScale());
    }

    template <typename T> std::shared_ptr<T> control(const std::string& label) const
    {
        std::vector<std::shared_ptr<platform::View>> pending { webView };
        while (!pending.empty()) {
            auto view = pending.back();
            pending.pop_back();
            if (auto found = std::dynamic_pointer_cast<T>(view); found && view->accessibilityLabel() == label)
                return found;
            pending.insert(pending.end(), view->subviews().begin(), view->subviews().end());
        }
        return nullptr;
    }

    // Taps the middle of the first element the selector finds, where the layout put it.
    bool tapElement(const std::string& selector) const
    {
        auto frame = webView->frameOfElement(selector);
        if (!frame)
            return false;
        window->tap(webView->scrollView()->convertPointToView({ frame->midX(), frame->midY() }, nullptr));
        return true;
    }

    void tapControl(const platform::View& view) const
    {
        const auto bounds = view.bounds();
        window->tap(view.convertPointToView({ bounds.midX(), bounds.midY() }, nullptr));
    }

    TestHome home;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<WebView> webView;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<StandInService> pages;
    std::string log;
};

struct Pixel {
    int r, g, b;
};

Pixel pixelAt(const platform::Image& image, double x, double y)
{
    const auto scale = image.scale();
    const auto* p = image.pixels().row(static_cast<int>(y * scale)) + static_cast<int>(x * scale) * 4;
    return { p[0], p[1], p[2] };
}

// Pixels inside the rectangle, in points, that `is` picks.
template <typename Predicate> int pixelsIn(const platform::Image& image, const Rect& box, Predicate is)
{
    int found = 0;
    for (double y = box.minY(); y < box.maxY(); y += 0.5 / image.scale())
        for (double x = box.minX(); x < box.maxX(); x += 0.5 / image.scale())
            found += is(pixelAt(image, x, y));
    return found;
}

// Dark pixels (text) inside the rectangle, in points.
int inkIn(const platform::Image& image, const Rect& box)
{
    return pixelsIn(image, box, [](Pixel p) { return p.r < 100; });
}

// Text drawn in the imported sheets' dark red.
int redInkIn(const platform::Image& image, const Rect& box)
{
    return pixelsIn(image, box, [](Pixel p) { return p.r > 120 && p.g < 60 && p.b < 60; });
}

std::string greenPictureDataURL()
{
    auto context = platform::BitmapContext::create(8, 8);
    context->setFillColor({ 0, 0.8, 0, 1 });
    context->fillRect({ 0, 0, 8, 8 });
    return "data:image/png;base64," + platform::Base64::encode(context->makeImage()->pngData());
}

TEST_F(WebViewTest, DrawsBlocksPicturesAndTwoFontsWhereTheLayoutPutsThem)
{
    const std::string html
        = "<html><body style='margin:0'>"
          "<div id='block' style='position:absolute; left:40px; top:100px; width:50px; "
          "height:30px; background-color:#ff0000'></div>"
          "<p style='margin:0; font-size:20px'><span id='serif' style='font-family:serif'>iiiiiiii</span></p>"
          "<p style='margin:0; font-size:20px'><span id='mono' style='font-family:monospace'>iiiiiiii</span></p>"
          "<img id='picture' src='"
        + greenPictureDataURL()
        + "' width='24' height='24' style='position:absolute; left:200px; top:200px'>"
          "</body></html>";
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        platform::Device::current().setScreenScale(scale);
        webView->loadHTMLStringBaseURL(html, *URL::parse("http://127.0.0.1/page"));
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
        auto block = webView->frameOfElement("#block");
        auto picture = webView->frameOfElement("#picture");
        auto serif = webView->frameOfElement("#serif");
        auto mono = webView->frameOfElement("#mono");
        ASSERT_TRUE(block && picture && serif && mono);
        EXPECT_EQ(*block, (Rect { 40, 100, 50, 30 }));
        EXPECT_EQ(*picture, (Rect { 200, 200, 24, 24 }));
        auto image = screen();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), static_cast<int>(320 * scale));
        const auto red = pixelAt(*image, block->midX(), block->midY());
        EXPECT_TRUE(red.r > 240 && red.g < 20 && red.b < 20);
        const auto outside = pixelAt(*image, block->maxX() + 2, block->midY());
        EXPECT_GT(outside.g, 200) << "the block stops at its edge";
        const auto green = pixelAt(*image, picture->midX(), picture->midY());
        EXPECT_TRUE(green.g > 180 && green.r < 30);
        // The same letters take another width in each face, and each is drawn inside its own box.
        EXPECT_GT(mono->size.width, serif->size.width * 1.3);
        EXPECT_GT(inkIn(*image, *serif), 10);
        EXPECT_GT(inkIn(*image, *mono), 10);
        EXPECT_EQ(inkIn(*image, { serif->maxX() + 2, serif->minY(), 40, serif->size.height }), 0);
    }
}

TEST_F(WebViewTest, ASignInFormSendsWhatWasTypedTakesTheCookieAndHandsTheApplicationsSchemeOver)
{
    const auto site = startPages();
    ASSERT_FALSE(site.empty());
    auto application = std::make_shared<OpenURLRecorder>();
    platform::Application::shared().setDelegate(application);
    const struct {
        const char* page;
        const char* contentType;
    } cases[] = {
        { "/login.html", "application/x-www-form-urlencoded" },
        { "/login.html?multipart=1", "multipart/form-data; boundary=" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        platform::HTTPCookieStorage::shared().removeAllCookies();
        std::ofstream(log, std::ios::trunc);
        ASSERT_TRUE(load(site + c.page));
        auto user = control<platform::TextField>("User name");
        auto password = control<platform::TextField>("Password");
        auto remember = control<platform::Button>("Keep me signed in");
        auto signIn = control<platform::Button>("Sign in");
        ASSERT_TRUE(user && password && remember && signIn);
        EXPECT_TRUE(password->isSecureTextEntry());
        tapControl(*user);
        user->insertText("ann");
        tapControl(*password);
        password->insertText("pa ss&word");
        tapControl(*remember);
        tapControl(*signIn);
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return webView->title() == "Welcome" && !webView->isLoading(); }));

        const auto requests = requestLog();
        const auto post = requests.find("\"POST\"");
        ASSERT_NE(post, std::string::npos);
        const auto postLine = requests.substr(post, requests.find('\n', post) - post);
        for (const char* sent : { "\"user\": \"ann\"", "\"password\": \"pa ss&word\"", "\"remember\": \"yes\"",
                 "\"state\": \"xyz\"", "\"scope\": \"write\"", "\"go\": \"Sign in\"" })
            EXPECT_NE(postLine.find(sent), std::string::npos) << sent << " in " << postLine;
        EXPECT_NE(postLine.find(std::string("\"content_type\": \"") + c.contentType), std::string::npos) << postLine;
        const auto welcome = requests.find("\"path\": \"/welcome\"", post);
        ASSERT_NE(welcome, std::string::npos);
        EXPECT_NE(requests.find("session=s3cr3t-session", welcome), std::string::npos) << "the cookie comes back";
        EXPECT_NE(std::find(delegate->asked.begin(), delegate->asked.end(),
                      std::pair<std::string, WebViewNavigationType>("/session", WebViewNavigationType::FormSubmitted)),
            delegate->asked.end());
    }

    // The service's answer leads back into the application, which gets the address; nothing loads.
    ASSERT_TRUE(tapElement("a"));
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !application->opened.empty(); }));
    EXPECT_EQ(application->opened, (std::vector<std::string> { "pelmo://auth?frob=123456-789-frob" }));
    EXPECT_EQ(delegate->outside, application->opened);
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(webView->title(), "Welcome");
}

// A page that makes every input a block still hides its hidden fields, a push button is as wide
// as its caption unless the page sets a width (its border box's, as in browsers), and the body's
// colour fills the view below a short page (the authorise pages of the services do all three).
TEST_F(WebViewTest, HiddenFieldsTakeNoRoomButtonsFitTheirCaptionsAndTheBodysColourFillsTheView)
{
    const std::string html
        = "<html><head><style>body { margin:0; background:#c0deed } "
          "input { display:block; margin:0 }</style></head>"
          "<body><form action='/go' method='post'>"
          "<input type='hidden' name='token' value='abc'>"
          "<input id='name' name='name'>"
          "<input id='long' type='submit' value='Authorize this application now'>"
          "<input id='short' type='submit' value='Go'>"
          "<input id='fixed' type='submit' value='Authorize this application now' style='width:60px'>"
          "</form></body></html>";
    webView->loadHTMLStringBaseURL(html, *URL::parse("http://127.0.0.1/page"));
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
    auto name = webView->frameOfElement("#name");
    auto longButton = webView->frameOfElement("#long");
    auto shortButton = webView->frameOfElement("#short");
    auto fixed = webView->frameOfElement("#fixed");
    ASSERT_TRUE(name && longButton && shortButton && fixed);
    EXPECT_LT(name->minY(), 4) << "the hidden field above it takes no room";
    EXPECT_EQ(control<platform::TextField>("token"), nullptr);
    auto caption = control<platform::Button>("Authorize this application now");
    ASSERT_TRUE(caption);
    EXPECT_GT(longButton->size.width, caption->titleLabel().font().widthOfText("Authorize this application now"));
    EXPECT_LT(shortButton->size.width, longButton->size.width / 2);
    // A button's width is its border box's: the default padding (10 each side) and border (1) come off.
    EXPECT_EQ(fixed->size.width, 60 - 2 * 10 - 2 * 1);
    auto image = screen();
    ASSERT_TRUE(image);
    const auto below = pixelAt(*image, 160, 470);
    EXPECT_NEAR(below.r, 0xc0, 2);
    EXPECT_NEAR(below.g, 0xde, 2);
    EXPECT_NEAR(below.b, 0xed, 2);
}

// A text area's text is its field's to show: the page draws the box alone, or the text shows twice.
TEST_F(WebViewTest, ATextAreasTextShowsOnce)
{
    webView->loadHTMLStringBaseURL("<html><body style='margin:0'><form><textarea id='area' name='note' "
                                   "style='margin:0; width:200px; height:80px; font-size:16px'>Hello there</textarea>"
                                   "</form></body></html>",
        *URL::parse("http://127.0.0.1/page"));
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
    auto area = webView->frameOfElement("#area");
    ASSERT_TRUE(area);
    auto field = control<platform::TextField>("note");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "Hello there");
    auto image = screen();
    ASSERT_TRUE(image);
    EXPECT_GT(inkIn(*image, *area), 10);
    EXPECT_EQ(inkIn(*image, { area->minX(), area->minY(), area->size.width, 20 }), 0)
        << "no copy of the text at the top of the box";
}

TEST_F(WebViewTest, ANumberedListDrawsEachItemsOwnNumber)
{
    webView->loadHTMLStringBaseURL("<html><body style='margin:0; font-size:16px'>"
                                   "<ol style='margin:0; padding-left:60px'><li id='first'>x</li></ol>"
                                   "<ol start='250' style='margin:0; padding-left:60px'><li>x</li><li>x</li>"
                                   "<li>x</li><li>x</li><li>x</li><li>x</li><li id='late'>x</li></ol>"
                                   "</body></html>",
        *URL::parse("http://127.0.0.1/page"));
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
    auto first = webView->frameOfElement("#first");
    auto late = webView->frameOfElement("#late");
    ASSERT_TRUE(first && late);
    auto image = screen();
    ASSERT_TRUE(image);
    // The markers stand left of their items: "256." takes far more ink than "1.".
    const auto markerInk = [&](const Rect& item) {
        return inkIn(*image, { item.minX() - 60, item.minY(), 60, item.size.height });
    };
    EXPECT_GT(markerInk(*first), 5);
    EXPECT_GT(markerInk(*late), 2 * markerInk(*first));
}

TEST_F(WebViewTest, AWidePageIsShrunkToTheViewOnlyWhenAsked)
{
    const auto site = startPages();
    ASSERT_FALSE(site.empty());
    ASSERT_TRUE(load(site + "/wide.html"));
    EXPECT_EQ(webView->frameOfElement(".page")->size.width, 960);
    EXPECT_EQ(webView->scrollView()->contentSize().width, 960);
    webView->setScalesPageToFit(true);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return webView->scrollView()->contentSize().width < 960; }));
    EXPECT_NEAR(webView->frameOfElement(".page")->size.width, 320, 1);
    EXPECT_NEAR(webView->scrollView()->contentSize().width, 320, 1);
}

TEST_F(WebViewTest, HostilePagesEndInBoundedTimeAndMemory)
{
    const auto site = startPages();
    ASSERT_FALSE(site.empty());
    webView->setPartTimeoutInterval(1);
    const struct {
        const char* page;
        // An element that shows, or none when the page must fail with a reason.
        const char* shown;
        // The element shows red: the page's own, or that of style sheets that import themselves or each other.
        bool styled = false;
        // The page's style sheet nests its blocks too deeply to parse: it is left out, and its red with it.
        bool leftOut = false;
        // Opened once the page has ended, shown or at its deadline: it shows, not held back by the
        // page's layout.
        const char* next = nullptr;
    } cases[] = {
        // Elements past 256 deep are left out.
        { "nested", "div" },
        { "open", "#first", true },
        { "deep", "#first", false, false, "/product.html" },
        { "reopened", nullptr },
        { "titles", "p", false, false, "/product.html" },
        { "ampersands", "p", false, false, "/product.html" },
        { "longline", "p" },
        { "bigpicture", "p" },
        { "endlesscss", "p" },
        { "filepicture", "p" },
        { "importself", "p", true },
        { "importpair", "p", true },
        { "styleimport", "p", true },
        { "importchain", "p", true },
        { "deepstyle", "p", false, true },
        { "deeplink", "p", false, true },
        // Tables in tables past a few levels are laid out as blocks.
        { "tables", "p", false, false, "/product.html" },
        { "opentables", "p", false, false, "/product.html" },
        // 30,000 items, numbered in one pass.
        { "numbered", "li", false, false, "/product.html" },
        { "opennumbered", "li", false, false, "/product.html" },
        // What the parse may do is counted, not timed: a slow machine shows it too.
        { "attributes", "p" },
        // Tables deep in tables, whatever their style attributes say or leave open.
        { "quoted", "p", false, false, "/product.html" },
        { "quotedimportant", "p", false, false, "/product.html" },
        // Boxes sized to fit, deep in one another; 20,000 floats; cells spanning 65,534 columns.
        { "inlineblocks", "p", false, false, "/product.html" },
        { "floats", "p", false, false, "/product.html" },
        { "colspans", "p", false, false, "/product.html" },
        { "colspancells", "p", false, false, "/product.html" },
        // Numbers past the largest 32-bit integer.
        { "bigstart", "li", false, false, "/product.html" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        std::ofstream(log, std::ios::trunc);
        pelmo::test::PeakMemory cost;
        ASSERT_TRUE(load(site + "/hostile/" + c.page, 90));
        auto image = screen();
        ASSERT_TRUE(image);
        EXPECT_LT(cost.riseInBytes(), 768u << 20);
        if (!c.shown) {
            EXPECT_EQ(webView->title(), "Cannot open the page");
            continue;
        }
        if (webView->title() == "Cannot open the page") {
            ADD_FAILURE() << "refused: " << webView->page().blocks.at(1).text;
            continue;
        }
        auto shown = webView->frameOfElement(c.shown);
        ASSERT_TRUE(shown);
        if (c.styled) {
            EXPECT_GT(redInkIn(*image, *shown), 10);
        }
        if (c.leftOut) {
            EXPECT_GT(inkIn(*image, *shown), 10);
            EXPECT_EQ(redInkIn(*image, *shown), 0);
        }
        const std::string_view page = c.page;
        if (page == "filepicture") {
            EXPECT_EQ(webView->partsRequested(), 0u) << "a file: picture is never asked for";
        }
        if (page == "importchain") {
            EXPECT_NE(requestLog().find("/css/chain-8.css"), std::string::npos);
            EXPECT_EQ(requestLog().find("/css/chain-9.css"), std::string::npos) << "imports go 8 deep at most";
        }
        if (page == "bigpicture") {
            EXPECT_NE(requestLog().find("/huge.png"), std::string::npos);
            // Too large to decode: the broken-picture box, at the page's size or a small one of its own.
            auto sized = webView->frameOfElement("#sized");
            auto unsized = webView->frameOfElement("#unsized");
            ASSERT_TRUE(sized && unsized);
            EXPECT_EQ(sized->size, (platform::Size { 120, 80 }));
            EXPECT_EQ(unsized->size, (platform::Size { 20, 20 }));
            const auto frame = pixelAt(*image, sized->minX(), sized->midY());
            EXPECT_LT(frame.r, 200) << "the box's frame";
            EXPECT_GT(pixelsIn(*image, *unsized, [](Pixel p) { return p.r < 200; }), 10);
        }
        if (c.next) {
            ASSERT_TRUE(load(site + c.next, 90));
            EXPECT_EQ(webView->title(), "Pelmo & friends");
        }
    }
}

// Pages in a character set of their own, named where browsers look for it, read as they do; so
// do their style sheets, whose rules match Latin-1 class names only when read in Latin-1.
TEST_F(WebViewTest, APageAndItsStyleSheetsReadInTheirOwnCharacterSets)
{
    const auto site = startPages();
    ASSERT_FALSE(site.empty());
    const std::vector<std::string> lines { "Café naïve, façade, déjà vu", "crème brûlée à la môde",
        "€ 5 – “quoted” ‘too’ …", "Škož Œuvre ™ • Ÿ" };
    for (const char* page : { "latin1", "utf16", "meta", "httpequiv" }) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(load(site + "/charset/" + page));
        EXPECT_EQ(webView->title(), "Café");
        std::vector<std::string> read;
        for (const auto& block : webView->page().blocks)
            read.push_back(block.text);
        EXPECT_EQ(read, lines);
    }

    ASSERT_TRUE(load(site + "/charset/sheets"));
    auto image = screen();
    ASSERT_TRUE(image);
    for (const char* paragraph : { "#header", "#rule", "#page" }) {
        SCOPED_TRACE(paragraph);
        auto shown = webView->frameOfElement(paragraph);
        ASSERT_TRUE(shown);
        EXPECT_GT(redInkIn(*image, *shown), 10);
    }

    // A short page that names no character set and then falls silent still shows.
    webView->loadRequest(platform::URLRequest(*URL::parse(site + "/charset/paused")));
    ASSERT_TRUE(pelmo::test::runMainUntil(
        [&] { return !webView->page().blocks.empty() && webView->page().blocks[0].text == "café"; }, 60));
    EXPECT_EQ(webView->title(), "Paused");
}

// Lines of preformatted text far wider than the screen, at scale 2: the page shows however wide it
// is, and what is drawn of it stays within the page's memory budget.
TEST_F(WebViewTest, AVeryWidePageShowsWithinItsMemoryBudget)
{
    platform::Device::current().setScreenScale(2);
    // About 14,000 and 19,000 points wide.
    for (std::size_t characters : { 1500u, 2000u }) {
        SCOPED_TRACE(characters);
        std::string html = "<html><body style='margin:0'><pre style='margin:0'>";
        for (int line = 0; line < 200; ++line)
            html += std::string(characters, 'm') + "\n";
        html += "</pre></body></html>";
        pelmo::test::PeakMemory cost;
        webView->loadHTMLStringBaseURL(html, *URL::parse("http://127.0.0.1/wide"));
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
        const double width = webView->scrollView()->contentSize().width;
        EXPECT_GT(width, 10000);
        webView->scrollView()->setContentOffset({ width / 2, 1000 });
        auto image = screen();
        ASSERT_TRUE(image);
        EXPECT_GT(inkIn(*image, { 0, 0, 320, 480 }), 1000);
        EXPECT_LT(cost.riseInBytes(), 384u << 20);
    }
}

// Cairo holds a coordinate in 24 bits, so a path past 2^23 pixels is not filled at all: a box far
// wider than that draws its background and its border as a narrower one does.
TEST_F(WebViewTest, BoxesWiderThanCairosReachDrawTheirBackgroundsAndBorders)
{
    for (const char* width : { "1000000", "9000000", "100000000", "1000000000" }) {
        SCOPED_TRACE(width);
        const std::string html = std::string("<html><body style='margin:0'><div style='width:") + width
            + "px; height:60px; background:#ff0000; border-top:10px solid #0000ff'></div></body></html>";
        webView->loadHTMLStringBaseURL(html, *URL::parse("http://127.0.0.1/wide"));
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
        auto image = screen();
        ASSERT_TRUE(image);
        const auto border = pixelAt(*image, 160, 5);
        EXPECT_TRUE(border.b > 240 && border.r < 20) << border.r << ", " << border.g << ", " << border.b;
        const auto background = pixelAt(*image, 160, 40);
        EXPECT_TRUE(background.r > 240 && background.b < 20)
            << background.r << ", " << background.g << ", " << background.b;
        const auto below = pixelAt(*image, 160, 100);
        EXPECT_GT(below.g, 240) << "nothing below the box";
    }
}

// A page whose body never ends shows what has come as it comes; at the page's deadline loading
// stops, the view keeps what it has, and the delegate hears the page timed out. A server that
// falls silent after more than the first layout takes (a long script in the head, then the start
// of the body) leaves nothing to ask for the rest: all that came shows anyway.
TEST_F(WebViewTest, APageThatNeverEndsShowsWhatCameAndStopsAtItsDeadline)
{
    const auto site = startPages();
    ASSERT_FALSE(site.empty());
    platform::VirtualClock clock;
    webView->setPageTimeoutInterval(20);
    const struct {
        const char* page;
        const char* title;
    } cases[] = {
        { "neverends", "Still coming" },
        { "stalls", "Stalled" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const int failed = delegate->failed;
        webView->loadRequest(platform::URLRequest(*URL::parse(site + "/hostile/" + c.page)));
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return webView->title() == c.title; }, 60));
        platform::RunLoop::main().runFor(1);
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return webView->frameOfElement("#first").has_value(); }, 60));
        EXPECT_TRUE(webView->isLoading());
        auto first = webView->frameOfElement("#first");
        auto image = screen();
        ASSERT_TRUE(image);
        EXPECT_GT(pixelAt(*image, first->maxX() - 2, first->midY()).g, 150) << "the first part is drawn";

        platform::RunLoop::main().runFor(18);
        EXPECT_TRUE(webView->isLoading());
        platform::RunLoop::main().runFor(2);
        EXPECT_FALSE(webView->isLoading());
        EXPECT_EQ(delegate->failed, failed + 1);
        EXPECT_EQ(delegate->finished, 0);
        EXPECT_EQ(webView->title(), c.title);
        EXPECT_TRUE(webView->frameOfElement("#first"));
    }
}

// A layout step that runs long, with a shape no bound of the page counted, holds the page after it
// back for the step's budget at most: the step is left to finish alone and the next page is laid
// out at once on a fresh thread. One step at a time is left so; another that runs long while that
// one still runs holds the page after it until the first ends, and is then left alone in its turn.
TEST_F(WebViewTest, ALayoutThatRunsLongHoldsTheNextPageBackForItsBudgetAtMost)
{
    auto& layoutThread = platform::WebLayoutThread::shared();
    layoutThread.setStepBudget({});
    HeldLayouts held([](const std::string& url, std::size_t) { return url.find("/runaway") != std::string::npos; });
    const auto open = [&](const std::string& html, const std::string& path) {
        webView->loadHTMLStringBaseURL(html, *URL::parse("http://127.0.0.1" + path));
    };
    const auto shows = [&](const std::string& title) {
        return pelmo::test::runMainUntil([&] { return webView->title() == title && !webView->isLoading(); }, 60);
    };

    open("<p>Laid out for as long as the test says</p>", "/runaway/1");
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return held.held() == 1; }, 60));
    open("<title>Second</title><p>Second</p>", "/second");
    EXPECT_TRUE(shows("Second"));
    EXPECT_EQ(layoutThread.strays(), 1);

    open("<p>Laid out for as long as the test says</p>", "/runaway/2");
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return held.held() == 2; }, 60));
    open("<title>Third</title><p>Third</p>", "/third");
    held.releaseOne();
    EXPECT_TRUE(shows("Third"));
    EXPECT_EQ(layoutThread.strays(), 1) << "the second step, left alone once the first ended";
    layoutThread.setStepBudget(platform::WebLayoutThread::defaultStepBudget);
}

// A page that came whole before its first layout shows its top as soon as one that came in pieces:
// the first layout takes only its first part, and the whole follows.
TEST_F(WebViewTest, APageThatCameWholeShowsItsTopBeforeItIsLaidOutWhole)
{
    HeldLayouts held([](const std::string&, std::size_t bytes) { return bytes > WebView::firstLayoutBytes; });
    std::string html = "<html><body style='margin:0'><p id='first' style='margin:0; background:#00c000'>Top</p>";
    while (html.size() < 205 * 1024)
        html += "<p>Words enough to fill a line or two of the article, down to its very end.</p>";
    html += "<p id='last'>End</p></body></html>";
    webView->loadHTMLStringBaseURL(html, *URL::parse("http://127.0.0.1/article"));
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return webView->frameOfElement("#first").has_value(); }, 60));
    EXPECT_FALSE(webView->frameOfElement("#last"));
    EXPECT_TRUE(webView->isLoading());
    auto image = screen();
    ASSERT_TRUE(image);
    EXPECT_GT(pixelAt(*image, 300, webView->frameOfElement("#first")->midY()).g, 150) << "the top is drawn";

    held.releaseAll();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !webView->isLoading(); }, 60));
    EXPECT_TRUE(webView->frameOfElement("#last"));
    EXPECT_EQ(delegate->finished, 1);
}

// With no thread to lay it out on, a page fails and says why rather than loading for ever.
TEST_F(WebViewTest, APageWithNoThreadToLayItOutFailsWithAReason)
{
    if (pelmo::test::threadsNamed("web layout") > 0)
        GTEST_SKIP() << "an earlier test in this process started the layout thread";
    pelmo::test::NoNewThreads refusing;
    webView->loadHTMLStringBaseURL("<p>Hello</p>", *URL::parse("http://127.0.0.1/"));
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !webView->isLoading(); }, 30));
    EXPECT_EQ(delegate->finished, 0);
    EXPECT_EQ(delegate->failed, 1);
    EXPECT_EQ(delegate->reason, "The page could not be laid out.");
}

}
