/*
 * Builds a tag row's subviews in code: a tick button that shows its state through the selected
 * image, a one-line truncating label, and a hidden delete button set as the accessory view. build
 * needs shared_from_this, so create runs it after a shared_ptr owns the cell, never the
 * constructor.
 */
#include "Classes/ImageEdit/VKTagListCell.h"

#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"

using platform::BundleImages;
using platform::ControlState;

std::shared_ptr<VKTagListCell> VKTagListCell::create()
{
    auto cell = std::make_shared<VKTagListCell>();
    cell->build();
    return cell;
}

VKTagListCell::VKTagListCell()
    : TableViewCell(platform::TableViewCellStyle::Default, cellIdentifier)
{
}

void VKTagListCell::build()
{
    setBackgroundColor(std::nullopt);
    mCellStateButton_ = platform::Button::create(platform::ButtonType::Custom, { 20, 5, 30, 30 });
    mCellStateButton_->setImage(BundleImages::named("NoTick.png"), ControlState::Normal);
    mCellStateButton_->setImage(BundleImages::named("Tick.png"), ControlState::Selected);
    // The tick takes no touches of its own; its look is set only through its selected state.
    mCellStateButton_->setUserInteractionEnabled(false);
    contentView()->addSubview(mCellStateButton_);

    mCellText_ = platform::Label::create({ 65, 5, 190, 25 });
    mCellText_->setNumberOfLines(1);
    mCellText_->setTextColor(platform::Color { 0, 0.89, 1, 1 });
    mCellText_->setBackgroundColor(std::nullopt);
    mCellText_->setTextAlignment(platform::TextAlignment::Left);
    mCellText_->setLineBreakMode(platform::LineBreakMode::TailTruncation);
    mCellText_->setFont(platform::Font::named("Verdana", 18));
    contentView()->addSubview(mCellText_);

    mDeleteButton_ = platform::Button::create(platform::ButtonType::Custom, { 240, 0, 50, 27 });
    mDeleteButton_->setImage(BundleImages::named("Minus.png"), ControlState::Normal);
    mDeleteButton_->setAccessibilityLabel("Delete");
    mDeleteButton_->setHidden(true);
    mDeleteButton_->addAction(
        [weak = std::weak_ptr<VKTagListCell>(std::static_pointer_cast<VKTagListCell>(shared_from_this()))](
            platform::Control&) {
            if (auto cell = weak.lock())
                cell->deleteRow();
        },
        platform::ControlEvents::TouchUpInside);
    setAccessoryView(mDeleteButton_);
    // A touched row shows no highlight.
    setSelectedBackgroundView(platform::View::create());
}

void VKTagListCell::deleteRow()
{
    // Does nothing unless the cell's direct superview is a TableView, which then treats the touch
    // as an accessory tap on this cell.
    if (auto table = std::dynamic_pointer_cast<platform::TableView>(superview()))
        table->accessoryTappedInCell(*this);
}
