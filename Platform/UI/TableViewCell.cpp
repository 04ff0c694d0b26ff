/*
 * Builds a table row: a content view that holds a title label, a detail label and an image, each
 * created on first request, plus an accessory at the right edge. The style decides which parts
 * exist: Default has only the title, Value1 adds a right-aligned detail on the right half, and
 * Subtitle stacks the title over the detail beside an image. layoutSubviews gives the accessory
 * its own size, either the custom view or else the built-in mark, and gives the content view the
 * width that is left. A selected background view sits beneath everything only while the cell is
 * selected. Touches highlight the cell, and on lift the cell reports its row to the TableView that
 * is its superview.
 */
#include "Platform/UI/TableViewCell.h"

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double accessoryMargin = 10.0;
constexpr double subtitleMargin = 10.0;
constexpr double subtitleTitleSize = 17.0;
constexpr double subtitleDetailSize = 13.0;

// This gives null when the cell's superview is not a TableView, for example once the cell has been
// recycled out of the table.
std::shared_ptr<TableView> tableOf(const View& cell)
{
    return std::dynamic_pointer_cast<TableView>(cell.superview());
}

}

std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style, std::string reuseIdentifier)
{
    return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect { 0, 0, 320, 44 })
    , reuseIdentifier_(std::move(reuseIdentifier))
    , style_(style)
    , contentView_(View::create(bounds()))
{
    setBackgroundColor(Color { 1, 1, 1, 1 });
    contentView_->setBackgroundColor(std::nullopt);
}

const std::shared_ptr<View>& TableViewCell::contentView()
{
    // The content view is added lazily at index 0, behind the accessory, and is put back if it has
    // been removed.
    if (contentView_->superview().get() != this)
        insertSubviewAtIndex(contentView_, 0);
    return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = Label::create({ 10, 0, bounds().size.width - 20, bounds().size.height });
        textLabel_->setBackgroundColor(std::nullopt);
        // The title uses 17 points in the Subtitle style and 20 points otherwise.
        textLabel_->setFont(Font::boldSystemFont(style_ == TableViewCellStyle::Subtitle ? subtitleTitleSize : 20));
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    // The Default style has no detail label, so callers must check for null.
    if (style_ == TableViewCellStyle::Default)
        return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = Label::create(
            { bounds().size.width / 2, 0, bounds().size.width / 2 - 10, bounds().size.height });
        detailTextLabel_->setBackgroundColor(std::nullopt);
        if (style_ == TableViewCellStyle::Value1) {
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
            detailTextLabel_->setTextColor(Color { 0.22, 0.33, 0.53, 1 });
        } else {
            detailTextLabel_->setFont(Font::systemFont(subtitleDetailSize));
            detailTextLabel_->setTextColor(Color { 0.5, 0.5, 0.5, 1 });
        }
        contentView()->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    // Only the Subtitle style has an image; the other styles return null.
    if (style_ != TableViewCellStyle::Subtitle)
        return nullptr;
    if (!imageView_) {
        imageView_ = ImageView::create();
        contentView()->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    accessoryType_ = type;
    if (type == TableViewCellAccessoryType::None) {
        // Setting None removes the mark from the view and forgets it.
        if (accessoryMark_)
            accessoryMark_->removeFromSuperview();
        accessoryMark_.reset();
    } else {
        if (!accessoryMark_) {
            accessoryMark_ = Label::create({ 0, 0, 20, 24 });
            accessoryMark_->setBackgroundColor(std::nullopt);
            accessoryMark_->setFont(Font::boldSystemFont(20));
            accessoryMark_->setTextAlignment(TextAlignment::Center);
            // The mark is added to the cell, not to the content view, so it stays outside the
            // content's width.
            addSubview(accessoryMark_);
        }
        // Checkmark gets the tick, and any other type except None gets the "more" mark.
        const bool tick = type == TableViewCellAccessoryType::Checkmark;
        accessoryMark_->setText(tick ? "\u2713" : "\u203A");
        accessoryMark_->setAccessibilityLabel(tick ? "checkmark" : "more");
        accessoryMark_->setTextColor(tick ? Color { 0.2, 0.3, 0.55, 1 } : Color { 0.5, 0.5, 0.5, 1 });
    }
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    if (accessoryView_)
        accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_)
        addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (selectedBackgroundView_)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    // The new view is not added here; setSelected inserts it only while the cell is selected.
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    // Without a selected background view, only the flag changes.
    if (!selectedBackgroundView_)
        return;
    if (selected) {
        selectedBackgroundView_->setFrame(bounds());
        // Index 0 places the background beneath the content view.
        insertSubviewAtIndex(selectedBackgroundView_, 0);
    } else {
        selectedBackgroundView_->removeFromSuperview();
    }
}

void TableViewCell::layoutSubviews()
{
    // The accessory keeps its own size at the right edge, centred; the content takes the rest.
    double contentWidth = bounds().size.width;
    // A custom accessory view takes precedence; the mark is kept but hidden while one is set.
    const auto& accessory = accessoryView_ ? accessoryView_ : std::static_pointer_cast<View>(accessoryMark_);
    if (accessoryMark_)
        accessoryMark_->setHidden(static_cast<bool>(accessoryView_));
    if (accessory) {
        auto size = accessory->frame().size;
        // Example: in a cell 320 wide with a mark 20 wide, x = 290, which also becomes the content
        // width.
        double x = bounds().size.width - accessoryMargin - size.width;
        accessory->setFrame({ x, (bounds().size.height - size.height) / 2, size.width, size.height });
        contentWidth = x;
    }
    contentView()->setFrame({ 0, 0, contentWidth, bounds().size.height });
    if (style_ == TableViewCellStyle::Subtitle) {
        layoutSubtitle();
    } else {
        if (textLabel_)
            textLabel_->setFrame({ 10, 0, contentWidth - 20, bounds().size.height });
        if (detailTextLabel_)
            detailTextLabel_->setFrame({ contentWidth / 2, 0, contentWidth / 2 - 10, bounds().size.height });
    }
    // This keeps a shown background fitted after the cell is resized.
    if (selected_ && selectedBackgroundView_)
        selectedBackgroundView_->setFrame(bounds());
}

void TableViewCell::layoutSubtitle()
{
    // The picture keeps its own size and shape (reduced to the row's height when taller),
    // centred down the row's left; an empty one takes no room.
    const Rect content = contentView()->bounds();
    double textX = subtitleMargin;
    if (imageView_ && imageView_->image()) {
        Size size = imageView_->image()->size();
        // Example: an 80 x 80 picture in a 44-point row becomes 44 x 44; the height test guards
        // the division.
        if (size.height > content.size.height && size.height > 0)
            size = { size.width * content.size.height / size.height, content.size.height };
        imageView_->setFrame({ 0, (content.size.height - size.height) / 2, size.width, size.height });
        textX = size.width + subtitleMargin;
    } else if (imageView_) {
        // An image view with no image gets a zero frame, and the text starts at the margin.
        imageView_->setFrame({});
    }
    const double width = std::max(0.0, content.size.width - textX - subtitleMargin);
    const bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
    const double titleHeight = subtitleTitleSize + 5;
    const double detailHeight = subtitleDetailSize + 4;
    // The text block is centred vertically. In a 44-point row with a detail, y = (44 - 22 - 17) /
    // 2 = 2.5; without one, y = 11.
    double y = (content.size.height - titleHeight - (hasDetail ? detailHeight : 0)) / 2;
    if (textLabel_)
        textLabel_->setFrame({ textX, y, width, titleHeight });
    // The detail label keeps its slot even when its text is empty; only the centring ignores it.
    if (detailTextLabel_)
        detailTextLabel_->setFrame({ textX, y + titleHeight, width, detailHeight });
}

void TableViewCell::touchesBegan(const Touches&, const Event&)
{
    // The highlight shows while the finger is down.
    setSelected(true, false);
}

void TableViewCell::touchesEnded(const Touches&, const Event&)
{
    setSelected(false, false);
    // The tap is reported without checking where the touch lifted.
    if (auto table = tableOf(*this))
        table->selectRowOfCell(*this);
}

void TableViewCell::touchesCancelled(const Touches&, const Event&)
{
    setSelected(false, false);
}

}
