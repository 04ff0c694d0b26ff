#pragma once

#include "Platform/UI/ScrollView.h"

#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TableView;
class Label;
class TableViewCell;

struct IndexPath {
    int section = 0;
    int row = 0;
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { None, Fade, Right, Left, Top, Bottom, Middle };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// Where a table's rows come from.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView& /*tableView*/) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView& tableView, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& tableView, IndexPath path) = 0;
    // Text above and below a section's rows; empty for none.
    virtual std::string tableViewTitleForHeaderInSection(TableView& /*tableView*/, int /*section*/) { return {}; }
    virtual std::string tableViewTitleForFooterInSection(TableView& /*tableView*/, int /*section*/) { return {}; }
};

// What a table tells the object that watches it, on the main thread; it watches the scrolling too.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // A row of its own height (a form's taller rows); none takes the table's row height.
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView& /*tableView*/, IndexPath /*path*/)
    {
        return std::nullopt;
    }
    virtual void tableViewDidSelectRowAtIndexPath(TableView& /*tableView*/, IndexPath /*path*/) { }
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView& /*tableView*/, IndexPath /*path*/) { }
};

// A scrolling list of rows (of one height, unless the delegate gives a row its own), in sections
// one after another, each with an optional
// header and footer text (a grouped table also leaves a gap around each section and insets its
// rows from the sides). Only the rows in sight
// have cells: a row scrolled out gives its cell back for reuse by identifier, so a list of
// thousands keeps a screenful of views.
class TableView : public ScrollView {
public:
    static std::shared_ptr<TableView> create(const Rect& frame, TableViewStyle style = TableViewStyle::Plain);
    TableView(const Rect& frame, TableViewStyle style);

    TableViewStyle style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height) { rowHeight_ = height; }

    // Asks the data source again for every row, and lays out the ones in sight.
    void reloadData();
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    Rect rectForRowAtIndexPath(IndexPath path) const;
    // The cell of a row in sight, else none.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath path) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    // The data source has already dropped the rows; their cells fade out (or go at once) and the
    // rows below close up.
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void scrollToRowAtIndexPath(IndexPath path, TableViewScrollPosition position, bool animated);

    // Takes the selection highlight off a row in sight.
    void deselectRowAtIndexPath(IndexPath path, bool animated);
    // The header and footer texts as shown, one per section (empty for none).
    std::string headerTitleOfSection(int section) const;
    std::string footerTitleOfSection(int section) const;

    // A tap on a cell (from the cell) and on a control in its accessory view (from whoever owns it).
    void selectRowOfCell(const TableViewCell& cell);
    void accessoryTappedInCell(const TableViewCell& cell);

    void layoutSubviews() override;

private:
    struct Section {
        int rows = 0;
        double rowsTop = 0;
        // Where each row starts below rowsTop, and where the last one ends: rows + 1 offsets.
        std::vector<double> rowOffsets;
        std::shared_ptr<Label> header;
        std::shared_ptr<Label> footer;
    };

    void readCounts();
    double rowOffset(const Section& section, int row) const;
    std::shared_ptr<Label> sectionLabel(const std::string& title, double y, bool header) const;
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void layoutVisibleRows();

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = 44.0;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::multimap<std::string, std::shared_ptr<TableViewCell>> reusable_;
    bool laying_ = false;
};

}
