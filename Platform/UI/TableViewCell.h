#pragma once

#include "Platform/UI/View.h"

#include <memory>
#include <string>

namespace platform {

class ImageView;
class Label;

// Default: a title on the left. Value1: a title on the left and a detail text on the right.
// Subtitle: a picture at the left, the title with a smaller grey line of detail under it.
enum class TableViewCellStyle { Default, Value1, Subtitle };
// A standard mark at the right of a row, shown when the row has no accessory view of its own.
enum class TableViewCellAccessoryType { None, DisclosureIndicator, Checkmark };

// One row of a table: a content view for the row's own views, an optional accessory view at the
// right, and a selected background shown while the row is touched. A tap on the row (not on a
// control inside it) tells the table, which tells its delegate.
class TableViewCell : public View {
public:
    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style, std::string reuseIdentifier);
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Where a row's own views go; it joins the cell on first use.
    const std::shared_ptr<View>& contentView();
    // The default style's title, made on first use.
    std::shared_ptr<Label> textLabel();
    // The Value1 and Subtitle styles' detail text, made on first use; none in the default style.
    std::shared_ptr<Label> detailTextLabel();
    // The Subtitle style's picture, made on first use; none in the other styles.
    std::shared_ptr<ImageView> imageView();
    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    // Called before the table hands the cell out again for another row.
    virtual void prepareForReuse() { }

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

private:
    void layoutSubtitle();

    std::string reuseIdentifier_;
    TableViewCellStyle style_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    // The mark of the accessory type.
    std::shared_ptr<Label> accessoryMark_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> accessoryView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool selected_ = false;
};

}
