#include "Platform/UI/TableViewCell.h"

#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"

namespace platform {

namespace {

constexpr double accessoryMargin = 10.0;

std::shared_ptr<TableView> tableOf(const View& cell)
{
    return std::dynamic_pointer_cast<TableView>(cell.superview());
}

}

std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style, std::string reuseIdentifier)
{
    return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
}

TableViewCell::TableViewCell(TableViewCellStyle, std::string reuseIdentifier)
    : View(Rect { 0, 0, 320, 44 })
    , reuseIdentifier_(std::move(reuseIdentifier))
    , contentView_(View::create(bounds()))
{
    setBackgroundColor(Color { 1, 1, 1, 1 });
    contentView_->setBackgroundColor(std::nullopt);
}

const std::shared_ptr<View>& TableViewCell::contentView()
{
    if (contentView_->superview().get() != this)
        insertSubviewAtIndex(contentView_, 0);
    return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = Label::create({ 10, 0, bounds().size.width - 20, bounds().size.height });
        textLabel_->setBackgroundColor(std::nullopt);
        textLabel_->setFont(Font::boldSystemFont(20));
        contentView()->addSubview(textLabel_);
    }
    return textLabel_;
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
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    if (!selectedBackgroundView_)
        return;
    if (selected) {
        selectedBackgroundView_->setFrame(bounds());
        insertSubviewAtIndex(selectedBackgroundView_, 0);
    } else {
        selectedBackgroundView_->removeFromSuperview();
    }
}

void TableViewCell::layoutSubviews()
{
    // The accessory keeps its own size at the right edge, centred; the content takes the rest.
    double contentWidth = bounds().size.width;
    if (accessoryView_) {
        auto size = accessoryView_->frame().size;
        double x = bounds().size.width - accessoryMargin - size.width;
        accessoryView_->setFrame({ x, (bounds().size.height - size.height) / 2, size.width, size.height });
        contentWidth = x;
    }
    contentView()->setFrame({ 0, 0, contentWidth, bounds().size.height });
    if (selected_ && selectedBackgroundView_)
        selectedBackgroundView_->setFrame(bounds());
}

void TableViewCell::touchesBegan(const Touches&, const Event&)
{
    setSelected(true, false);
}

void TableViewCell::touchesEnded(const Touches&, const Event&)
{
    setSelected(false, false);
    if (auto table = tableOf(*this))
        table->selectRowOfCell(*this);
}

void TableViewCell::touchesCancelled(const Touches&, const Event&)
{
    setSelected(false, false);
}

}
