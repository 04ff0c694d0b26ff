/*
 * Records each search bar delegate callback as a short word, so that a test can compare the whole
 * sequence of calls. The fixture lays the bar out once so that the text field has its frame before
 * any test reads it or taps it.
 */
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TextField.h"

#include "UIFixture.h"

using namespace platform;

namespace {

struct Watcher : SearchBarDelegate {
    std::vector<std::string> heard;
    void searchBarTextDidBeginEditing(SearchBar&) override { heard.push_back("begin"); }
    void searchBarTextDidEndEditing(SearchBar&) override { heard.push_back("end"); }
    void searchBarTextDidChange(SearchBar&, const std::string& text) override { heard.push_back("text " + text); }
    void searchBarSearchButtonClicked(SearchBar&) override { heard.push_back("search"); }
    void searchBarCancelButtonClicked(SearchBar&) override { heard.push_back("cancel"); }
};

using Lines = std::vector<std::string>;

class SearchBarTest : public UIFixture {
protected:
    SearchBarTest()
    {
        bar->setDelegate(watcher);
        window->addSubview(bar);
        window->layoutIfNeeded();
    }

    std::shared_ptr<SearchBar> bar = SearchBar::create();
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
};

TEST_F(SearchBarTest, TypingAndTheSearchKeyReachTheDelegate)
{
    bar->setText("Paris");
    EXPECT_TRUE(watcher->heard.empty()); // set by code: nothing to report
    EXPECT_TRUE(bar->becomeFirstResponder());
    // Editing through the field reports each change: deleting from "Paris" gives "Pari", and
    // typing "s" gives "Paris" again.
    bar->textField()->deleteBackward();
    bar->textField()->insertText("s");
    bar->textField()->pressReturn();
    EXPECT_TRUE(bar->isFirstResponder()); // the delegate decides whether the keyboard goes
    bar->resignFirstResponder();
    EXPECT_EQ(watcher->heard, (Lines { "begin", "text Pari", "text Paris", "search", "end" }));
}

TEST_F(SearchBarTest, TheCancelButtonTakesRoomFromTheFieldWhenShown)
{
    const double fullWidth = bar->textField()->frame().size.width;
    // At x 300 the field reaches the tap while no cancel button is shown.
    window->tap({ 300, 22 });
    EXPECT_EQ(watcher->heard, Lines { "begin" }); // the field reaches to the edge

    bar->resignFirstResponder();
    watcher->heard.clear();
    bar->setShowsCancelButton(true);
    window->layoutIfNeeded();
    // The field gives up the button's width plus a 6-point gap. After that, the same tap point
    // lands on the cancel button.
    EXPECT_EQ(bar->textField()->frame().size.width, fullWidth - SearchBar::cancelButtonWidth - 6);
    window->tap({ 300, 22 });
    EXPECT_EQ(watcher->heard, Lines { "cancel" });
}

}
