/*
 * Builds the expanding option control. The factory makes the control, adds the title image and one
 * label per name, hooks the control's own TouchUpInside action and applies the starting selection.
 * touchesEnded keeps the ending event in pendingEvent_ while the base class sends actions, so
 * chooseLabelForEvent can read where the touch landed. A touch on the collapsed control widens it
 * to _frameExpanded; a touch on an item then selects it, and setSelectedItem narrows it to
 * _frameShrunk. A delayed call collapses it five seconds after the last touch, and each real
 * change of selection is sent as ValueChanged.
 */
#include "Classes/CaptureController/FanrelButton.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Touch.h"

namespace {

constexpr double titleWidth = 52.0;
constexpr double labelX = 35.0;
constexpr double labelY = -3.0;
constexpr double labelHeight = 39.0;
constexpr double controlHeight = 32.0;
constexpr double fontSize = 15.0;
constexpr double collapseDelay = 5.0;
const platform::Color black = platform::Color::white(0.0, 1.0);
const platform::Color dimmedBlack = platform::Color::white(0.0, 0.8);

}

std::shared_ptr<FanrelButton> FanrelButton::initWithPointTitleButtonNames(
    platform::Point point, const std::string& title, const std::vector<std::string>& buttonNames)
{
    // Starts on item 0 at the default width.
    return initWithPointTitleButtonNamesSelectedItemButtonWidth(point, title, buttonNames, 0, defaultButtonWidth);
}

std::shared_ptr<FanrelButton> FanrelButton::initWithPointTitleButtonNamesSelectedItem(platform::Point point,
    const std::string& title, const std::vector<std::string>& buttonNames, std::int32_t selectedItem)
{
    return initWithPointTitleButtonNamesSelectedItemButtonWidth(
        point, title, buttonNames, selectedItem, defaultButtonWidth);
}

std::shared_ptr<FanrelButton> FanrelButton::initWithPointTitleButtonNamesSelectedItemButtonWidth(platform::Point point,
    const std::string& title, const std::vector<std::string>& buttonNames, std::int32_t selectedItem, float buttonWidth)
{
    // With three names at width 52, the control starts 104 points wide (one item plus the title)
    // and can widen to 3 * 52 + 52 = 208.
    auto button = std::make_shared<FanrelButton>(point, title, buttonNames.size(), buttonWidth);
    // Subviews go in once the control is held, since they keep a weak link to it.
    button->addSubview(button->_titleLabel);
    button->addLabels(buttonNames);
    // The action lives in the control it belongs to, so it cannot outlive it.
    FanrelButton* self = button.get();
    button->addAction(
        [self](platform::Control& sender) {
            // pendingEvent_ is set only inside touchesEnded, so a TouchUpInside sent any other way
            // does nothing here.
            if (self->pendingEvent_)
                self->chooseLabelForEvent(sender, *self->pendingEvent_);
        },
        platform::ControlEvents::TouchUpInside);
    // Lays the labels out collapsed; item 0 sends no ValueChanged since it is already selected,
    // and an index outside the names leaves the labels side by side as addLabels placed them.
    button->setSelectedItem(selectedItem);
    return button;
}

FanrelButton::FanrelButton(platform::Point point, const std::string& title, std::size_t itemCount, float buttonWidth)
    : Control(platform::Rect(point.x, point.y, buttonWidth + titleWidth, controlHeight))
    , _frameExpanded(point.x, point.y, static_cast<double>(itemCount) * buttonWidth + titleWidth, controlHeight)
    , _frameShrunk(point.x, point.y, buttonWidth + titleWidth, controlHeight)
    , _buttonWidth(buttonWidth)
{
    // The title image sits at the left, ending at x = 33, before the first label at labelX.
    _titleLabel = platform::ImageView::create({ 8, 4, 25, 25 });
    _titleLabel->setBackgroundColor(platform::Color::clear());
    _titleLabel->setImage(platform::BundleImages::named(title));

    // The layer's half-white ground is what shows; the view itself adds nothing to it.
    setBackgroundColor(platform::Color::white(1.0, 0.5));
    layer().setBorderColor(black);
    layer().setBorderWidth(1.0);
    layer().setCornerRadius(15.0);
}

void FanrelButton::addLabels(const std::vector<std::string>& buttonNames)
{
    _labels.reserve(3);
    for (std::size_t i = 0; i < buttonNames.size(); ++i) {
        auto label = platform::Label::create(
            { labelX + static_cast<double>(i) * _buttonWidth, labelY, _buttonWidth, 26 });
        label->setText(buttonNames[i]);
        label->setFont(platform::Font::systemFont(fontSize));
        label->setTextColor(black);
        label->setBackgroundColor(platform::Color::clear());
        label->setTextAlignment(platform::TextAlignment::Center);
        // The control takes the touches; where they land is read from the labels' frames.
        label->setUserInteractionEnabled(false);
        addSubview(label);
        _labels.push_back(std::move(label));
    }
}

void FanrelButton::touchesEnded(const platform::Touches& touches, const platform::Event& event)
{
    // The pointer is valid only while the base class handles this touch, which is when the
    // TouchUpInside action runs; it is cleared right after so it is never read later.
    pendingEvent_ = &event;
    Control::touchesEnded(touches, event);
    pendingEvent_ = nullptr;
}

void FanrelButton::chooseLabelForEvent(platform::Control&, const platform::Event& event)
{
    // Every touch restarts the five-second timer, so the control collapses five seconds after the
    // last touch.
    collapseCalls_.cancelAll();
    collapseCalls_.after(collapseDelay, [this] { collapseButton(); });

    platform::Animation::beginAnimations("");
    // The first touch only widens the control; no item is chosen, even where it lands on a label.
    if (!_expanded) {
        expand();
    } else {
        bool chosen = false;
        for (std::size_t i = 0; i < _labels.size() && !chosen; ++i) {
            if (touchLiesIn(event, *_labels[i])) {
                _labels[i]->setFrame({ labelX, labelY, _buttonWidth, labelHeight });
                setSelectedItem(static_cast<std::int32_t>(i));
                chosen = true;
            }
        }
        // A touch on the title image collapses without changing the selection; a touch anywhere
        // else leaves the control open until the timer.
        if (!chosen && touchLiesIn(event, *_titleLabel))
            setSelectedItem(_selectedItem);
    }
    platform::Animation::commitAnimations();
}

void FanrelButton::expand()
{
    _expanded = true;
    for (std::size_t i = 0; i < _labels.size(); ++i) {
        auto& label = *_labels[i];
        label.setFrame({ labelX + static_cast<double>(i) * _buttonWidth, labelY, _buttonWidth, labelHeight });
        // The selected item is shown bold and the others dimmed; layOutCollapsed sets the regular
        // font back on all of them.
        if (static_cast<std::int32_t>(i) == _selectedItem) {
            label.setFont(platform::Font::boldSystemFont(fontSize));
        } else {
            label.setTextColor(dimmedBlack);
        }
    }
    // Only the size changes, so the control widens to the right of its current origin.
    resizeKeepingOrigin(_frameExpanded);
}

bool FanrelButton::touchLiesIn(const platform::Event& event, const platform::View& view) const
{
    // True when any touch of the event, not just the one ending, falls inside the view in its own
    // coordinates.
    for (const auto& touch : event.allTouches) {
        if (view.pointInside(touch->locationInView(&view)))
            return true;
    }
    return false;
}

void FanrelButton::setSelectedItem(std::int32_t index)
{
    // Unsigned, so that a negative index is refused as well.
    if (static_cast<std::uint32_t>(index) >= _labels.size())
        return;
    // Only a control that was open animates; a collapsed one moves its labels at once.
    const bool wasExpanded = _expanded;
    if (wasExpanded)
        platform::Animation::beginAnimations("");
    // Labels before the selected one shrink to zero width at labelX and those after at labelX +
    // width, so only the selected one shows; choosing 1 of 3 at width 52 puts label 0 at 35 width
    // 0, label 1 at 35 width 52 and label 2 at 87 width 0.
    layOutCollapsed(static_cast<std::size_t>(index));
    if (wasExpanded) {
        resizeKeepingOrigin(_frameShrunk);
        platform::Animation::commitAnimations();
        _expanded = false;
    }
    // Choosing the item already selected collapses the control without sending ValueChanged.
    if (index != _selectedItem) {
        _selectedItem = index;
        sendActionsForControlEvents(platform::ControlEvents::ValueChanged);
    }
}

void FanrelButton::layOutCollapsed(std::size_t selected)
{
    for (std::size_t i = 0; i < _labels.size(); ++i) {
        auto& label = *_labels[i];
        if (i < selected) {
            label.setFrame({ labelX, labelY, 0, labelHeight });
        } else if (i == selected) {
            label.setFrame({ labelX, labelY, _buttonWidth, labelHeight });
            label.setTextColor(black);
        } else {
            label.setFrame({ labelX + _buttonWidth, labelY, 0, labelHeight });
        }
        label.setFont(platform::Font::systemFont(fontSize));
    }
}

void FanrelButton::resizeKeepingOrigin(const platform::Rect& frame)
{
    // The stored rects are used for their size only, so the control stays wherever its frame has
    // been moved.
    setFrame({ this->frame().origin, frame.size });
}

void FanrelButton::collapseButton()
{
    // A timer that fires on a collapsed control does nothing.
    if (_expanded)
        setSelectedItem(_selectedItem);
}
