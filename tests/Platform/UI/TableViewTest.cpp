/*
 * Feeds a 320 × 440 table a thousand numbered rows in two sections. It checks which rows get
 * cells, where rows with their own heights fall, how a tap selects a row, and how deleted rows
 * close up. Numbers acts as both data source and delegate. It labels each cell with its section
 * and row, and counts every cell it has to create because none could be reused. Rows without an
 * entry in the heights map take the table's 44-point default.
 */
#include "Platform/UI/TableView.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"

#include "UIFixture.h"

#include <map>

using namespace platform;

namespace {

// A thousand numbered rows in two sections, counting the cells it had to make.
struct Numbers : TableViewDataSource, TableViewDelegate {
    std::vector<int> rows { 600, 400 };
    // Rows of their own heights; the others take the table's.
    std::map<IndexPath, double> heights;
    int made = 0;
    std::vector<IndexPath> selected;
    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rows.size()); }
    int tableViewNumberOfRowsInSection(TableView&, int section) override
    {
        return rows[static_cast<std::size_t>(section)];
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, IndexPath path) override
    {
        // A new cell is made, and counted in made, only when the table has no cell to reuse.
        auto cell = table.dequeueReusableCellWithIdentifier("Number");
        if (!cell) {
            cell = TableViewCell::create(TableViewCellStyle::Default, "Number");
            ++made;
        }
        cell->textLabel()->setText(std::to_string(path.section) + "." + std::to_string(path.row));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, IndexPath path) override { selected.push_back(path); }
    std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, IndexPath path) override
    {
        const auto found = heights.find(path);
        // An empty optional leaves the row at the table's own row height.
        return found != heights.end() ? std::optional(found->second) : std::nullopt;
    }
};

class TableViewTest : public UIFixture {
protected:
    TableViewTest()
    {
        table->setDataSource(numbers);
        table->setDelegate(numbers);
        window->addSubview(table);
        // The data must be loaded after the data source is set, or the table has nothing to ask
        // for rows.
        table->reloadData();
    }
    std::string shown(IndexPath path) const
    {
        auto cell = table->cellForRowAtIndexPath(path);
        return cell ? cell->textLabel()->text() : "<none>";
    }

    std::shared_ptr<Numbers> numbers = std::make_shared<Numbers>();
    std::shared_ptr<TableView> table = TableView::create({ 0, 0, 320, 440 });
};

TEST_F(TableViewTest, OnlyTheRowsInSightHaveCellsAndScrolledOutCellsAreReused)
{
    EXPECT_EQ(table->visibleCells().size(), 11u);
    EXPECT_EQ(shown({ 0, 0 }), "0.0");
    EXPECT_EQ(table->contentSize().height, 1000 * 44.0);

    table->scrollToRowAtIndexPath({ 1, 10 }, TableViewScrollPosition::Top, false);
    table->layoutIfNeeded();
    EXPECT_EQ(shown({ 1, 10 }), "1.10");
    EXPECT_EQ(shown({ 0, 0 }), "<none>");
    // Row {1, 10} is overall row 600 + 10 = 610, so its top is at 610 × 44.
    EXPECT_EQ(table->contentOffset().y, 610 * 44.0);
    table->scrollToRowAtIndexPath({ 1, 399 }, TableViewScrollPosition::Bottom, false);
    EXPECT_EQ(shown({ 1, 399 }), "1.399");
    // Scrolling far twice still makes no more than about one screenful of cells, because
    // scrolled-out cells are reused.
    EXPECT_LE(numbers->made, 12);
}

TEST_F(TableViewTest, ARowOfItsOwnHeightMovesTheRowsBelowIt)
{
    numbers->heights = { { { 0, 1 }, 130 }, { { 1, 0 }, 20 } };
    table->reloadData();
    // Row 1 starts after row 0's 44 points and is 130 high, so row 2 starts at 44 + 130 = 174.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }), (Rect { 0, 44, 320, 130 }));
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 2 }), (Rect { 0, 174, 320, 44 }));
    // Row {0, 1} adds 86 points to section 0, and row {1, 0} is 20 high. So row {1, 1} starts at
    // 600 × 44 + 86 + 20.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 1, 1 }), (Rect { 0, 600 * 44 + 86 + 20, 320, 44 }));
    // The total is the default height plus 86 from the tall row, minus 24 from the 20-point row.
    EXPECT_EQ(table->contentSize().height, 1000 * 44.0 + 86 - 24);
    // Rows 0 to 8 start above y 440 (row 8 starts at 438), which gives 9 cells.
    EXPECT_EQ(table->visibleCells().size(), 9u);

    // y 194 lies in row 2, which runs from 174 to 218.
    window->tap({ 100, 174 + 20 });
    ASSERT_EQ(numbers->selected.size(), 1u);
    EXPECT_EQ(numbers->selected.front(), (IndexPath { 0, 2 }));
    table->scrollToRowAtIndexPath({ 1, 1 }, TableViewScrollPosition::Top, false);
    table->layoutIfNeeded();
    EXPECT_EQ(shown({ 1, 1 }), "1.1");
    EXPECT_EQ(shown({ 1, 0 }), "<none>");
}

TEST_F(TableViewTest, ATapSelectsItsRowAndDeletedRowsCloseUp)
{
    // y 108 lies in row 2, which runs from 88 to 132.
    window->tap({ 100, 44 * 2 + 20 });
    ASSERT_EQ(numbers->selected.size(), 1u);
    EXPECT_EQ(numbers->selected.front(), (IndexPath { 0, 2 }));

    auto fading = table->cellForRowAtIndexPath({ 0, 1 });
    // The row count is lowered before the delete, so the data source agrees with the table when
    // the table asks again.
    numbers->rows[0] -= 1;
    table->deleteRowsAtIndexPaths({ { 0, 1 } }, TableViewRowAnimation::Fade);
    // The fading cell is at zero alpha as soon as the call returns, while it is still a subview.
    EXPECT_EQ(fading->alpha(), 0.0);
    EXPECT_EQ(shown({ 0, 1 }), "0.1");
    // The row that slid up into place {0, 1} has a different cell from the one that is fading out.
    EXPECT_NE(table->cellForRowAtIndexPath({ 0, 1 }), fading);
    runFor(0.5);
    EXPECT_FALSE(fading->superview());
}

}

TEST(TableViewCellTest, TheSubtitleStylePutsThePictureLeftAndTheTwoLinesBesideIt)
{
    EXPECT_FALSE(TableViewCell::create(TableViewCellStyle::Default, "plain")->detailTextLabel());
    EXPECT_FALSE(TableViewCell::create(TableViewCellStyle::Default, "plain")->imageView());

    auto cell = TableViewCell::create(TableViewCellStyle::Subtitle, "subtitle");
    cell->setFrame({ 0, 0, 320, 60 });
    cell->textLabel()->setText("Title");
    cell->detailTextLabel()->setText("Detail");
    auto pixels = PixelBuffer::allocate(60, 45, PixelFormat::RGBX);
    cell->imageView()->setImage(Image(pixels));
    cell->layoutIfNeeded();
    // The 45-point picture is centred vertically in the 60-point cell: (60 − 45) / 2 = 7.5.
    EXPECT_EQ(cell->imageView()->frame(), (Rect { 0, 7.5, 60, 45 }));
    EXPECT_GE(cell->textLabel()->frame().minX(), 60);
    EXPECT_EQ(cell->detailTextLabel()->frame().minX(), cell->textLabel()->frame().minX());
    EXPECT_GE(cell->detailTextLabel()->frame().minY(), cell->textLabel()->frame().maxY());

    // Without a picture the lines start at the margin.
    cell->imageView()->setImage(std::nullopt);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_LT(cell->textLabel()->frame().minX(), 60);
}
