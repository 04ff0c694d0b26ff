/*
 * Drives buttons, switches, sliders and bar buttons through simulated touches on the fixture's
 * window. The checks cover which control actions fire, how disabled or ignored input is passed on,
 * how state-dependent titles fall back, and how disabled controls are drawn. strongestInk compares
 * each control's rendered pixels against one reference pixel, once with the control enabled and
 * once disabled. The last test checks that touches no view handles reach the view controller,
 * along with their tap counts.
 */
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/ViewController.h"

#include "UIFixture.h"

#include <cstdlib>
#include <functional>

using namespace platform;

namespace {

// How far the pixel of the rectangle that stands out most from the background pixel stands out:
// the ink of a title, the knob of a switch. Summed over the channels.
int strongestInk(const Image& image, const Rect& rect, Point background)
{
    // The reference pixel is read once. The rectangle's edges are cut to whole pixels, with the
    // maximum edge left out. A white pixel on black scores 255 × 3 = 765.
    const auto& pixels = image.pixels();
    const std::uint8_t* reference = pixels.row(static_cast<int>(background.y)) + static_cast<int>(background.x) * 4;
    int strongest = 0;
    for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
        for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
            const std::uint8_t* p = pixels.row(y) + x * 4;
            strongest = std::max(strongest,
                std::abs(p[0] - reference[0]) + std::abs(p[1] - reference[1]) + std::abs(p[2] - reference[2]));
        }
    }
    return strongest;
}

class ControlTest : public UIFixture {
protected:
    std::shared_ptr<Button> addButton(const Rect& frame)
    {
        // Custom buttons have no look of their own, so these tests depend only on touch handling.
        auto button = Button::create(ButtonType::Custom, frame);
        window->addSubview(button);
        return button;
    }
};

TEST_F(ControlTest, TouchUpInsideFiresOnlyWhenTheFingerLiftsOverTheButton)
{
    auto button = addButton({ 10, 10, 100, 40 });
    std::vector<std::string> events;
    button->addAction([&](Control&) { events.push_back("down"); }, ControlEvents::TouchDown);
    button->addAction([&](Control&) { events.push_back("up inside"); }, ControlEvents::TouchUpInside);
    button->addAction([&](Control&) { events.push_back("up outside"); }, ControlEvents::TouchUpOutside);

    window->touchDown({ 20, 20 });
    EXPECT_TRUE(button->isHighlighted());
    // The finger lifts at 30,30, still inside the button's 10..110 by 10..50 frame, so this counts
    // as up inside.
    window->touchUp({ 30, 30 });
    EXPECT_FALSE(button->isHighlighted());
    window->touchDown({ 20, 20 });
    // Moving outside the frame removes the highlight. The lift at 200,200 then reports up outside.
    window->touchMove({ 200, 200 });
    EXPECT_FALSE(button->isHighlighted());
    window->touchUp({ 200, 200 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "up inside", "down", "up outside" }));
}

TEST_F(ControlTest, DisabledButtonsAndIgnoredInteractionTakeNoTouches)
{
    auto below = addButton({ 0, 0, 320, 480 });
    auto button = addButton({ 10, 10, 100, 40 });
    int pressedBelow = 0;
    int pressed = 0;
    below->addAction([&](Control&) { ++pressedBelow; }, ControlEvents::TouchUpInside);
    button->addAction([&](Control&) { ++pressed; }, ControlEvents::TouchUpInside);

    button->setEnabled(false);
    window->tap({ 20, 20 });
    EXPECT_EQ(pressed, 0);
    // A disabled button does not take the tap, so the full-window button below receives it.
    EXPECT_EQ(pressedBelow, 1); // the touch went to what lies below

    button->setEnabled(true);
    Application::shared().beginIgnoringInteractionEvents();
    Application::shared().beginIgnoringInteractionEvents();
    // Ignoring is counted: after two begins and one end, input is still ignored. Only the second
    // end, below, lets the tap through.
    Application::shared().endIgnoringInteractionEvents();
    window->tap({ 20, 20 });
    EXPECT_EQ(pressed, 0);
    Application::shared().endIgnoringInteractionEvents();
    window->tap({ 20, 20 });
    EXPECT_EQ(pressed, 1);
}

TEST_F(ControlTest, ATargetThatIsGoneIsNotCalled)
{
    struct Target {
        int presses = 0;
        void pressed(Control&) { ++presses; }
    };
    auto button = addButton({ 0, 0, 50, 50 });
    auto target = std::make_shared<Target>();
    button->addTarget(target, &Target::pressed, ControlEvents::TouchUpInside);
    window->tap({ 5, 5 });
    EXPECT_EQ(target->presses, 1);
    target.reset();
    // After the only shared pointer to the target is reset, the tap must not call pressed.
    window->tap({ 5, 5 }); // must not touch freed memory
}

TEST_F(ControlTest, StateValuesFallBackToTheNormalState)
{
    auto button = Button::create();
    button->setTitle("Normal", ControlState::Normal);
    button->setTitle("Lit", ControlState::Highlighted);
    // Selected has no title of its own, so the Normal title is used.
    EXPECT_EQ(button->currentTitle(), "Normal");
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Normal");
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Lit"); // highlighted and selected: the highlighted title
    button->setEnabled(false);
    // Disabling turns the highlight off, so the state falls back to Normal.
    EXPECT_EQ(button->currentTitle(), "Normal"); // disabling drops the highlight
    button->setTitle(std::nullopt, ControlState::Normal);
    // With no Normal title left, the current title is an empty string.
    EXPECT_EQ(button->currentTitle(), "");
}

// A control that takes no touch must not look like one that does: each kind is drawn enabled,
// then disabled, and its ink must fade towards its background; a button with a title colour of its
// own for the disabled state shows exactly that colour.
TEST_F(ControlTest, DisabledControlsLookDimmedUnlessTheyHaveALookOfTheirOwn)
{
    window->setBackgroundColor(Color { 0, 0, 0, 1 });
    auto titled = Button::create(ButtonType::RoundedRect, { 10, 40, 200, 44 });
    titled->setTitle("Upload", ControlState::Normal);
    auto pictured = Button::create(ButtonType::Custom, { 10, 90, 40, 40 });
    auto square = PixelBuffer::allocate(20, 20, PixelFormat::RGBAPremultiplied);
    // Every byte is 255, so the picture is opaque white.
    std::fill(square->data(), square->data() + square->bytesPerRow() * 20, std::uint8_t { 255 });
    pictured->setImage(Image(std::move(square)), ControlState::Normal);
    auto toggle = Switch::create({ 10, 140 });
    toggle->setOn(true);
    auto slider = Slider::create({ 10, 180, 200, 30 });
    slider->setValue(0.5f);
    auto screen = std::make_shared<ViewController>();
    // The Done item is added to the screen's navigation item. The test then looks for the button
    // the navigation bar made from it.
    auto done = BarButtonItem::withTitle("Done", BarButtonItemStyle::Done, {});
    screen->navigationItem().rightBarButtonItem = done;
    auto navigation = NavigationController::create(screen);
    navigation->view()->setFrame({ 0, 220, 320, 260 });
    for (const auto& view : std::vector<std::shared_ptr<View>> { titled, pictured, toggle, slider, navigation->view() })
        window->addSubview(view);
    std::shared_ptr<View> barButton;
    for (const auto& view : navigation->navigationBar().subviews()) {
        if (auto button = std::dynamic_pointer_cast<Button>(view); button && button->currentTitle() == "Done")
            barButton = button;
    }
    ASSERT_TRUE(barButton) << "the bar shows the item";
    // Converting to nullptr gives the button's frame in window coordinates, the same coordinates
    // the rendered image uses.
    const Rect bar = barButton->convertRectToView(barButton->bounds(), nullptr);

    struct Case {
        const char* name;
        Rect area;
        Point background;
        std::function<void(bool)> setEnabled;
    };
    // Below the status bar, beside the controls: the window's black.
    const Point black { 300, 100 };
    const Case cases[] = {
        { "a titled button", titled->frame().insetBy(8, 8), { 20, 62 }, [&](bool on) { titled->setEnabled(on); } },
        { "a pictured button", pictured->frame(), black, [&](bool on) { pictured->setEnabled(on); } },
        { "a switch", toggle->frame(), black, [&](bool on) { toggle->setEnabled(on); } },
        { "a slider", slider->frame(), black, [&](bool on) { slider->setEnabled(on); } },
        // Disabled after the bar shows it: the bar's button follows the item. Its corner is the bar.
        { "a bar button", bar, bar.origin, [&](bool on) { done->setEnabled(on); } },
    };
    for (const auto& [name, area, background, setEnabled] : cases) {
        setEnabled(true);
        const int enabled = strongestInk(*Compositor::renderKeyWindow(), area, background);
        setEnabled(false);
        const int disabled = strongestInk(*Compositor::renderKeyWindow(), area, background);
        // The ink must drop below three quarters. If enabled scores 600, the disabled score must
        // be under 450 (integer division). It must also stay above zero, so the control is still
        // visible.
        EXPECT_LT(disabled, enabled * 3 / 4) << name << " looks the same disabled";
        EXPECT_GT(disabled, 0) << name << " is still to be seen";
    }

    titled->setTitleColor(Color { 1, 0, 0, 1 }, ControlState::Disabled);
    // While the button is disabled, its own Disabled colour is used exactly, with no dimming.
    EXPECT_EQ(titled->titleLabel().textColor(), (Color { 1, 0, 0, 1 }));
    titled->setEnabled(true);
    EXPECT_EQ(titled->titleLabel().textColor().alpha, 1.0);
}

TEST_F(ControlTest, TouchesAViewDoesNotHandleReachItsScreen)
{
    struct Screen : ViewController {
        std::vector<int> tapCounts;
        // Receives touches that no subview handled, recording each tap count.
        void touchesEnded(const Touches& touches, const Event&) override
        {
            tapCounts.push_back(touches.front()->tapCount());
        }
    };
    auto screen = std::make_shared<Screen>();
    window->addSubview(screen->view());
    auto plain = View::create({ 0, 0, 100, 100 });
    screen->view()->addSubview(plain);

    // Quick and close taps count up; a pause or a jump starts again.
    window->tap({ 50, 50 });
    // Within 0.2 seconds and 2 points of the first tap, the second tap counts as a double tap.
    // After a one-second pause, or a jump to 90,90, the count starts again at 1.
    runFor(0.2);
    window->tap({ 52, 50 });
    runFor(1.0);
    window->tap({ 50, 50 });
    window->tap({ 90, 90 });
    EXPECT_EQ(screen->tapCounts, (std::vector<int> { 1, 2, 1, 1 }));
}

}
