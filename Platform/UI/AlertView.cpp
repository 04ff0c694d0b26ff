/*
 * Builds a centred modal alert over the key window. The box holds the asker's content views, then
 * the title and message, then the buttons, and is rebuilt on every layout. Showing records the
 * alert and adds it to the key window. A press, from a touch or from code, tells the delegate of
 * the click, then dismisses, with will and did callbacks around removal. The alert must be owned
 * by a shared_ptr, since showing, pressing and rebuilding call shared_from_this.
 */
#include "Platform/UI/AlertView.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ShownRecord.h"
#include "Platform/UI/Window.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double boxWidth = 284.0;
constexpr double padding = 12.0;
constexpr double buttonHeight = 43.0;

// The label is first made zero-high so that sizeThatFits can measure the wrapped text, then
// resized to that height.
std::shared_ptr<Label> makeLabel(const std::string& text, const Font& font, double y, double width)
{
    auto label = Label::create({ padding, y, width, 0 });
    label->setBackgroundColor(std::nullopt);
    label->setTextColor(Color { 1, 1, 1, 1 });
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setText(text);
    label->setFrame({ padding, y, width, label->sizeThatFits({}).height });
    return label;
}

}

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
    std::weak_ptr<AlertViewDelegate> delegate, std::string cancelButtonTitle,
    std::vector<std::string> otherButtonTitles)
{
    auto alert = std::make_shared<AlertView>();
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->delegate_ = std::move(delegate);
    // Only a non-empty cancel title takes index 0; without one the other buttons start at 0 and
    // the cancel index stays -1.
    if (!cancelButtonTitle.empty()) {
        alert->cancelButtonIndex_ = 0;
        alert->buttonTitles_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& other : otherButtonTitles)
        alert->buttonTitles_.push_back(std::move(other));
    return alert;
}

AlertView::AlertView()
    : View(Screen::mainScreen().bounds())
{
    setBackgroundColor(Color { 0, 0, 0, 0.4 });
}

void AlertView::setMessage(std::string message)
{
    message_ = std::move(message);
    setNeedsLayout();
}

int AlertView::addButtonWithTitle(std::string title)
{
    buttonTitles_.push_back(std::move(title));
    setNeedsLayout();
    return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return buttonTitles_[static_cast<std::size_t>(index)];
}

void AlertView::show()
{
    if (visible_)
        return;
    visible_ = true;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    ShownRecord<AlertView>::add(self);
    // With no key window the alert is still marked visible and recorded, but it is added to no
    // view.
    if (auto window = Application::shared().keyWindow()) {
        setFrame(window->bounds());
        window->addSubview(self);
    }
    setNeedsLayout();
}

void AlertView::pressButtonAtIndex(int index)
{
    if (!visible_ || index < 0 || index >= numberOfButtons())
        return;
    // A strong reference keeps the alert alive through the delegate calls and its removal from the
    // window.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

bool AlertView::pressButtonWithTitle(const std::string& title)
{
    auto found = std::find(buttonTitles_.begin(), buttonTitles_.end(), title);
    // Also false while the alert is not showing; with duplicate titles the first is pressed.
    if (!visible_ || found == buttonTitles_.end())
        return false;
    pressButtonAtIndex(static_cast<int>(found - buttonTitles_.begin()));
    return true;
}

void AlertView::dismissWithClickedButtonIndex(int index, bool)
{
    if (!visible_)
        return;
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->alertViewWillDismissWithButtonIndex(*this, index);
    // The flag is cleared before removal, so a dismissal started from the did-dismiss callback
    // returns early.
    visible_ = false;
    removeFromSuperview();
    if (auto delegate = delegate_.lock())
        delegate->alertViewDidDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<AlertView>> AlertView::shownAlerts()
{
    return ShownRecord<AlertView>::all();
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    return ShownRecord<AlertView>::visible();
}

void AlertView::resetRecord()
{
    ShownRecord<AlertView>::reset();
}

void AlertView::addContentView(std::shared_ptr<View> view)
{
    contentViews_.push_back(std::move(view));
    setNeedsLayout();
}

void AlertView::layoutSubviews()
{
    rebuild();
}

void AlertView::rebuild()
{
    // Each layout throws the old box away and builds a new one, so changes to the message and
    // buttons show after the next pass.
    if (box_)
        box_->removeFromSuperview();
    box_ = View::create();
    box_->setBackgroundColor(Color { 0.1, 0.15, 0.35, 0.95 });
    box_->layer().setCornerRadius(10.0);
    box_->layer().setBorderWidth(2.0);
    box_->layer().setBorderColor(Color { 1, 1, 1, 0.8 });

    const double inner = boxWidth - 2 * padding;
    double y = padding;
    // Content views keep their own frames; the texts start below the lowest of them. A view whose
    // bottom is at 50 starts the texts at 56, and with no views they start at 12.
    for (const auto& view : contentViews_) {
        box_->addSubview(view);
        y = std::max(y, view->frame().maxY() + padding / 2);
    }
    // An empty title or message takes no room.
    for (auto [text, font] :
        { std::pair { title_, Font::boldSystemFont(18.0) }, std::pair { message_, Font::systemFont(16.0) } }) {
        if (text.empty())
            continue;
        auto label = makeLabel(text, font, y, inner);
        y += label->frame().size.height + padding / 2;
        box_->addSubview(label);
    }
    y += padding / 2;
    // Two buttons sit side by side, any other number one above the other.
    const bool sideBySide = numberOfButtons() == 2;
    // The inner width is 260, so two buttons are 124 wide, at x 12 and 148. y advances only after
    // the second button, so both share a row.
    const double width = sideBySide ? (inner - padding) / 2 : inner;
    for (int index = 0; index < numberOfButtons(); ++index) {
        auto button = Button::create(ButtonType::Custom);
        button->setTitle(buttonTitleAtIndex(index), ControlState::Normal);
        button->setBackgroundColor(Color { 1, 1, 1, index == cancelButtonIndex_ ? 0.15 : 0.3 });
        button->layer().setCornerRadius(6.0);
        button->setAccessibilityLabel(buttonTitleAtIndex(index));
        const double x = padding + (sideBySide ? index * (width + padding) : 0.0);
        button->setFrame({ x, y, width, buttonHeight });
        if (!sideBySide || index == 1)
            y += buttonHeight + padding / 2;
        // The alert owns the box, which owns the button and its action; a weak capture keeps that
        // chain from holding the alert alive.
        button->addAction(
            [weak = std::weak_ptr<View>(shared_from_this()), index](Control&) {
                if (auto alert = std::static_pointer_cast<AlertView>(weak.lock()))
                    alert->pressButtonAtIndex(index);
            },
            ControlEvents::TouchUpInside);
        box_->addSubview(button);
    }
    const double height = y + padding / 2;
    const Rect bounds = this->bounds();
    // The box is centred in both directions over the alert's bounds.
    box_->setFrame({ (bounds.size.width - boxWidth) / 2, (bounds.size.height - height) / 2, boxWidth, height });
    addSubview(box_);
}

}
