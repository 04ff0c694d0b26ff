/*
 * Tests three capture-screen controls in a live window on a run loop. FanrelButton is an
 * expandable selector whose frames grow with item count and width; a touch expands it, and an item
 * touch selects and collapses it. Otherwise it collapses five seconds after the last touch,
 * through a pending collapse that holds no strong reference to it. VKTouchView reports touches to
 * a delegate in its own coordinates and turns a quick second touch into a double tap.
 * VKSoundController is a shared player whose stopped sounds stay silent until they are prepared
 * again.
 */
#include "Classes/CaptureController/FanrelButton.h"
#include "Classes/CaptureController/VKSoundController.h"
#include "Classes/CaptureController/VKTouchProtocol.h"
#include "Classes/CaptureController/VKTouchView.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

#include "Platform/UI/UIFixture.h"
#include "Support/TestHome.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

class FanrelButtonTest : public UIFixture {
protected:
    std::shared_ptr<FanrelButton> addSelector(
        std::vector<std::string> names = { "Off", "On", "Auto" }, int selected = 0)
    {
        auto button = FanrelButton::initWithPointTitleButtonNamesSelectedItem({ 8, 8 }, "Flash.png", names, selected);
        // Every ValueChanged is recorded as the selected index, so each test can check how many
        // reports were made and what they carried.
        button->addAction(
            [this](Control& sender) { changes.push_back(static_cast<FanrelButton&>(sender).selectedItem()); },
            ControlEvents::ValueChanged);
        window->addSubview(button);
        return button;
    }

    // The centre of item i of the expanded control, in window coordinates.
    static Point itemPoint(int i) { return { 8 + 35 + 52.0 * i + 26, 24 }; }

    std::vector<int> changes;
};

TEST_F(FanrelButtonTest, FramesFollowTheItemCountAndWidth)
{
    struct Case {
        std::vector<std::string> names;
        float width;
        Rect shrunk;
        Rect expanded;
    };
    // The expected widths are the 35-point title area plus the items plus a 17-point end. For
    // example, the collapsed width is 35 + 52 + 17 = 104, and with three items at width 40 the
    // expanded width is 35 + 3 × 40 + 17 = 172.
    const std::vector<Case> cases {
        { { "Off", "On", "Auto" }, 52.0f, { 8, 8, 104, 32 }, { 8, 8, 208, 32 } },
        { { "Off", "On" }, 52.0f, { 8, 8, 104, 32 }, { 8, 8, 156, 32 } },
        { { "A", "B", "C" }, 40.0f, { 8, 8, 92, 32 }, { 8, 8, 172, 32 } },
    };
    for (const auto& c : cases) {
        auto button = FanrelButton::initWithPointTitleButtonNamesSelectedItemButtonWidth(
            { 8, 8 }, "", c.names, 1, c.width);
        EXPECT_EQ(button->frame(), c.shrunk);
        EXPECT_EQ(button->frameExpanded(), c.expanded);
        EXPECT_EQ(button->titleLabel()->frame(), Rect(8, 4, 25, 25));
        EXPECT_FALSE(button->titleLabel()->image()) << "a title that names no image leaves the view empty";
        // Collapsed: only the selected label has width; those before sit at 35, those after at 35 + w.
        EXPECT_EQ(button->labels()[0]->frame(), Rect(35, -3, 0, 39));
        EXPECT_EQ(button->labels()[1]->frame(), Rect(35, -3, c.width, 39));
        if (c.names.size() > 2)
            EXPECT_EQ(button->labels()[2]->frame(), Rect(35 + c.width, -3, 0, 39));
    }
}

TEST_F(FanrelButtonTest, ATouchExpandsAndAnItemTouchSelectsAndCollapses)
{
    auto button = addSelector();
    // The point (60, 24) lies inside the collapsed frame, which spans x 8 to 112, so this tap
    // expands the control.
    window->tap({ 60, 24 });
    EXPECT_TRUE(button->expanded());
    EXPECT_EQ(button->frame(), Rect(8, 8, 208, 32));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(button->labels()[i]->frame(), Rect(35 + 52 * i, -3, 52, 39));
    // The test expects the selected label in bold and the other labels in the given colour while
    // expanded.
    EXPECT_EQ(button->labels()[0]->font().name(), Font::boldSystemFont(15).name());
    EXPECT_EQ(button->labels()[1]->textColor(), Color::white(0.0, 0.8));
    EXPECT_TRUE(changes.empty()) << "expanding changes nothing";

    runFor(1.0); // let the taps not count as a double tap
    window->tap(itemPoint(0));
    EXPECT_FALSE(button->expanded());
    EXPECT_TRUE(changes.empty()) << "the selected item again changes nothing";

    runFor(1.0);
    window->tap({ 60, 24 });
    runFor(1.0);
    window->tap(itemPoint(2));
    EXPECT_FALSE(button->expanded());
    EXPECT_EQ(button->selectedItem(), 2);
    EXPECT_EQ(changes, std::vector<int> { 2 });
    EXPECT_EQ(button->frame(), Rect(8, 8, 104, 32));
    // Once collapsed, the new selection takes the single visible slot at x 35.
    EXPECT_EQ(button->labels()[2]->frame(), Rect(35, -3, 52, 39));
    EXPECT_EQ(button->labels()[2]->font().name(), Font::systemFont(15).name());
}

TEST_F(FanrelButtonTest, TheTitleCollapsesAndAMissCollapsesOnlyFiveSecondsAfterTheLastTouch)
{
    auto button = addSelector();
    window->tap({ 60, 24 });
    runFor(1.0);
    // While expanded, a touch on the title image collapses the control without changing the
    // selection.
    window->tap({ 8 + 20, 8 + 16 }); // on the title image
    EXPECT_FALSE(button->expanded());

    runFor(1.0);
    window->tap({ 60, 24 });
    runFor(4.0);
    window->tap({ 8 + 200, 8 + 30 }); // the far right edge, below the labels: no item, no title
    EXPECT_TRUE(button->expanded());
    // The miss came at 4 seconds, so 4.5 seconds after it the control is still expanded, and at
    // 5.1 seconds it has collapsed.
    runFor(4.5);
    EXPECT_TRUE(button->expanded()) << "the miss restarted the delay";
    runFor(0.6);
    EXPECT_FALSE(button->expanded());
    EXPECT_EQ(button->selectedItem(), 0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(FanrelButtonTest, SelectionOutsideTheItemsIsRefusedAndAnInitialSelectionReportsAtCreation)
{
    auto button = addSelector();
    // Indexes past either end of the three items leave the selection at 0 and send no report.
    for (int index : { 3, -1, 1000 }) {
        button->setSelectedItem(index);
        EXPECT_EQ(button->selectedItem(), 0) << index;
    }
    button->setSelectedItem(1);
    EXPECT_EQ(changes, std::vector<int> { 1 });

    bool reported = false;
    auto created = FanrelButton::initWithPointTitleButtonNamesSelectedItem({ 0, 0 }, "", { "a", "b", "c" }, 2);
    created->addAction([&](Control&) { reported = true; }, ControlEvents::ValueChanged);
    EXPECT_EQ(created->selectedItem(), 2);
    EXPECT_FALSE(reported) << "the creation's report came before any target could be added";
}

TEST_F(FanrelButtonTest, ACollapseDueAfterTheControlIsGoneDoesNothing)
{
    auto button = addSelector();
    window->tap({ 60, 24 });
    ASSERT_TRUE(button->expanded());
    // The weak pointer shows whether anything other than the test still holds the control, such as
    // the pending collapse.
    const std::weak_ptr<FanrelButton> gone = button;
    button->removeFromSuperview();
    button.reset();
    EXPECT_TRUE(gone.expired()) << "the pending collapse keeps no hold on the control";
    // Six seconds runs past the five-second delay, so the pending collapse fires after the control
    // is gone.
    runFor(6.0); // must not reach freed memory
    EXPECT_TRUE(changes.empty());
}

class TouchRecorder : public VKTouchProtocol {
public:
    void touchBeganAtPoint(Point p) override { record("began", p); }
    void touchEndAtPoint(Point p) override { record("ended", p); }
    void touchMovedAtPoint(Point p) override { record("moved", p); }
    void touchCancelAtPoint(Point p) override { record("cancelled", p); }
    void doubleTap() override { events.push_back("double"); }

    std::vector<std::string> events;

private:
    void record(const char* what, Point p)
    {
        // Coordinates are cut to integers so that the events can be compared as plain strings.
        events.push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
};

using VKTouchViewTest = UIFixture;

TEST_F(VKTouchViewTest, ReportsPointsInItsOwnCoordinatesAndASecondTapAsDoubleTap)
{
    auto touchView = VKTouchView::initWithFrame({ 10, 20, 300, 400 });
    auto recorder = std::make_shared<TouchRecorder>();
    touchView->setMDelegate(recorder);
    window->addSubview(touchView);

    // The view's origin is (10, 20), so the window point (20, 30) arrives as 10,10.
    window->touchDown({ 20, 30 });
    window->touchMove({ 25, 40 });
    window->touchUp({ 25, 40 });
    window->tap({ 25, 40 });
    window->tap({ 25, 40 });
    runFor(1.0);
    window->touchDown({ 50, 50 });
    window->touchCancel();
    // In the expected list, the quick second touch is reported as "double" instead of "began", the
    // third touch starts afresh, and a cancel reports the point where its touch went down.
    EXPECT_EQ(recorder->events,
        (std::vector<std::string> { "began 10,10", "moved 15,20", "ended 15,20", "double", "ended 15,20", "began 15,20",
            "ended 15,20", "began 40,30", "cancelled 40,30" }));
    EXPECT_TRUE(touchView->isExclusiveTouch());

    // After this reset the test holds no reference to the recorder, so the tap checks that the
    // view copes with a delegate that is gone.
    recorder.reset();
    window->tap({ 20, 30 }); // a delegate that is gone hears nothing
}

class VKSoundControllerTest : public UIFixture {
protected:
    std::vector<std::string> played()
    {
        std::vector<std::string> names;
        // Each played sound is reported as its file name and loop count, such as "tick.aiff 0".
        for (const auto& sound : AudioPlayer::played())
            names.push_back(sound.fileName + " " + std::to_string(sound.numberOfLoops));
        return names;
    }

    TestHome home;
};

TEST_F(VKSoundControllerTest, AStoppedSoundStaysSilentUntilPreparedAgain)
{
    AudioPlayer::clearPlayed();
    auto sounds = VKSoundController::sharedSoundController();
    EXPECT_EQ(sounds, VKSoundController::sharedSoundController());
    // Stopping a sound that is not playing returns false and leaves it prepared.
    EXPECT_FALSE(sounds->stopIfPlaying("TimerSound")) << "not playing: stays prepared";
    sounds->playSoundInLoopWithVolume("TimerSound", 0, 1.0f);
    sounds->playSoundInLoopWithVolume("TimerLongSound", 2, 0.5f);
    EXPECT_TRUE(sounds->stopIfPlaying("TimerSound"));
    sounds->playSoundInLoopWithVolume("TimerSound", 0, 1.0f); // dropped with the stop
    sounds->playSoundInLoopWithVolume("NoSuchSound", 0, 1.0f);
    sounds->preparePlayingSoundAtVolume("TimerSound", 1.0f);
    sounds->playSoundInLoopWithVolume("TimerSound", 0, 1.0f);
    // The list shows the sound names mapped to their files. It also shows that the play right
    // after the stop and the play of an unknown name produced nothing, and that preparing made the
    // last play audible again.
    EXPECT_EQ(played(), (std::vector<std::string> { "tick.aiff 0", "tick_long.aiff 2", "tick.aiff 0" }));
}

}
