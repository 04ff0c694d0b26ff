#include "Platform/UI/TableView.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/TableViewCell.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace platform {

namespace {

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
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == TableViewStyle::Grouped ? Color { 0.77, 0.80, 0.85, 1 } : Color { 1, 1, 1, 1 });
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    ScrollView::setDelegate(delegate);
    tableDelegate_ = std::move(delegate);
}

int TableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? rowCounts_[static_cast<std::size_t>(section)] : 0;
}

void TableView::readCounts()
{
    rowCounts_.clear();
    auto source = dataSource_.lock();
    if (!source)
        return;
    const int sections = std::max(0, source->numberOfSectionsInTableView(*this));
    for (int section = 0; section < sections; ++section)
        rowCounts_.push_back(std::max(0, source->tableViewNumberOfRowsInSection(*this, section)));
    const int rows = std::accumulate(rowCounts_.begin(), rowCounts_.end(), 0);
    setContentSize({ bounds().size.width, rows * rowHeight_ });
}

int TableView::rowIndex(IndexPath path) const
{
    int index = path.row;
    for (int section = 0; section < path.section && section < numberOfSections(); ++section)
        index += rowCounts_[static_cast<std::size_t>(section)];
    return index;
}

IndexPath TableView::pathOfRowIndex(int index) const
{
    for (int section = 0; section < numberOfSections(); ++section) {
        const int rows = rowCounts_[static_cast<std::size_t>(section)];
        if (index < rows)
            return { section, index };
        index -= rows;
    }
    return { numberOfSections(), index };
}

Rect TableView::rectForRowAtIndexPath(IndexPath path) const
{
    return { 0, rowIndex(path) * rowHeight_, bounds().size.width, rowHeight_ };
}

void TableView::reloadData()
{
    for (auto& [path, cell] : std::exchange(visible_, {}))
        recycle(cell);
    readCounts();
    layoutVisibleRows();
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell)
{
    cell->removeFromSuperview();
    cell->setSelected(false, false);
    reusable_.emplace(cell->reuseIdentifier(), cell);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto found = reusable_.find(identifier);
    if (found == reusable_.end())
        return nullptr;
    auto cell = found->second;
    reusable_.erase(found);
    cell->setAlpha(1.0);
    cell->prepareForReuse();
    return cell;
}

void TableView::layoutVisibleRows()
{
    auto source = dataSource_.lock();
    const int rows = std::accumulate(rowCounts_.begin(), rowCounts_.end(), 0);
    const double top = contentOffset().y;
    const int first = std::max(0, static_cast<int>(top / rowHeight_));
    const int last = std::min(rows - 1, static_cast<int>((top + bounds().size.height) / rowHeight_));
    // Cells out of sight go back first, so the rows coming in can have them.
    std::erase_if(visible_, [&](const auto& entry) {
        const int index = rowIndex(entry.first);
        if (index >= first && index <= last)
            return false;
        recycle(entry.second);
        return true;
    });
    for (int index = first; source && index <= last; ++index) {
        const IndexPath path = pathOfRowIndex(index);
        auto& cell = visible_[path];
        if (!cell)
            cell = source->tableViewCellForRowAtIndexPath(*this, path);
        if (!cell) {
            visible_.erase(path);
            continue;
        }
        cell->setFrame(rectForRowAtIndexPath(path));
        if (cell->superview().get() != this)
            addSubview(cell);
    }
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (laying_)
        return;
    laying_ = true;
    if (rowCounts_.empty())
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
    for (const auto& [path, shown] : visible_) {
        if (shown.get() == &cell)
            return path;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const
{
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [path, cell] : visible_)
        cells.push_back(cell);
    return cells;
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation)
{
    for (const auto& path : paths) {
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
        y = row.origin.y - (bounds().size.height - row.size.height) / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.origin.y + row.size.height - bounds().size.height;
        break;
    case TableViewScrollPosition::None:
        if (row.origin.y < y)
            y = row.origin.y;
        else if (row.origin.y + row.size.height > y + bounds().size.height)
            y = row.origin.y + row.size.height - bounds().size.height;
        break;
    }
    y = std::clamp(y, minimumContentOffset().y, std::max(minimumContentOffset().y, maximumContentOffset().y));
    setContentOffset({ contentOffset().x, y }, animated);
    layoutVisibleRows();
}

void TableView::selectRowOfCell(const TableViewCell& cell)
{
    auto path = indexPathForCell(cell);
    auto delegate = tableDelegate_.lock();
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
