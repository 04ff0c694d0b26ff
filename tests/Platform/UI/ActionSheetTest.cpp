/*
 * Tests action sheets: how buttons are ordered and indexed, how showing and dismissing are
 * recorded, and the order of delegate calls. The sheet lays out buttons from the bottom of the
 * window, and a tap at a button's centre presses it. Listener turns each delegate call into a text
 * line so that whole call sequences can be compared. UIFixture supplies the window.
 */
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Button.h"

#include "UIFixture.h"

using namespace platform;

namespace {

// Each callback is logged as its kind plus the button index, so a test can compare the order of
// calls as well as their arguments.
struct Listener : ActionSheetDelegate {
    std::vector<std::string> heard;
    void actionSheetClickedButtonAtIndex(ActionSheet&, int index) override
    {
        heard.push_back("clicked " + std::to_string(index));
    }
    void actionSheetWillDismissWithButtonIndex(ActionSheet&, int index) override
    {
        heard.push_back("will dismiss " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int index) override
    {
        heard.push_back("did dismiss " + std::to_string(index));
    }
};

using Lines = std::vector<std::string>;

class ActionSheetTest : public UIFixture {
protected:
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(ActionSheetTest, ButtonsStackDestructiveFirstAndCancelLast)
{
    // One row of expectations: the titles passed in, the button order expected, and the expected
    // cancel and destructive indices, where -1 means that button is absent.
    struct Case {
        std::string cancel, destructive;
        Lines others;
        Lines titles;
        int cancelIndex, destructiveIndex;
    };
    // The destructive button always comes first and cancel last. An empty title leaves that button
    // out, so with only a destructive "Delete" and "Copy" the cancel index is -1.
    const Case cases[] = {
        { "Cancel", "Proceed", {}, { "Proceed", "Cancel" }, 1, 0 },
        { "Cancel", "Delete", { "Copy", "Move" }, { "Delete", "Copy", "Move", "Cancel" }, 3, 0 },
        { "Cancel", "", { "Copy" }, { "Copy", "Cancel" }, 1, -1 },
        { "", "Delete", { "Copy" }, { "Delete", "Copy" }, -1, 0 },
    };
    for (const auto& c : cases) {
        auto sheet = ActionSheet::create("Title", listener, c.cancel, c.destructive, c.others);
        Lines titles;
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            titles.push_back(sheet->buttonTitleAtIndex(i));
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);
        // Asking for the title one past the last button gives an empty string, not an error.
        EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->numberOfButtons()), "");
    }
}

TEST_F(ActionSheetTest, ShownSheetsAreRecordedAndPressedByTitle)
{
    auto unshown = ActionSheet::create("Never", listener, "Cancel", "");
    // A sheet that was never shown cannot be pressed.
    EXPECT_FALSE(unshown->pressButtonWithTitle("Cancel"));

    auto sheet = ActionSheet::create("Proceed without saving?", listener, "Cancel", "Proceed");
    sheet->showInView(window);
    // Showing the same sheet twice still lists it once.
    sheet->showInView(window);
    ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u);
    EXPECT_EQ(ActionSheet::visibleSheets()[0]->title(), "Proceed without saving?");
    EXPECT_EQ(sheet->superview(), window);
    // A shown sheet covers the whole window.
    EXPECT_EQ(sheet->frame(), window->bounds());

    EXPECT_FALSE(sheet->pressButtonWithTitle("Later"));
    EXPECT_TRUE(sheet->pressButtonWithTitle("Proceed"));
    // A press sends the click first, then the will-dismiss and did-dismiss calls, all with the
    // destructive index 0.
    EXPECT_EQ(listener->heard, (Lines { "clicked 0", "will dismiss 0", "did dismiss 0" }));
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_TRUE(ActionSheet::visibleSheets().empty());
    // Dismissed sheets leave the visible list but stay in the list of sheets ever shown.
    EXPECT_EQ(ActionSheet::shownSheets().size(), 1u);
    EXPECT_FALSE(sheet->pressButtonWithTitle("Proceed"));

    listener->heard.clear();
    auto byCode = ActionSheet::create("", listener, "Cancel", "");
    byCode->showInView(window);
    // Dismissing by code skips the click call, and the second dismissal of the same sheet sends
    // nothing more.
    byCode->dismissWithClickedButtonIndex(0, false);
    byCode->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(listener->heard, (Lines { "will dismiss 0", "did dismiss 0" }));
}

TEST_F(ActionSheetTest, TheButtonsRiseFromTheBottomAndAFingerPressesThem)
{
    auto sheet = ActionSheet::create("Title", listener, "Cancel", "Delete", { "Copy" });
    sheet->showInView(window);
    window->layoutIfNeeded();
    std::vector<std::shared_ptr<View>> buttons;
    // Walks the sheet's view tree depth first, collecting buttons in that order: Delete, Copy,
    // Cancel.
    std::function<void(const std::shared_ptr<View>&)> find = [&](const std::shared_ptr<View>& view) {
        if (std::dynamic_pointer_cast<Button>(view))
            buttons.push_back(view);
        for (const auto& subview : view->subviews())
            find(subview);
    };
    find(sheet);
    ASSERT_EQ(buttons.size(), 3u);
    double previousBottom = 0;
    for (const auto& button : buttons) {
        // Each frame is converted to window coordinates, so each button must start at or below the
        // previous button's bottom and end within 480.
        const Rect frame = button->convertRectToView(button->bounds(), nullptr);
        EXPECT_GE(frame.minY(), previousBottom);
        EXPECT_LE(frame.maxY(), 480.0);
        previousBottom = frame.maxY();
    }
    EXPECT_GT(previousBottom, 440.0); // the last button sits near the bottom edge
    const auto& copy = buttons[1];
    // Copy sits at index 1 because the destructive Delete takes index 0; the tap lands at its
    // centre in window coordinates.
    window->tap(copy->convertPointToView({ copy->bounds().midX(), copy->bounds().midY() }, nullptr));
    EXPECT_EQ(listener->heard, (Lines { "clicked 1", "will dismiss 1", "did dismiss 1" }));
}

}
