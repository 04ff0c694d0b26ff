/*
 * Builds a bottom-anchored choice sheet that covers a view and dims it. Its panel of title and
 * buttons is rebuilt on every layout pass. Showing records the sheet in ShownRecord and adds it to
 * the view. A press, from a touch or from code, tells the delegate of the click, then runs
 * dismissal, which tells it before and after the sheet leaves its superview. The sheet must be
 * owned by a shared_ptr, since showing, pressing and laying out call shared_from_this.
 */
#include "Platform/UI/ActionSheet.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ShownRecord.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double padding = 10.0;
constexpr double buttonHeight = 44.0;

Color buttonColor(int index, const ActionSheet& sheet)
{
    if (index == sheet.destructiveButtonIndex())
        return Color { 0.75, 0.1, 0.1, 1 };
    if (index == sheet.cancelButtonIndex())
        return Color { 0.2, 0.2, 0.2, 1 };
    return Color { 0.45, 0.45, 0.45, 1 };
}

}

// Index order follows the stacking: with destructive "Delete", others {"Copy"} and cancel
// "Cancel", the indices are Delete 0, Copy 1, Cancel 2. An empty title leaves that index at -1.
std::shared_ptr<ActionSheet> ActionSheet::create(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
    std::string cancelButtonTitle, std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
{
    auto sheet = std::make_shared<ActionSheet>();
    sheet->title_ = std::move(title);
    sheet->delegate_ = std::move(delegate);
    if (!destructiveButtonTitle.empty())
        sheet->destructiveButtonIndex_ = sheet->addButtonWithTitle(std::move(destructiveButtonTitle));
    for (auto& other : otherButtonTitles)
        sheet->addButtonWithTitle(std::move(other));
    if (!cancelButtonTitle.empty())
        sheet->cancelButtonIndex_ = sheet->addButtonWithTitle(std::move(cancelButtonTitle));
    return sheet;
}

ActionSheet::ActionSheet()
    : View(Screen::mainScreen().bounds())
{
    setBackgroundColor(Color { 0, 0, 0, 0.4 });
}

void ActionSheet::setTitle(std::string title)
{
    title_ = std::move(title);
    setNeedsLayout();
}

int ActionSheet::addButtonWithTitle(std::string title)
{
    buttonTitles_.push_back(std::move(title));
    setNeedsLayout();
    return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return buttonTitles_[static_cast<std::size_t>(index)];
}

void ActionSheet::showInView(const std::shared_ptr<View>& view)
{
    // A null view or a second show is ignored, so the sheet is recorded at most once per showing.
    if (visible_ || !view)
        return;
    visible_ = true;
    ShownRecord<ActionSheet>::add(std::static_pointer_cast<ActionSheet>(shared_from_this()));
    setFrame(view->bounds());
    view->addSubview(shared_from_this());
    setNeedsLayout();
}

void ActionSheet::pressButtonAtIndex(int index)
{
    if (!visible_ || index < 0 || index >= numberOfButtons())
        return;
    // A strong reference keeps the sheet alive through the delegate calls and its own removal from
    // the superview, even if these drop its other owners.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->actionSheetClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

bool ActionSheet::pressButtonWithTitle(const std::string& title)
{
    // With duplicate titles the first one is pressed.
    auto found = std::find(buttonTitles_.begin(), buttonTitles_.end(), title);
    if (!visible_ || found == buttonTitles_.end())
        return false;
    pressButtonAtIndex(static_cast<int>(found - buttonTitles_.begin()));
    return true;
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool)
{
    if (!visible_)
        return;
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->actionSheetWillDismissWithButtonIndex(*this, index);
    // The flag is cleared before removal, so a dismissal started from the did-dismiss callback
    // returns early.
    visible_ = false;
    removeFromSuperview();
    if (auto delegate = delegate_.lock())
        delegate->actionSheetDidDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::shownSheets()
{
    return ShownRecord<ActionSheet>::all();
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets()
{
    return ShownRecord<ActionSheet>::visible();
}

void ActionSheet::resetRecord()
{
    ShownRecord<ActionSheet>::reset();
}

void ActionSheet::layoutSubviews()
{
    // The old panel is dropped on each pass, so title, button and style changes show after the
    // next layout.
    if (panel_)
        panel_->removeFromSuperview();
    // A sheet without title or buttons carries only the views its owner put on it.
    if (title_.empty() && buttonTitles_.empty())
        return;
    const Rect bounds = this->bounds();
    const double inner = bounds.size.width - 2 * padding;
    panel_ = View::create();
    panel_->setBackgroundColor(
        style_ == ActionSheetStyle::BlackOpaque ? Color { 0, 0, 0, 1 } : Color { 0.1, 0.1, 0.1, 0.85 });
    double y = padding;
    if (!title_.empty()) {
        auto label = Label::create({ padding, y, inner, 0 });
        label->setBackgroundColor(std::nullopt);
        label->setTextColor(Color { 1, 1, 1, 1 });
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setFont(Font::systemFont(13.0));
        label->setText(title_);
        label->setFrame({ padding, y, inner, label->sizeThatFits({}).height });
        y += label->frame().size.height + padding;
        panel_->addSubview(label);
    }
    for (int index = 0; index < numberOfButtons(); ++index) {
        // The cancel button stands apart from the choices.
        if (index == cancelButtonIndex_ && index > 0)
            y += padding / 2;
        auto button = Button::create(ButtonType::Custom);
        button->setTitle(buttonTitleAtIndex(index), ControlState::Normal);
        button->setBackgroundColor(buttonColor(index, *this));
        button->layer().setCornerRadius(8.0);
        button->setAccessibilityLabel(buttonTitleAtIndex(index));
        button->setFrame({ padding, y, inner, buttonHeight });
        y += buttonHeight + padding / 2;
        button->addAction(
            [weak = std::weak_ptr<View>(shared_from_this()), index](Control&) {
                if (auto sheet = std::static_pointer_cast<ActionSheet>(weak.lock()))
                    sheet->pressButtonAtIndex(index);
            },
            ControlEvents::TouchUpInside);
        panel_->addSubview(button);
    }
    // Without a title and with buttons 0 and cancel 1: y runs 10, 59, 64 (cancel gap), 113; the
    // height is 118 and the panel sits 118 points above the bottom.
    const double height = y + padding / 2;
    panel_->setFrame({ 0, bounds.size.height - height, bounds.size.width, height });
    addSubview(panel_);
}

}
