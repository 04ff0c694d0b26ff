/*
 * Shows rows in sections laid out by readCounts, which stacks, for each section, an optional
 * header label, the rows and an optional footer label, then sets the content size. Each row's top
 * is a running sum of heights, taken from the delegate or else rowHeight_. layoutVisibleRows takes
 * the part in sight from the content offset and finds the rows that cover it by binary search. It
 * asks the data source for a cell only for a row that has none yet, and it returns out-of-sight
 * cells to a pool keyed by reuse identifier, which dequeueReusableCellWithIdentifier hands back
 * out. reloadData empties the visible cells and reads the counts again. layoutSubviews reads them
 * only when none are loaded, and laying_ guards it against running inside itself.
 */
#include "Platform/UI/TableView.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// This is the duration passed to the fade animation for a deleted row's cell.
constexpr double fadeDuration = 0.3;

}

std::shared_ptr<TableView> TableView::create(const Rect& frame, TableViewStyle style)
{
    return std::make_shared<TableView>(frame, style);
}

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame)
    , style_(style)
{
    // The table bounces vertically even when its content is shorter than its bounds.
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == TableViewStyle::Grouped ? Color { 0.77, 0.80, 0.85, 1 } : Color { 1, 1, 1, 1 });
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    // The same object is stored as the scroll view's delegate and as the table delegate, so it
    // receives both the scrolling and the row callbacks.
    ScrollView::setDelegate(delegate);
    tableDelegate_ = std::move(delegate);
}

int TableView::numberOfRowsInSection(int section) const
{
    // A section out of range reports 0 rows instead of indexing sections_.
    return section >= 0 && section < numberOfSections() ? sections_[static_cast<std::size_t>(section)].rows : 0;
}

std::shared_ptr<Label> TableView::sectionLabel(const std::string& title, double y, bool header) const
{
    const double inset = style_ == TableViewStyle::Grouped ? 20.0 : 10.0;
    // The label starts with height 0 and gets its real height only after it has been measured
    // below.
    auto label = Label::create({ inset, y, bounds().size.width - 2 * inset, 0 });
    label->setBackgroundColor(std::nullopt);
    label->setNumberOfLines(0);
    label->setText(title);
    label->setFont(header ? Font::boldSystemFont(17) : Font::systemFont(15));
    label->setTextColor(Color { 0.3, 0.34, 0.42, 1 });
    if (!header)
        label->setTextAlignment(TextAlignment::Center);
    const auto fitted = label->sizeThatFits({ label->bounds().size.width, 1000 });
    label->setFrame({ inset, y, bounds().size.width - 2 * inset, fitted.height + 12 });
    return label;
}

void TableView::readCounts()
{
    for (auto& section : sections_) {
        // Labels from the previous read are taken out of the view so they don't pile up on each
        // reload.
        if (section.header)
            section.header->removeFromSuperview();
        if (section.footer)
            section.footer->removeFromSuperview();
    }
    sections_.clear();
    auto source = dataSource_.lock();
    if (!source)
        return;
    // A plain table without texts stacks its rows with no gaps, as a list of one section does.
    const double gap = style_ == TableViewStyle::Grouped ? 10.0 : 0.0;
    double y = 0;
    // A negative section or row count is treated as 0.
    const int sections = std::max(0, source->numberOfSectionsInTableView(*this));
    for (int index = 0; index < sections; ++index) {
        Section section;
        section.rows = std::max(0, source->tableViewNumberOfRowsInSection(*this, index));
        // Each section is preceded by a gap, and one more gap is added after the last. Example: a
        // grouped table with one section, no titles and 3 rows of 44 gets rowsTop 10, offsets 0,
        // 44, 88 and 132, y = 142, and content height 152.
        y += gap;
        if (auto title = source->tableViewTitleForHeaderInSection(*this, index); !title.empty()) {
            section.header = sectionLabel(title, y, true);
            y += section.header->frame().size.height;
        }
        section.rowsTop = y;
        auto delegate = tableDelegate_.lock();
        // The first entry of 0 makes the vector end up with rows + 1 entries, the last one being
        // the section's row height total.
        section.rowOffsets.assign(1, 0.0);
        for (int row = 0; row < section.rows; ++row) {
            const auto height = delegate ? delegate->tableViewHeightForRowAtIndexPath(*this, { index, row })
                                         : std::nullopt;
            section.rowOffsets.push_back(section.rowOffsets.back() + height.value_or(rowHeight_));
        }
        y += section.rowOffsets.back();
        if (auto title = source->tableViewTitleForFooterInSection(*this, index); !title.empty()) {
            section.footer = sectionLabel(title, y, false);
            y += section.footer->frame().size.height;
        }
        // The labels join the view only after the whole section has been measured.
        for (const auto& label : { section.header, section.footer }) {
            if (label)
                addSubview(label);
        }
        sections_.push_back(std::move(section));
    }
    setContentSize({ bounds().size.width, y + gap });
}

std::string TableView::headerTitleOfSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const auto& label = sections_[static_cast<std::size_t>(section)].header;
    return label ? label->text() : std::string();
}

std::string TableView::footerTitleOfSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const auto& label = sections_[static_cast<std::size_t>(section)].footer;
    return label ? label->text() : std::string();
}

// A row past the section's end (asked for while rows are deleted) lies where one of the table's
// row height would.
double TableView::rowOffset(const Section& section, int row) const
{
    // Example: offsets {0, 44, 88} give last = 2, so row 3 lies at 88 + 1 x 44 = 132; an empty
    // vector gives row x rowHeight_.
    const int last = static_cast<int>(section.rowOffsets.size()) - 1;
    if (row >= 0 && row <= last)
        return section.rowOffsets[static_cast<std::size_t>(row)];
    return (last >= 0 ? section.rowOffsets.back() : 0.0) + (row - std::max(last, 0)) * rowHeight_;
}

Rect TableView::rectForRowAtIndexPath(IndexPath path) const
{
    const double inset = style_ == TableViewStyle::Grouped ? 10.0 : 0.0;
    // For an unknown section, the row is placed as if it were in a single section starting at 0,
    // with the table's row height.
    if (path.section < 0 || path.section >= numberOfSections())
        return { inset, path.row * rowHeight_, bounds().size.width - 2 * inset, rowHeight_ };
    const auto& section = sections_[static_cast<std::size_t>(path.section)];
    const double top = rowOffset(section, path.row);
    // The row's height is the next row's offset minus its own, so a row past the end gets
    // rowHeight_.
    return { inset, section.rowsTop + top, bounds().size.width - 2 * inset, rowOffset(section, path.row + 1) - top };
}

void TableView::reloadData()
{
    // visible_ is emptied before recycling, so the data source's dequeue calls during the reload
    // can hand those cells back.
    for (auto& [path, cell] : std::exchange(visible_, {}))
        recycle(cell);
    readCounts();
    layoutVisibleRows();
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell)
{
    cell->removeFromSuperview();
    // A recycled cell never comes back with its selection highlight still on.
    cell->setSelected(false, false);
    // A cell without an identifier belongs to its row for good (a fixed row of a screen).
    if (!cell->reuseIdentifier().empty())
        reusable_.emplace(cell->reuseIdentifier(), cell);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    // Any pooled cell with the identifier will do; it is erased so that it is never handed out
    // twice.
    auto found = reusable_.find(identifier);
    if (found == reusable_.end())
        return nullptr;
    auto cell = found->second;
    reusable_.erase(found);
    // A cell that faded out on deletion returns with alpha 0, so the alpha is restored here.
    cell->setAlpha(1.0);
    cell->prepareForReuse();
    return cell;
}

void TableView::layoutVisibleRows()
{
    auto source = dataSource_.lock();
    const double top = contentOffset().y;
    const double bottom = top + bounds().size.height;
    const auto inSight = [&](IndexPath path) {
        const Rect rect = rectForRowAtIndexPath(path);
        // The path must still exist after a reload that shrank the counts. A row touching the
        // bottom edge counts as in sight, but one ending exactly at the top does not.
        return path.section < numberOfSections() && path.row < numberOfRowsInSection(path.section) && rect.maxY() > top
            && rect.minY() <= bottom;
    };
    // Cells out of sight go back first, so the rows coming in can have them.
    std::erase_if(visible_, [&](const auto& entry) {
        if (inSight(entry.first))
            return false;
        recycle(entry.second);
        return true;
    });
    for (int section = 0; source && section < numberOfSections(); ++section) {
        const auto& rows = sections_[static_cast<std::size_t>(section)];
        // The rows that start at or above each edge; the offsets grow, so a search finds them.
        const auto startingBy = [&rows](double y) {
            const auto& offsets = rows.rowOffsets;
            // upper_bound finds the first offset past the edge, so one less is the row containing
            // it. With rowsTop 10, offsets 0, 44, 88 and 132, and y = 60, it finds index 2, giving
            // row 1.
            return static_cast<int>(
                       std::upper_bound(offsets.begin(), offsets.end(), y - rows.rowsTop) - offsets.begin())
                - 1;
        };
        // An edge above the section gives -1, which is clamped to the first row.
        const int first = std::max(0, startingBy(top));
        // An edge below the section's end is clamped to its last row; a section entirely below the
        // view gives -1, so the loop runs for none of its rows.
        const int last = std::min(rows.rows - 1, startingBy(bottom));
        for (int row = first; row <= last; ++row) {
            const IndexPath path { section, row };
            // operator[] inserts an empty slot, which is removed again if the data source returns
            // no cell.
            auto& cell = visible_[path];
            if (!cell)
                cell = source->tableViewCellForRowAtIndexPath(*this, path);
            if (!cell) {
                visible_.erase(path);
                continue;
            }
            cell->setFrame(rectForRowAtIndexPath(path));
            // Cells already shown keep their place among the subviews; only new ones are added.
            if (cell->superview().get() != this)
                addSubview(cell);
        }
    }
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // A nested layoutSubviews during this pass does the scroll view's layout but skips the row
    // layout.
    if (laying_)
        return;
    laying_ = true;
    // Counts are read lazily the first time; later changes need reloadData. A source with no
    // sections is asked again on every layout.
    if (sections_.empty())
        readCounts();
    layoutVisibleRows();
    laying_ = false;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath path) const
{
    auto found = visible_.find(path);
    return found != visible_.end() ? found->second : nullptr;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    // Only rows in sight are searched, so a cell that has been scrolled out gives none.
    for (const auto& [path, shown] : visible_) {
        if (shown.get() == &cell)
            return path;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const
{
    std::vector<std::shared_ptr<TableViewCell>> cells;
    // The cells come out in index-path order, because the map is sorted.
    for (const auto& [path, cell] : visible_)
        cells.push_back(cell);
    return cells;
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation)
{
    for (const auto& path : paths) {
        // A row out of sight has no cell, so there is nothing to remove for it.
        auto found = visible_.find(path);
        if (found == visible_.end())
            continue;
        auto cell = found->second;
        visible_.erase(found);
        if (animation == TableViewRowAnimation::None) {
            recycle(cell);
            continue;
        }
        // The cell stays over the closing gap until it has faded, then goes back for reuse.
        std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
        Animation::animate(
            fadeDuration, 0, [&cell] { cell->setAlpha(0.0); },
            [weak, cell](bool) {
                if (auto table = weak.lock())
                    table->recycle(cell);
            });
    }
    // Rebuilding the offsets closes the gaps; the fading cells are no longer in visible_, so this
    // reload leaves them alone.
    reloadData();
}

void TableView::scrollToRowAtIndexPath(IndexPath path, TableViewScrollPosition position, bool animated)
{
    const Rect row = rectForRowAtIndexPath(path);
    double y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::Top:
        y = row.origin.y;
        break;
    case TableViewScrollPosition::Middle:
        // Example: a row at y 440, 44 high, in bounds 416 high gives 440 - 186 = 254.
        y = row.origin.y - (bounds().size.height - row.size.height) / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.origin.y + row.size.height - bounds().size.height;
        break;
    case TableViewScrollPosition::None:
        // With None, the offset moves only as far as needed to show the whole row, and not at all
        // if the row is already fully shown.
        if (row.origin.y < y)
            y = row.origin.y;
        else if (row.origin.y + row.size.height > y + bounds().size.height)
            y = row.origin.y + row.size.height - bounds().size.height;
        break;
    }
    // The max keeps the range valid when the content is shorter than the bounds and the maximum
    // falls below the minimum.
    y = std::clamp(y, minimumContentOffset().y, std::max(minimumContentOffset().y, maximumContentOffset().y));
    setContentOffset({ contentOffset().x, y }, animated);
    // Rows are laid out for the offset as it stands now, without waiting for the next layout pass.
    layoutVisibleRows();
}

void TableView::deselectRowAtIndexPath(IndexPath path, bool animated)
{
    // A row out of sight has no cell, so nothing happens for it.
    if (auto cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
}

void TableView::selectRowOfCell(const TableViewCell& cell)
{
    auto path = indexPathForCell(cell);
    auto delegate = tableDelegate_.lock();
    // Nothing is reported when the cell is not in sight or the delegate is gone.
    if (path && delegate)
        delegate->tableViewDidSelectRowAtIndexPath(*this, *path);
}

void TableView::accessoryTappedInCell(const TableViewCell& cell)
{
    auto path = indexPathForCell(cell);
    auto delegate = tableDelegate_.lock();
    if (path && delegate)
        delegate->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, *path);
}

}
