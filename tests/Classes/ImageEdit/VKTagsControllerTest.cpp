/*
 * Tests the tags editor screen through its own views. Each test fills the library's tags in the
 * store and opens the screen either for one medium or for settings. It then taps rows, types and
 * presses buttons, and checks three things: the rows as shown, the calls the opener heard, and the
 * store's tables read back by SQL. Opener applies each call to the shared data source, so the
 * database shows what the screen asked for. The helpers read `screen` and `window`, so they work
 * only after `open`.
 */
#include "Classes/ImageEdit/VKTagsController.h"
#include "Classes/ImageEdit/VKTagListCell.h"
#include "Classes/ImageEdit/VKTagUpdateProtocol.h"
#include "Classes/Model/MediaFixture.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

namespace {

// Does with each change what the tags editor's openers do: the photo editor stores it on its
// medium, the settings on the library's list of tags.
class Opener : public VKTagUpdateProtocol {
public:
    explicit Opener(std::optional<std::int64_t> mediaId)
        : mediaId_(mediaId)
    {
    }
    void addNewTag(const std::string& tag) override
    {
        heard.push_back("add " + tag);
        // With a medium the new tag is attached to it; with none it only joins the library.
        mediaId_ ? store()->addTagToMedia(tag, *mediaId_) : store()->addTagOnly(tag);
    }
    void selectTag(const std::string& tag) override
    {
        heard.push_back("select " + tag);
        // Without a medium a tick changes nothing in the store; the settings test instead reads
        // ticks from user defaults after `done()`.
        if (mediaId_)
            store()->addTagToMedia(tag, *mediaId_);
    }
    void deSelectTag(const std::string& tag) override
    {
        heard.push_back("deselect " + tag);
        if (mediaId_)
            store()->removeTagForMedia(tag, *mediaId_);
    }
    void removeSelectedTag(const std::string& tag) override
    {
        heard.push_back("remove " + tag);
        // Without a medium removing deletes the tag from the library itself, not just a link.
        mediaId_ ? store()->removeTagForMedia(tag, *mediaId_) : store()->removeTagOnly(tag);
    }

    std::vector<std::string> heard;

private:
    // Static, so the static helper `libraryTags` can reach the store too.
    static std::shared_ptr<VKDataSource> store() { return VKDataSource::sharedDataSource(); }
    std::optional<std::int64_t> mediaId_;
};

class VKTagsControllerTest : public MediaFixture {
protected:
    ~VKTagsControllerTest() override
    {
        // The window is dropped and the alert record and main run loop are cleared, so alerts and
        // queued work from one test cannot show up in the next.
        window.reset();
        platform::AlertView::resetRecord();
        platform::RunLoop::resetMain();
    }

    // The library's tags become exactly these, in this order.
    static void libraryTags(const std::vector<std::string>& tags)
    {
        // An absent list counts as empty, so clearing an empty library does nothing.
        for (const auto& tag : store()->getAllTags().value_or(std::vector<std::string>()))
            store()->removeTagOnly(tag);
        // Tags are added in the given order; with "b" attached, the first test expects "b+", "a",
        // "c": attached tags first, then library order.
        for (const auto& tag : tags)
            store()->addTagOnly(tag);
    }

    void open(std::optional<std::int64_t> mediaId, bool settings)
    {
        opener = std::make_shared<Opener>(mediaId);
        screen = VKTagsController::initWithDelegatePhotoID(opener, mediaId);
        // In the first test false leaves the edit button hidden; the settings tests pass true to
        // get one.
        screen->setMIsEditingAllowed(settings);
        window = platform::Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        // The view must be in a visible, laid-out window before cells exist and taps can reach
        // them.
        window->addSubview(screen->view());
        window->layoutIfNeeded();
    }

    // The rows as they show: name, with "+" when ticked.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        auto& table = *screen->mTagsListView();
        // Lays out first, so cells reflect the latest reload before they are read.
        table.layoutIfNeeded();
        for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
            auto cell = std::dynamic_pointer_cast<VKTagListCell>(table.cellForRowAtIndexPath({ 0, row }));
            // A row without a cell ends the list early, so only rows that have cells are reported.
            if (!cell)
                return shown;
            shown.push_back(cell->mCellText()->text() + (cell->mCellStateButton()->isSelected() ? "+" : ""));
        }
        return shown;
    }

    void tapRow(int row)
    {
        auto& table = *screen->mTagsListView();
        auto rect = table.rectForRowAtIndexPath({ 0, row });
        // The tap goes to the row's middle; the point is converted from table coordinates to
        // window coordinates, which a null target stands for.
        window->tap(table.convertPointToView({ rect.midX(), rect.midY() }, nullptr));
    }

    void type(const std::string& text)
    {
        // Tapping inside the field first makes it active; only then is its text set.
        window->tap(screen->mTagEntryText()->convertPointToView({ 20, 10 }, nullptr));
        screen->mTagEntryText()->setText(text);
    }

    static std::vector<std::string> selectedTags()
    {
        std::vector<std::string> names;
        for (const auto& value : platform::UserDefaults::standard()
                                     .arrayForKey(VKSettingsKeys::SelectedTags)
                                     .value_or(platform::Value::Array {}))
            names.push_back(*value.string());
        return names;
    }

    std::shared_ptr<Opener> opener;
    std::shared_ptr<VKTagsController> screen;
    std::shared_ptr<platform::Window> window;
};

using Rows = std::vector<std::string>;

TEST_F(VKTagsControllerTest, ForOneMediumItsTagsComeFirstAndEveryTouchIsStoredAtOnce)
{
    // Rows become "b+", "a", "c", so row 1 is "a" and row 0 is "b".
    libraryTags({ "a", "b", "c" });
    auto medium = store()->createAndAddPhoto(photo(64, 48));
    store()->addTagToMedia("b", medium);
    open(medium, false);
    EXPECT_EQ(rows(), (Rows { "b+", "a", "c" }));
    EXPECT_TRUE(screen->mEditButton()->isHidden());

    // Ticking "a" and then unticking "b" leaves the row order unchanged; each tap is sent to the
    // opener at once.
    tapRow(1);
    tapRow(0);
    EXPECT_EQ(rows(), (Rows { "b", "a+", "c" }));
    EXPECT_EQ(opener->heard, (Rows { "select a", "deselect b" }));
    EXPECT_EQ(sql("SELECT Tag FROM Tags, PhotoTagID WHERE PhotoID=" + std::to_string(medium)
                  + " AND Tags.TagID=PhotoTagID.TagID ORDER BY Tag;"),
        "a\n");
}

TEST_F(VKTagsControllerTest, AddingTellsApartCaseRefusesRepeatsAndReturnAddsNothing)
{
    libraryTags({ "beach" });
    auto medium = store()->createAndAddPhoto(photo(64, 48));
    open(medium, false);
    struct Step {
        std::string typed;
        bool pressAdd;
        Rows rows;
        Rows heard;
    };
    // Return closes the keyboard without adding; the add button stays for a field with text.
    const Step steps[] = {
        { "Beach", true, { "beach", "Beach+" }, { "add Beach" } },
        { "Beach", true, { "beach", "Beach+" }, { "add Beach" } },
        { "Sunset", false, { "beach", "Beach+" }, { "add Beach" } },
        { "", false, { "beach", "Beach+" }, { "add Beach" } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        type(step.typed);
        EXPECT_TRUE(screen->mAddButton()->isEnabled());
        if (step.pressAdd) {
            screen->mAddButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
            EXPECT_EQ(screen->mTagEntryText()->text(), "");
            EXPECT_FALSE(screen->mAddButton()->isEnabled());
        } else {
            EXPECT_TRUE(screen->textFieldShouldReturn(*screen->mTagEntryText()));
            EXPECT_EQ(screen->mAddButton()->isEnabled(), !step.typed.empty());
        }
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(opener->heard, step.heard);
    }
    // Only "Beach" was ever linked to the medium, so exactly one link row remains.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PhotoTagID WHERE PhotoID=" + std::to_string(medium) + ";"), "1\n");
}

TEST_F(VKTagsControllerTest, SettingsTickNewCapturesTagsAndDeleteFromTheLibrary)
{
    libraryTags({ "a", "b", "c" });
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(platform::Value::Array { platform::Value("a") }), VKSettingsKeys::SelectedTags);
    open(std::nullopt, true);
    EXPECT_EQ(rows(), (Rows { "a+", "b", "c" }));
    // Row 2 is "c"; in settings a tick is reported but not stored until `done()`.
    tapRow(2);
    EXPECT_TRUE(opener->heard == Rows { "select c" });

    screen->mEditButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts().front()->message(),
        "Deleting the tags will delete them from all the existing photos");
    auto middle = std::dynamic_pointer_cast<VKTagListCell>(screen->mTagsListView()->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(middle);
    EXPECT_FALSE(middle->mDeleteButton()->isHidden());
    middle->mDeleteButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    // Runs the main loop for half a second so the work that follows a delete finishes before the
    // rows are read.
    platform::RunLoop::main().runFor(0.5);
    EXPECT_EQ(rows(), (Rows { "a+", "c+" }));
    EXPECT_EQ(sql("SELECT Tag FROM Tags ORDER BY Tag;"), "a\nc\n");

    // Stores the ticked names in user defaults, which `selectedTags` then reads.
    screen->done();
    EXPECT_EQ(selectedTags(), (Rows { "a", "c" }));

    // Deleting row 0 twice removes both remaining tags, since each delete moves the next one up to
    // row 0.
    for (int left = 2; left > 0; --left) {
        auto first = std::dynamic_pointer_cast<VKTagListCell>(screen->mTagsListView()->cellForRowAtIndexPath({ 0, 0 }));
        ASSERT_TRUE(first);
        first->mDeleteButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    }
    EXPECT_FALSE(screen->mNoTagsImage()->isHidden());
    EXPECT_TRUE(screen->mTagsListView()->isHidden());
    EXPECT_FALSE(screen->mEditButton()->isEnabled());
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Tags;"), "0\n");
}

TEST_F(VKTagsControllerTest, AnEmptyLibraryShowsNoTagsUntilTheFirstIsAdded)
{
    libraryTags({});
    open(std::nullopt, true);
    EXPECT_TRUE(screen->mIsTagListEmpty());
    EXPECT_FALSE(screen->mNoTagsImage()->isHidden());
    EXPECT_FALSE(screen->mEditButton()->isEnabled());
    type("First");
    // Adding into an empty library hides the empty image, shows the table and ticks the new tag.
    screen->addTag();
    EXPECT_TRUE(screen->mNoTagsImage()->isHidden());
    EXPECT_FALSE(screen->mTagsListView()->isHidden());
    EXPECT_EQ(rows(), (Rows { "First+" }));
    EXPECT_EQ(sql("SELECT Tag FROM Tags;"), "First\n");
}

}
