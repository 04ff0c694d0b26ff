#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"

#include "UIFixture.h"

using namespace platform;

namespace {

class ControlTest : public UIFixture {
protected:
    std::shared_ptr<Button> addButton(const Rect& frame)
    {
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
    window->touchUp({ 30, 30 });
    EXPECT_FALSE(button->isHighlighted());
    window->touchDown({ 20, 20 });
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
    EXPECT_EQ(pressedBelow, 1); // the touch went to what lies below

    button->setEnabled(true);
    Application::shared().beginIgnoringInteractionEvents();
    Application::shared().beginIgnoringInteractionEvents();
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
    window->tap({ 5, 5 }); // must not touch freed memory
}

TEST_F(ControlTest, StateValuesFallBackToTheNormalState)
{
    auto button = Button::create();
    button->setTitle("Normal", ControlState::Normal);
    button->setTitle("Lit", ControlState::Highlighted);
    EXPECT_EQ(button->currentTitle(), "Normal");
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Normal");
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Lit"); // highlighted and selected: the highlighted title
    button->setEnabled(false);
    EXPECT_EQ(button->currentTitle(), "Normal"); // disabling drops the highlight
    button->setTitle(std::nullopt, ControlState::Normal);
    EXPECT_EQ(button->currentTitle(), "");
}

TEST_F(ControlTest, TouchesAViewDoesNotHandleReachItsScreen)
{
    struct Screen : ViewController {
        std::vector<int> tapCounts;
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
    runFor(0.2);
    window->tap({ 52, 50 });
    runFor(1.0);
    window->tap({ 50, 50 });
    window->tap({ 90, 90 });
    EXPECT_EQ(screen->tapCounts, (std::vector<int> { 1, 2, 1, 1 }));
}

}
