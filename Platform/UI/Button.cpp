/*
 * Keeps per-state maps of titles, title colours, images and background images, and resolves each
 * one for the current state through lookup. Every setter and each state change runs refresh, which
 * pushes the resolved values into three part views: background, image and title label. While the
 * button is disabled, refresh dims any value that is only borrowed from another state. The parts
 * join the view tree on the first layout, where layoutSubviews stacks them and centres image and
 * title together.
 */
#include "Platform/UI/Button.h"

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

#include <algorithm>

namespace platform {

namespace {

constexpr Color roundedRectTitleColor { 0.22, 0.33, 0.53, 1.0 };

}

std::shared_ptr<Button> Button::create(ButtonType type, const Rect& frame)
{
    return std::make_shared<Button>(type, frame);
}

Button::Button(ButtonType type, const Rect& frame)
    : Control(frame)
    , type_(type)
    , backgroundView_(ImageView::create())
    , imageView_(ImageView::create())
    , titleLabel_(Label::create())
{
    titleLabel_->setBackgroundColor(std::nullopt);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(Font::boldSystemFont(15.0));
    // The label takes no interaction of its own.
    titleLabel_->setUserInteractionEnabled(false);
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    // A rounded-rect button draws its own white, bordered rounded box, and a custom one starts
    // with only a white normal title colour.
    if (type == ButtonType::RoundedRect) {
        setBackgroundColor(Color { 1, 1, 1, 1 });
        layer().setCornerRadius(8.0);
        layer().setBorderWidth(1.0);
        layer().setBorderColor(Color { 0.6, 0.6, 0.6, 1.0 });
        titleColors_[ControlState::Normal] = roundedRectTitleColor;
    } else {
        titleColors_[ControlState::Normal] = Color { 1, 1, 1, 1 };
    }
    // Fills the part views at once, so they hold the normal-state values before any setter runs.
    refresh();
}

void Button::attachParts()
{
    // A view under construction has no shared owner yet to be a superview with, so the parts
    // join on the first layout.
    if (titleLabel_->superview())
        return;
    // Each insert goes to index 0, so the background ends lowest, then the image, with the title
    // on top.
    insertSubviewAtIndex(titleLabel_, 0);
    insertSubviewAtIndex(imageView_, 0);
    insertSubviewAtIndex(backgroundView_, 0);
}

template <typename Value>
std::optional<Value> Button::lookup(const std::map<ControlState, Value>& values, ControlState state)
{
    // The exact state first, then its parts, disabled and highlighted before selected, then normal.
    if (auto found = values.find(state); found != values.end())
        return found->second;
    // Example: for Disabled|Selected with values for Selected and Normal only, there is no exact
    // entry and no Disabled entry, and the Highlighted bit is clear, so Selected's value is
    // returned.
    const auto bits = static_cast<std::uint32_t>(state);
    for (auto part : { ControlState::Disabled, ControlState::Highlighted, ControlState::Selected }) {
        if (bits & static_cast<std::uint32_t>(part)) {
            if (auto found = values.find(part); found != values.end())
                return found->second;
        }
    }
    if (auto found = values.find(ControlState::Normal); found != values.end())
        return found->second;
    return std::nullopt;
}

template <typename Value> bool Button::hasOwnDisabledValue(const std::map<ControlState, Value>& values) const
{
    // refresh asks this only while disabled. It is true when the exact state or plain Disabled has
    // an entry, and false when the value was borrowed from another state.
    return values.contains(state()) || values.contains(ControlState::Disabled);
}

void Button::setTitle(std::optional<std::string> title, ControlState state)
{
    // An empty title removes the state's entry, so that state falls back again.
    if (title)
        titles_[state] = std::move(*title);
    else
        titles_.erase(state);
    refresh();
}

std::optional<std::string> Button::titleForState(ControlState state) const
{
    return lookup(titles_, state);
}

void Button::setTitleColor(Color color, ControlState state)
{
    titleColors_[state] = color;
    refresh();
}

void Button::setImage(std::optional<Image> image, ControlState state)
{
    if (image)
        images_.insert_or_assign(state, std::move(*image));
    else
        images_.erase(state);
    refresh();
}

std::optional<Image> Button::imageForState(ControlState state) const
{
    return lookup(images_, state);
}

void Button::setBackgroundImage(std::optional<Image> image, ControlState state)
{
    if (image)
        backgroundImages_.insert_or_assign(state, std::move(*image));
    else
        backgroundImages_.erase(state);
    refresh();
}

std::optional<Image> Button::backgroundImageForState(ControlState state) const
{
    return lookup(backgroundImages_, state);
}

std::string Button::currentTitle() const
{
    return titleForState(state()).value_or("");
}

std::optional<Image> Button::currentImage() const
{
    return imageForState(state());
}

std::optional<Image> Button::currentBackgroundImage() const
{
    return backgroundImageForState(state());
}

void Button::stateDidChange()
{
    refresh();
}

void Button::refresh()
{
    const bool disabled = !isEnabled();
    const auto background = currentBackgroundImage();
    // A borrowed background is dimmed to disabledAlpha; with no background the alpha goes back to
    // 1.
    backgroundView_->setAlpha(disabled && background && !hasOwnDisabledValue(backgroundImages_) ? disabledAlpha : 1.0);
    backgroundView_->setImage(background);
    const auto image = currentImage();
    imageView_->setAlpha(disabled && image && !hasOwnDisabledValue(images_) ? disabledAlpha : 1.0);
    imageView_->setImage(image);
    titleLabel_->setText(currentTitle());
    // White is used only when neither the state nor normal has a colour; the constructor always
    // sets a normal one.
    Color titleColor = lookup(titleColors_, state()).value_or(Color { 1, 1, 1, 1 });
    // Dimming multiplies the colour's own alpha, so a half-transparent colour ends fainter still.
    if (disabled && !hasOwnDisabledValue(titleColors_))
        titleColor.alpha *= disabledAlpha;
    titleLabel_->setTextColor(titleColor);
    // Placement depends on the new title and image, so layout is requested again.
    setNeedsLayout();
}

void Button::layoutSubviews()
{
    attachParts();
    const Rect bounds = this->bounds();
    backgroundView_->setFrame(bounds);
    const bool hasTitle = !titleLabel_->text().empty();
    // The image is clamped to the bounds, and the title gets only the width the image leaves.
    const Size imageSize = currentImage() ? currentImage()->size() : Size {};
    const double imageWidth = std::min(imageSize.width, bounds.size.width);
    const double imageHeight = std::min(imageSize.height, bounds.size.height);
    const double room = bounds.size.width - imageWidth;
    const double titleWidth = hasTitle ? std::min(titleLabel_->sizeThatFits({ room, bounds.size.height }).width, room)
                                       : 0.0;
    // Image and title side by side, centred together.
    double x = bounds.minX() + (bounds.size.width - imageWidth - titleWidth) / 2;
    // Example: with bounds 100 by 40, a 20 by 20 image and a title fitting 50 wide, room is 80 and
    // x starts at (100 - 20 - 50) / 2 = 15. The image sits at 15, 10, and the title at 35, 50 wide
    // and full height.
    imageView_->setFrame({ x, bounds.minY() + (bounds.size.height - imageHeight) / 2, imageWidth, imageHeight });
    x += imageWidth;
    titleLabel_->setFrame({ x, bounds.minY(), titleWidth, bounds.size.height });
}

}
