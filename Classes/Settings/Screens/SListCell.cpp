/*
 * Builds an image row: the factory makes the cell, sets its frame, adds the button to the content
 * view and gives the cell an empty selected background. layoutSubviews then stretches the button
 * over the whole content view on every layout.
 */
#include "Classes/Settings/Screens/SListCell.h"

#include "Platform/UI/Button.h"

std::shared_ptr<SListCell> SListCell::initWithFrameReuseIdentifier(
    const platform::Rect& frame, std::string reuseIdentifier)
{
    auto cell = std::make_shared<SListCell>(std::move(reuseIdentifier));
    cell->setFrame(frame);
    // A view joins the tree only once it is held by a shared pointer.
    cell->contentView()->addSubview(cell->mButtonImage_);
    cell->setSelectedBackgroundView(platform::View::create());
    return cell;
}

SListCell::SListCell(std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , mButtonImage_(platform::Button::create(platform::ButtonType::Custom))
{
    mButtonImage_->setUserInteractionEnabled(false);
}

void SListCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    mButtonImage_->setFrame(contentView()->frame());
}
