/*
 * Tests alert views: which shown alerts are recorded, button indices and titles, and the order of
 * delegate calls for presses, code dismissals and finger taps. It also checks that a released
 * delegate is skipped and that an added content view sits in the alert's box above the buttons.
 * Listener logs each callback as a text line.
 */
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"

#include "UIFixture.h"

using namespace platform;

namespace {

// Logs each delegate callback with its index, so tests can compare whole sequences.
struct Listener : AlertViewDelegate {
    std::vector<std::string> heard;
    void alertViewClickedButtonAtIndex(AlertView&, int index) override
    {
        heard.push_back("clicked " + std::to_string(index));
    }
    void alertViewWillDismissWithButtonIndex(AlertView&, int index) override
    {
        heard.push_back("will dismiss " + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(AlertView&, int index) override
    {
        heard.push_back("did dismiss " + std::to_string(index));
    }
};

using Lines = std::vector<std::string>;

class AlertViewTest : public UIFixture {
protected:
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(AlertViewTest, ShownAlertsAreRecordedWithTheirTextsAndButtons)
{
    // The cancel button takes index 0 and the other titles follow, giving three buttons with
    // "Later" at index 2.
    AlertView::create("Title", "Body", listener, "Cancel", { "Reset", "Later" })->show();
    auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Title");
    EXPECT_EQ(alerts[0]->message(), "Body");
    EXPECT_EQ(alerts[0]->numberOfButtons(), 3);
    EXPECT_EQ(alerts[0]->cancelButtonIndex(), 0);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(2), "Later");
    // An index past the last button gives an empty title.
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(3), "");
    // Showing an alert adds it to the fixture's window.
    EXPECT_EQ(alerts[0]->superview(), window);

    auto noCancel = AlertView::create("", "No cancel", listener, "", { "OK" });
    // With no cancel title there is no cancel button, so the index is -1.
    EXPECT_EQ(noCancel->cancelButtonIndex(), -1);
    EXPECT_TRUE(AlertView::shownAlerts().size() == 1u); // not shown yet
}

TEST_F(AlertViewTest, PressingAButtonTellsTheDelegateThenDismisses)
{
    AlertView::create("", "Body", listener, "Cancel", { "Reset" })->show();
    auto alert = AlertView::visibleAlerts().at(0);
    // An unknown title is refused without any delegate call.
    EXPECT_FALSE(alert->pressButtonWithTitle("Nope"));
    EXPECT_TRUE(alert->pressButtonWithTitle("Reset"));
    EXPECT_EQ(listener->heard, (Lines { "clicked 1", "will dismiss 1", "did dismiss 1" }));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(AlertView::shownAlerts().size(), 1u); // still on the record
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_FALSE(alert->pressButtonWithTitle("Reset")); // a dismissed alert takes no more presses
}

TEST_F(AlertViewTest, DismissalByCodeReachesTheDelegateWithoutAClick)
{
    auto alert = AlertView::create("", "Body", listener, "OK");
    alert->show();
    alert->dismissWithClickedButtonIndex(0, false);
    // Dismissing by code sends no click, and a repeat dismissal adds nothing.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(listener->heard, (Lines { "will dismiss 0", "did dismiss 0" }));
}

TEST_F(AlertViewTest, AFingerOnTheAlertsButtonPressesIt)
{
    auto alert = AlertView::create("Title", "Body", listener, "Cancel", { "Go" });
    alert->show();
    window->layoutIfNeeded();
    std::shared_ptr<View> go;
    // Finds the Go button by its accessibility label anywhere under the alert.
    std::function<void(const std::shared_ptr<View>&)> find = [&](const std::shared_ptr<View>& view) {
        if (view->accessibilityLabel() == "Go")
            go = view;
        for (const auto& subview : view->subviews())
            find(subview);
    };
    find(alert);
    ASSERT_TRUE(go);
    window->tap(go->convertPointToView({ go->bounds().midX(), go->bounds().midY() }, nullptr));
    // Only the first call is checked: the tap must count as a click on index 1.
    EXPECT_EQ(listener->heard.front(), "clicked 1");
}

TEST_F(AlertViewTest, AGoneDelegateIsNotCalled)
{
    auto alert = AlertView::create("", "Body", listener, "OK");
    alert->show();
    // With the test's only reference to the listener dropped, pressing must still dismiss the
    // alert without calling the listener.
    listener.reset();
    alert->pressButtonAtIndex(0);
    EXPECT_FALSE(alert->isVisible());
}

}

TEST_F(AlertViewTest, AnAskersOwnViewSitsInTheBoxAboveTheButtons)
{
    auto alert = AlertView::create("", "", listener, "Cancel");
    // The content view's frame is given in the coordinates of the box it will be placed in.
    auto bar = View::create({ 38, 15, 200, 26 });
    alert->addContentView(bar);
    alert->show();
    window->layoutIfNeeded();
    // The alert places the content view in an inner box, not directly in the alert, and keeps its
    // frame unchanged.
    auto box = bar->superview();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->superview(), alert);
    EXPECT_EQ(bar->frame(), (Rect { 38, 15, 200, 26 }));
    std::shared_ptr<View> cancel;
    for (const auto& view : box->subviews())
        if (view->accessibilityLabel() == "Cancel")
            cancel = view;
    ASSERT_TRUE(cancel);
    // The Cancel button in the same box must start no higher than the content view's bottom edge,
    // 41.
    EXPECT_GE(cancel->frame().minY(), bar->frame().maxY());
}
