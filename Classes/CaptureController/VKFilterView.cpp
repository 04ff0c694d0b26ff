/*
 * Builds and drives one filter tile. The factory makes the view, stores the weak delegate, then
 * lays out three non-interactive subviews from one filter table entry. Selection lives in
 * mIsSelected_: selectFilter changes it quietly, while touchesEnded toggles it and reports the
 * tile's tag and new state to the delegate, if the delegate still exists.
 */
#include "Classes/CaptureController/VKFilterView.h"

#include "Classes/CaptureController/VKFilterSelectionProtocol.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace {

// Gives the dictionary's string under key, or an empty string when the key is missing or its value
// is not a string.
std::string text(const platform::Dictionary& properties, std::string_view key)
{
    const auto* value = properties.get(key).string();
    return value ? *value : std::string();
}

}

std::shared_ptr<VKFilterView> VKFilterView::initWithFramePropertiesDelegate(const platform::Rect& frame,
    const platform::Dictionary& properties, std::weak_ptr<VKFilterSelectionProtocol> delegate)
{
    auto tile = std::make_shared<VKFilterView>(frame);
    tile->mDelegate_ = std::move(delegate);
    tile->buildViews(properties);
    return tile;
}

VKFilterView::VKFilterView(const platform::Rect& frame)
    : View(frame)
{
}

void VKFilterView::buildViews(const platform::Dictionary& properties)
{
    // Added first and spanning the whole tile, so the picture and the label added after it are
    // drawn above it.
    mFilterHighlightImageView_ = platform::ImageView::create({ 0, 0, width, height });
    mFilterHighlightImageView_->setUserInteractionEnabled(false);
    addSubview(mFilterHighlightImageView_);

    mFilterImageView_ = platform::ImageView::create({ 17, 7, 107, 81 });
    mFilterImageView_->setImage(platform::BundleImages::named(text(properties, "ImageName")));
    mFilterImageView_->setUserInteractionEnabled(false);
    addSubview(mFilterImageView_);

    const auto name = platform::localizedString(text(properties, "FilterName"));
    mFilterTextLabel_ = platform::Label::create({ 0, 88, width, 21 });
    mFilterTextLabel_->setFont(platform::Font::named("Helvetica", 14));
    mFilterTextLabel_->setTextColor(platform::Color::white(1.0));
    mFilterTextLabel_->setBackgroundColor(platform::Color::clear());
    mFilterTextLabel_->setTextAlignment(platform::TextAlignment::Center);
    mFilterTextLabel_->setText(name);
    mFilterTextLabel_->setUserInteractionEnabled(false);
    addSubview(mFilterTextLabel_);
    setAccessibilityLabel(name);
    // Draws the starting highlight: mIsSelected_ starts false, so a new tile shows the black
    // image.
    updateFilterSelectionStatus();
}

void VKFilterView::selectFilter(bool selected)
{
    mIsSelected_ = selected;
    updateFilterSelectionStatus();
}

void VKFilterView::updateFilterSelectionStatus()
{
    mFilterHighlightImageView_->setImage(
        platform::BundleImages::named(mIsSelected_ ? "FilterButtonsBlue.png" : "FilterButtonBlack.png"));
}

void VKFilterView::touchesEnded(const platform::Touches&, const platform::Event&)
{
    // Toggles first and then reports, so the delegate gets the state after the touch. A tile whose
    // delegate is gone still toggles.
    selectFilter(!mIsSelected_);
    if (auto delegate = mDelegate())
        delegate->filterTagSelectStatus(tag(), mIsSelected_);
}
