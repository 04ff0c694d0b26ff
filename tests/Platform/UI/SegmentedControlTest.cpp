/*
 * Builds a three-segment control 300 points wide at x 10 and records the selected index each time
 * ValueChanged fires. Each segment takes 100 points, so x 10..110 is segment 0, 110..210 is
 * segment 1, and 210..310 is segment 2.
 */
#include "Platform/UI/SegmentedControl.h"

#include "UIFixture.h"

using namespace platform;

namespace {

// Three segments of 100 points: "All", "Photos", "Videos".
class SegmentedControlTest : public UIFixture {
protected:
    SegmentedControlTest()
    {
        control->addAction(
            [this](Control&) { reported.push_back(control->selectedSegmentIndex()); }, ControlEvents::ValueChanged);
        window->addSubview(control);
    }

    std::shared_ptr<SegmentedControl> control = SegmentedControl::create(
        { "All", "Photos", "Videos" }, { 10, 44, 300, 30 });
    std::vector<int> reported;
};

TEST_F(SegmentedControlTest, ALiftedFingerSelectsItsSegmentOnce)
{
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::noSegment);
    // x 150 falls in segment 1.
    window->tap({ 150, 60 });
    window->tap({ 150, 60 }); // already selected: nothing to report
    // x 309 is the last point of segment 2.
    window->tap({ 309, 60 });
    window->touchDown({ 20, 60 });
    // y 200 is below the control, which spans 44..74, so segment 0 is never selected.
    window->touchUp({ 20, 200 }); // lifted off the control
    EXPECT_EQ(reported, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(control->selectedSegmentIndex(), 2);
}

TEST_F(SegmentedControlTest, SettingTheIndexReportsAChangeAndOutOfRangeSelectsNone)
{
    control->setSelectedSegmentIndex(0);
    control->setSelectedSegmentIndex(0);
    // An index of 7 is out of range. It clears the selection and is reported as noSegment.
    control->setSelectedSegmentIndex(7);
    EXPECT_EQ(reported, (std::vector<int> { 0, SegmentedControl::noSegment }));

    control->setSelectedSegmentIndex(1);
    // A negative index inserts at the front, shifting "Photos" from 1 to 2.
    control->insertSegmentWithTitle("First", -4);
    EXPECT_EQ(control->selectedSegmentIndex(), 2); // still "Photos"
    control->setTitleForSegmentAtIndex("Photos(12)", 2);
    // An out-of-range index changes no title.
    control->setTitleForSegmentAtIndex("Nowhere", 9);
    EXPECT_EQ(control->titleForSegmentAtIndex(2), "Photos(12)");
    EXPECT_EQ(control->titleForSegmentAtIndex(0), "First");
    EXPECT_EQ(control->titleForSegmentAtIndex(4), "");
    // Four segments now share 300 points at 75 each, so segment 3 starts at 225.
    EXPECT_EQ(control->rectForSegmentAtIndex(3), (Rect { 225, 0, 75, 30 }));
}

TEST_F(SegmentedControlTest, AMomentaryControlReportsTheSegmentThenLetsGo)
{
    control->setMomentary(true);
    window->tap({ 60, 60 });
    window->tap({ 60, 60 });
    // Even a repeated tap on the same segment is reported, because the selection never stays.
    EXPECT_EQ(reported, (std::vector<int> { 0, 0 }));
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::noSegment);
}

}
