/*
 * Builds a search bar from a rounded text field and a Cancel button that starts hidden, and turns
 * their control events into calls on a weakly held delegate. The bar must come from create rather
 * than the constructor alone, because connect needs shared_from_this to add the subviews and wire
 * the actions. Text, placeholder and first-responder state all live in the field, and the bar
 * passes them through. Style and translucency changes recompute the background, and showing the
 * Cancel button hides or shows it and asks for a new layout that narrows the field.
 */
#include "Platform/UI/SearchBar.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/TextField.h"

namespace platform {

namespace {

constexpr double margin = 6.0;
constexpr double fieldHeight = 31.0;

}

std::shared_ptr<SearchBar> SearchBar::create(const Rect& frame)
{
    auto bar = std::make_shared<SearchBar>(frame);
    // connect runs only after make_shared, because inside the constructor the bar has no owning
    // shared_ptr yet for shared_from_this to use.
    bar->connect();
    return bar;
}

SearchBar::SearchBar(const Rect& frame)
    : View(frame)
    , field_(TextField::create())
    , cancelButton_(Button::create(ButtonType::Custom))
{
    field_->setBorderStyle(TextBorderStyle::RoundedRect);
    field_->setBackgroundColor(Color { 1, 1, 1, 1 });
    // Half the field's height rounds its ends fully: 31 points gives a radius of 15.5.
    field_->layer().setCornerRadius(fieldHeight / 2);
    cancelButton_->setTitle("Cancel", ControlState::Normal);
    cancelButton_->setAccessibilityLabel("Cancel");
    cancelButton_->setHidden(true);
    // Sets the first background from the default style and opacity before any setter has run.
    updateBackground();
}

// A delegate that has been destroyed turns every event into a no-op.
template <typename Call> void SearchBar::tell(Call call)
{
    if (auto delegate = delegate_.lock())
        call(*delegate);
}

void SearchBar::connect()
{
    addSubview(field_);
    addSubview(cancelButton_);
    // The actions hold the bar weakly: the field they sit on is the bar's own.
    const auto on = [this](auto call) {
        // shared_from_this yields a View pointer, so the locked pointer is cast back to SearchBar
        // before the delegate call runs.
        return [weak = std::weak_ptr<View>(shared_from_this()), call](Control&) {
            if (auto bar = std::static_pointer_cast<SearchBar>(weak.lock()))
                bar->tell([&](SearchBarDelegate& delegate) { call(delegate, *bar); });
        };
    };
    field_->addAction(on([](SearchBarDelegate& d, SearchBar& bar) { d.searchBarTextDidBeginEditing(bar); }),
        ControlEvents::EditingDidBegin);
    field_->addAction(on([](SearchBarDelegate& d, SearchBar& bar) { d.searchBarTextDidEndEditing(bar); }),
        ControlEvents::EditingDidEnd);
    // The text is read from the field when the event fires, so the delegate sees the text as just
    // edited.
    field_->addAction(on([](SearchBarDelegate& d, SearchBar& bar) { d.searchBarTextDidChange(bar, bar.text()); }),
        ControlEvents::EditingChanged);
    // EditingDidEndOnExit, sent for the return key, is what the delegate hears as the search
    // button.
    field_->addAction(on([](SearchBarDelegate& d, SearchBar& bar) { d.searchBarSearchButtonClicked(bar); }),
        ControlEvents::EditingDidEndOnExit);
    cancelButton_->addAction(on([](SearchBarDelegate& d, SearchBar& bar) { d.searchBarCancelButtonClicked(bar); }),
        ControlEvents::TouchUpInside);
}

const std::string& SearchBar::text() const
{
    return field_->text();
}

void SearchBar::setText(std::string text)
{
    field_->setText(std::move(text));
}

const std::string& SearchBar::placeholder() const
{
    return field_->placeholder();
}

void SearchBar::setPlaceholder(std::string placeholder)
{
    field_->setPlaceholder(std::move(placeholder));
}

void SearchBar::setBarStyle(BarStyle style)
{
    barStyle_ = style;
    updateBackground();
}

void SearchBar::setTranslucent(bool translucent)
{
    translucent_ = translucent;
    updateBackground();
}

void SearchBar::setShowsCancelButton(bool shows)
{
    showsCancelButton_ = shows;
    cancelButton_->setHidden(!shows);
    setNeedsLayout();
}

bool SearchBar::isFirstResponder() const
{
    // Being first responder is judged by whether the field is editing; the bar never takes that
    // role itself.
    return field_->isEditing();
}

bool SearchBar::becomeFirstResponder()
{
    return field_->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder()
{
    return field_->resignFirstResponder();
}

void SearchBar::layoutSubviews()
{
    const Rect b = bounds();
    // When the button shows, the field gives up the button's width plus one margin: a 320-point
    // bar gives 320 − 12 − 66 = 242 points.
    const double cancel = showsCancelButton_ ? cancelButtonWidth + margin : 0.0;
    const double y = b.minY() + (b.size.height - fieldHeight) / 2;
    field_->setFrame({ b.minX() + margin, y, b.size.width - 2 * margin - cancel, fieldHeight });
    // The button's frame is set even while it is hidden, so showing it needs only the relayout.
    cancelButton_->setFrame({ b.maxX() - margin - cancelButtonWidth, y, cancelButtonWidth, fieldHeight });
}

void SearchBar::updateBackground()
{
    // Either the translucent flag or the BlackTranslucent style makes the bar 60% opaque; any
    // style other than Default is drawn black.
    const double alpha = translucent_ || barStyle_ == BarStyle::BlackTranslucent ? 0.6 : 1.0;
    setBackgroundColor(barStyle_ == BarStyle::Default ? Color { 0.6, 0.65, 0.72, alpha } : Color { 0, 0, 0, alpha });
}

}
