#include "App/Simulator.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Slider.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

using namespace platform;

namespace {

TEST(SimulatorWords, SplitsAtBlanksKeepsQuotedWordsAndDropsComments)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        { "tap OK", { "tap", "OK" } },
        { "  type  \"Copyright text\"   \"© 2024 me\" ", { "type", "Copyright text", "© 2024 me" } },
        { "press \"\"", { "press", "" } },
        { "url pelmo://a#b  # the rest is a comment", { "url", "pelmo://a#b" } },
        { "# only a comment", {} },
        { "", {} },
    };
    for (const auto& [line, words] : cases)
        EXPECT_EQ(Simulator::splitWords(line), words) << line;
}

// A small screen with one of each thing the commands reach.
class SimulatorTest : public HomeTest {
protected:
    SimulatorTest()
    {
        Application::reset();
        window->makeKeyAndVisible();
        button->setTitle("Shoot", ControlState::Normal);
        button->addAction([this](Control&) { ++shots; }, ControlEvents::TouchUpInside);
        field->setPlaceholder("Copyright");
        slider->setAccessibilityLabel("Zoom");
        for (const auto& view : std::vector<std::shared_ptr<View>> { button, field, slider })
            window->addSubview(view);
    }
    ~SimulatorTest() override
    {
        AlertView::resetRecord();
        ActionSheet::resetRecord();
        Application::reset();
    }

    bool run(const std::string& line) { return simulator.execute(line); }

    VirtualClock clock;
    std::ostringstream out;
    Simulator simulator { out };
    std::shared_ptr<Window> window = Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<Button> button = Button::create(ButtonType::RoundedRect, { 10, 10, 100, 40 });
    std::shared_ptr<TextField> field = TextField::create({ 10, 60, 200, 31 });
    std::shared_ptr<Slider> slider = Slider::create({ 10, 110, 223, 30 });
    int shots = 0;
};

TEST_F(SimulatorTest, DrivesTheScreenAsAPersonWould)
{
    EXPECT_TRUE(run("tap Shoot"));
    EXPECT_TRUE(run("tap 20 20"));
    EXPECT_EQ(shots, 2);

    EXPECT_TRUE(run("type Copyright \"Pelmo 2024\""));
    EXPECT_EQ(field->text(), "Pelmo 2024");
    EXPECT_TRUE(run("return"));

    EXPECT_TRUE(run("slide Zoom 0.5"));
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);

    auto alert = AlertView::create("Saved", "All done", {}, "OK", { "Again" });
    alert->show();
    EXPECT_TRUE(run("alerts"));
    EXPECT_NE(out.str().find("alert \"Saved\" \"All done\" buttons: \"OK\" \"Again\""), std::string::npos);
    // The alert lies over the screen: its buttons are found first, and pressed.
    EXPECT_TRUE(run("tap Again"));
    EXPECT_FALSE(alert->isVisible());

    auto sheet = ActionSheet::create("Leave?", {}, "Cancel", "Proceed");
    sheet->showInView(window);
    EXPECT_TRUE(run("alerts"));
    EXPECT_NE(out.str().find("action sheet \"Leave?\" buttons: \"Proceed\" \"Cancel\""), std::string::npos);
    EXPECT_FALSE(run("press Later"));
    EXPECT_TRUE(run("press Proceed"));
    EXPECT_FALSE(sheet->isVisible());

    EXPECT_TRUE(run("tree"));
    EXPECT_NE(out.str().find("  Button (10 10 100 40) title \"Shoot\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  Slider (10 110 223 30) \"Zoom\" value 0.5"), std::string::npos) << out.str();
}

TEST_F(SimulatorTest, ActsOnAScreenOnceItHasSlidInButWaitsAlongsideIt)
{
    auto below = std::make_shared<ViewController>();
    window->addSubview(below->view());
    auto sheet = std::make_shared<ViewController>();
    auto done = Button::create(ButtonType::RoundedRect, { 10, 200, 100, 40 });
    done->setTitle("Done", ControlState::Normal);
    int taps = 0;
    done->addAction([&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
    sheet->view()->addSubview(done);
    below->presentModalViewController(sheet, true);

    EXPECT_TRUE(run("wait 0.1"));
    EXPECT_TRUE(ScreenSlides::shared().isRunning()) << "waiting is no action";
    EXPECT_TRUE(run("tap Done"));
    EXPECT_FALSE(ScreenSlides::shared().isRunning());
    EXPECT_EQ(taps, 1) << "a tap on a sliding screen would be lost";
}

TEST_F(SimulatorTest, SaysWhatItCannotDo)
{
    const std::pair<const char*, const char*> cases[] = {
        { "launch rockets", "error: unknown command \"launch\" (try help)" },
        { "tap Nothing", "error: nothing on the screen is called \"Nothing\"" },
        { "press OK", "error: no alert is showing" },
        { "slide Shoot 1", "error: no slider is called \"Shoot\"" },
        { "slide Zoom far", "error: usage: slide SLIDER VALUE" },
        { "wait -1", "error: usage: wait SECONDS" },
        { "return", "error: no field is being edited" },
        { "pinch 160 300 40", "error: usage: pinch X Y FROM TO" },
        { "twofinger 1 2 3 4 5 far", "error: usage: twofinger X1 Y1 X2 Y2 DX DY" },
    };
    for (const auto& [line, message] : cases) {
        out.str("");
        EXPECT_FALSE(run(line)) << line;
        EXPECT_EQ(out.str(), std::string(message) + "\n") << line;
    }
    button->setHidden(true);
    EXPECT_FALSE(run("tap Shoot"));
}

TEST_F(SimulatorTest, CorrectsTypedTextAndTapsSegmentsByTitle)
{
    EXPECT_TRUE(run("type Copyright \"Pelmp\\bo 20255\\b\""));
    EXPECT_EQ(field->text(), "Pelmo 2025");
    EXPECT_TRUE(run("clear Copyright"));
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(run("type Copyright Mine"));
    EXPECT_EQ(field->text(), "Mine");

    auto kinds = SegmentedControl::create({ "All(4)", "Photos(2)", "Videos(1)" }, { 0, 150, 320, 30 });
    int changes = 0;
    kinds->addAction([&](Control&) { ++changes; }, ControlEvents::ValueChanged);
    window->addSubview(kinds);
    const std::pair<const char*, int> taps[] = { { "Videos(1)", 2 }, { "Photos(2)", 1 }, { "All(4)", 0 } };
    for (const auto& [title, index] : taps) {
        EXPECT_TRUE(run(std::string("tap ") + title)) << title;
        EXPECT_EQ(kinds->selectedSegmentIndex(), index) << title;
    }
    EXPECT_EQ(changes, 3);
    kinds->setHidden(true);
    EXPECT_FALSE(run("tap Photos(2)"));
}

TEST_F(SimulatorTest, RefusesAnUnknownSettingNamingCloseOnes)
{
    auto& defaults = UserDefaults::standard();
    const std::pair<const char*, const char*> refused[] = {
        { "setting TimerLimt 5", "error: no setting TimerLimt; did you mean TimerLimit?\n" },
        { "setting timerlimit 5", "error: no setting timerlimit; did you mean TimerLimit?\n" },
        { "setting Rockets on", "error: no setting Rockets\n" },
        { "setting Rockets", "error: no setting Rockets\n" },
    };
    for (const auto& [line, message] : refused) {
        out.str("");
        EXPECT_FALSE(run(line)) << line;
        EXPECT_EQ(out.str(), message) << line;
    }
    EXPECT_TRUE(defaults.objectForKey("TimerLimt").isNull());
    EXPECT_TRUE(defaults.objectForKey("timerlimit").isNull());
    EXPECT_TRUE(run("setting TimerLimit 5"));
    EXPECT_EQ(defaults.integerForKey("TimerLimit"), 5);
}

// Keeps, for every delivery to it, the phase and where the fingers are.
class TwoFingerView : public View {
public:
    using View::View;

    void touchesBegan(const Touches& touches, const Event& event) override { record("began", touches, event); }
    void touchesMoved(const Touches& touches, const Event& event) override { record("moved", touches, event); }
    void touchesEnded(const Touches& touches, const Event& event) override { record("ended", touches, event); }

    struct Delivery {
        std::string phase;
        std::size_t changed;
        std::vector<Point> fingers;
    };
    std::vector<Delivery> deliveries;

private:
    void record(const char* phase, const Touches& touches, const Event& event)
    {
        Delivery delivery { phase, touches.size(), {} };
        for (const auto& touch : event.allTouches)
            delivery.fingers.push_back(touch->locationInView(this));
        deliveries.push_back(std::move(delivery));
    }
};

TEST_F(SimulatorTest, PinchesAndDragsWithTwoFingers)
{
    auto surface = std::make_shared<TwoFingerView>(Rect { 0, 200, 320, 280 });
    surface->setMultipleTouchEnabled(true);
    window->addSubview(surface);
    const auto distance = [](const std::vector<Point>& fingers) {
        return std::hypot(fingers[1].x - fingers[0].x, fingers[1].y - fingers[0].y);
    };

    EXPECT_TRUE(run("pinch 160 300 40 160"));
    const auto& pinch = surface->deliveries;
    ASSERT_GE(pinch.size(), 4u);
    EXPECT_EQ(pinch[0].phase, "began");
    EXPECT_EQ(pinch[1].phase, "began");
    EXPECT_EQ(pinch.back().phase, "ended");
    EXPECT_EQ(pinch.back().changed, 2u);
    double last = distance(pinch[1].fingers);
    EXPECT_DOUBLE_EQ(last, 40.0);
    for (std::size_t i = 2; i + 1 < pinch.size(); ++i) {
        EXPECT_EQ(pinch[i].phase, "moved");
        EXPECT_EQ(pinch[i].changed, 2u);
        ASSERT_EQ(pinch[i].fingers.size(), 2u);
        EXPECT_GT(distance(pinch[i].fingers), last) << i;
        last = distance(pinch[i].fingers);
    }
    EXPECT_DOUBLE_EQ(last, 160.0);
    // Centred on the point, in the view's own coordinates.
    EXPECT_EQ(pinch.back().fingers[0], (Point { 80, 100 }));
    EXPECT_EQ(pinch.back().fingers[1], (Point { 240, 100 }));

    surface->deliveries.clear();
    EXPECT_TRUE(run("twofinger 120 240 200 240 0 -30"));
    const auto& drag = surface->deliveries;
    ASSERT_GE(drag.size(), 4u);
    for (const auto& delivery : drag)
        if (delivery.fingers.size() == 2)
            EXPECT_DOUBLE_EQ(distance(delivery.fingers), 80.0);
    EXPECT_EQ(drag.back().fingers[0], (Point { 120, 10 }));
    EXPECT_EQ(drag.back().fingers[1], (Point { 200, 10 }));
}

TEST_F(SimulatorTest, RefusesASecondCommandOfOneName)
{
    EXPECT_TRUE(simulator.commandsAreUnique()) << out.str();
    out.str("");
    int runs = 0;
    auto counting = [&](Simulator&, const std::vector<std::string>&) { return ++runs > 0; };
    EXPECT_FALSE(simulator.addCommands({ { "count", "", "counts", counting }, { "tap", "", "shadows tap", counting },
        { "count", "", "again", counting } }));
    EXPECT_EQ(out.str(), "error: duplicate command \"tap\"\nerror: duplicate command \"count\"\n");
    EXPECT_TRUE(run("count"));
    EXPECT_TRUE(run("tap Shoot"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shots, 1);
}

}

namespace {

class LinkRecorder : public WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(
        WebView&, const URLRequest& request, WebViewNavigationType type) override
    {
        if (type == WebViewNavigationType::LinkClicked)
            followed.push_back(request.url.path());
        return false;
    }
    std::vector<std::string> followed;
};

}

// A page's links are tapped by their text, as a person taps what the page shows.
TEST(SimulatorWebPage, TapsALinkOfThePageByItsText)
{
    TestHome home;
    Application::reset();
    auto window = Window::create({ 0, 0, 320, 480 });
    window->makeKeyAndVisible();
    auto page = WebView::create({ 0, 40, 320, 440 });
    auto links = std::make_shared<LinkRecorder>();
    page->setDelegate(links);
    window->addSubview(page);
    page->loadHTMLStringBaseURL("<p>Allow this application?</p><p><a href='/allow'> Allow </a></p>"
                                "<p><a href='/deny'>Don't Allow</a></p>",
        *URL::parse("http://127.0.0.1/page"));
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !page->isLoading(); }));
    std::ostringstream out;
    Simulator simulator(out);
    EXPECT_TRUE(simulator.execute("tap \"Don't Allow\"")) << out.str();
    EXPECT_TRUE(simulator.execute("tap Allow")) << out.str();
    EXPECT_FALSE(simulator.execute("tap Allo"));
    EXPECT_EQ(links->followed, (std::vector<std::string> { "/deny", "/allow" }));
    Application::reset();
}
