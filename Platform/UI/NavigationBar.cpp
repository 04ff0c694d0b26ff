/*
 * Styles the navigation bar and rebuilds its contents. applyStyle recomputes the background after
 * every change of style or tint. showItems clears every subview and builds the bar again from the
 * top screen's navigation item: a left view (the item's own, or a back button titled after the
 * screen below), a right view, and either the item's title view or a new title label. viewForItem
 * turns each bar button item into a button that forwards taps to the item through a weak
 * reference.
 */
#include "Platform/UI/NavigationBar.h"

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double margin = 5.0;
constexpr double buttonHeight = 30.0;

std::shared_ptr<Button> makeBarButton(const std::string& title, std::optional<Image> image)
{
    auto button = Button::create(ButtonType::Custom);
    button->setTitle(title, ControlState::Normal);
    button->setImage(std::move(image), ControlState::Normal);
    button->titleLabel().setFont(Font::boldSystemFont(12.0));
    button->setBackgroundColor(Color { 1, 1, 1, 0.2 });
    button->layer().setCornerRadius(5.0);
    // Width is the fitted title plus 16 points of padding, but never under 50. A title that fits
    // in 60 points gives a 76-wide button; one fitting in 20 gives 50. Every button is 30 tall.
    const double width = std::max(50.0, button->titleLabel().sizeThatFits({}).width + 16.0);
    button->setFrame({ 0, 0, width, buttonHeight });
    return button;
}

}

std::shared_ptr<NavigationBar> NavigationBar::create()
{
    return std::make_shared<NavigationBar>();
}

NavigationBar::NavigationBar()
    : View({ 0, 0, 320, height })
{
    // Runs here so the default background shows before any style or tint is set.
    applyStyle();
}

void NavigationBar::setBarStyle(BarStyle style)
{
    style_ = style;
    applyStyle();
}

void NavigationBar::setTintColor(std::optional<Color> tint)
{
    tint_ = tint;
    applyStyle();
}

void NavigationBar::applyStyle()
{
    // A tint overrides the style. Without one, Default gets the blue-grey, and the other styles
    // get black, translucent at 0.7 only for BlackTranslucent.
    if (tint_)
        setBackgroundColor(tint_);
    else if (style_ == BarStyle::Default)
        setBackgroundColor(Color { 0.43, 0.52, 0.64, 1.0 });
    else
        setBackgroundColor(Color { 0.0, 0.0, 0.0, style_ == BarStyle::BlackTranslucent ? 0.7 : 1.0 });
}

std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item)
{
    if (!item)
        return nullptr;
    // A custom view is returned with its own frame, and no button or action is made for it.
    if (item->customView())
        return item->customView();
    auto button = makeBarButton(item->title(), item->image());
    button->setEnabled(item->isEnabled());
    item->setShownBy(button);
    // The weak capture keeps the button from holding the item alive; once the item is gone, a tap
    // does nothing.
    button->addAction(
        [weak = std::weak_ptr<BarButtonItem>(item)](Control&) {
            if (auto strong = weak.lock())
                strong->press();
        },
        ControlEvents::TouchUpInside);
    return button;
}

void NavigationBar::showItems(const std::vector<std::shared_ptr<ViewController>>& stack)
{
    // Every subview goes, including custom views and the last title label. backButton_ is reset so
    // that it is null whenever no back button is shown.
    while (!subviews().empty())
        subviews().back()->removeFromSuperview();
    backButton_.reset();
    if (stack.empty())
        return;
    auto& item = stack.back()->navigationItem();
    const Rect bounds = this->bounds();

    std::shared_ptr<View> left = viewForItem(item.leftBarButtonItem);
    // A back button appears only when there is no left item, at least two screens, and the back
    // button is not hidden. For a stack of [Inbox, Message] it reads "Inbox", or "Back" when the
    // screen below has an empty title.
    if (!left && stack.size() > 1 && !item.hidesBackButton) {
        const auto& below = stack[stack.size() - 2]->navigationItem().title;
        backButton_ = makeBarButton(below.empty() ? "Back" : below, std::nullopt);
        backButton_->addAction(
            [this](Control&) {
                if (backAction_)
                    backAction_();
            },
            ControlEvents::TouchUpInside);
        left = backButton_;
    }
    if (left) {
        const Rect frame = left->frame();
        // The left view sits 5 points from the left edge and is centred vertically: a 30-tall
        // button in the 44-tall bar gets y 7.
        left->setFrame({ margin, (bounds.size.height - frame.size.height) / 2, frame.size.width, frame.size.height });
        addSubview(left);
    }
    if (auto right = viewForItem(item.rightBarButtonItem)) {
        const Rect frame = right->frame();
        // Right-aligned with the same margin: in a 320-wide bar, a 50-wide button gets x 265.
        right->setFrame({ bounds.size.width - margin - frame.size.width, (bounds.size.height - frame.size.height) / 2,
            frame.size.width, frame.size.height });
        addSubview(right);
    }
    if (item.titleView) {
        const Rect frame = item.titleView->frame();
        // The title view keeps its own size and is centred on the bar by setting its centre and
        // then its bounds.
        item.titleView->setCenter({ bounds.midX(), bounds.midY() });
        item.titleView->setBounds({ 0, 0, frame.size.width, frame.size.height });
        addSubview(item.titleView);
    } else {
        // A new label on each call, leaving 80 points clear on each side for the buttons. Its text
        // shrinks as far as 12 points to fit.
        titleLabel_ = Label::create({ 80, 0, bounds.size.width - 160, bounds.size.height });
        titleLabel_->setBackgroundColor(std::nullopt);
        titleLabel_->setTextColor(Color { 1, 1, 1, 1 });
        titleLabel_->setFont(Font::boldSystemFont(20.0));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setAdjustsFontSizeToFitWidth(true);
        titleLabel_->setMinimumFontSize(12.0);
        titleLabel_->setText(item.title);
        addSubview(titleLabel_);
    }
}

}
