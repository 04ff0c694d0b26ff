/*
 * Builds the pieces that several screens share: a navigation bar title and back button, progress
 * and one-button alerts, a reachability check, a scrolling form, the editing transitions for a
 * description row, leaving a screen, and a spinner found by its tag. Form rows are stacked in the
 * order they are added. Each add...Row call places its view at `top` and then moves `top` down by
 * the row's height plus an 8-point gap, so a caller passes one running `top` through every call.
 * descriptionDidBeginEditing and descriptionDidEndEditing are a pair, as are addSpinner and
 * removeSpinner for the same tag.
 */
#include "Classes/Share/AccountScreenParts.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"

#include <optional>

namespace AccountScreenParts {

std::shared_ptr<platform::Label> navigationTitleLabel(const std::string& text)
{
    // The frame is fixed at 150 x 44. Because adjustsFontSizeToFitWidth is on, the 18-point
    // Verdana shrinks as far as 14 points before the middle truncation takes effect.
    auto label = platform::Label::create({ 0, 0, 150, 44 });
    label->setNumberOfLines(1);
    label->setTextColor(platform::Color { 0, 0.89, 1.0, 1.0 });
    label->setBackgroundColor(std::nullopt);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setLineBreakMode(platform::LineBreakMode::MiddleTruncation);
    label->setFont(platform::Font::named("Verdana", 18));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(14);
    label->setText(text);
    return label;
}

std::shared_ptr<platform::BarButtonItem> backButtonItem(std::function<void()> action)
{
    // The container is 44 high so the item matches the bar. The button starts 2 points in and 6
    // down, 32 high (44 - 12), and keeps that frame until an image is found.
    auto container = platform::View::create({ 0, 0, 75, 44 });
    container->setBackgroundColor(std::nullopt);
    auto button = platform::Button::create(platform::ButtonType::Custom, { 2, 6, 75, 44 - 12 });
    // When the image is missing, the button keeps its 75 x 32 frame with no image, but it still
    // answers taps and still carries its accessibility label.
    if (auto image = platform::BundleImages::named("BackButton.png")) {
        button->setImage(*image, platform::ControlState::Normal);
        button->setFrame({ 2, 6, image->size().width, image->size().height });
    }
    button->setAccessibilityLabel(platform::localizedString("Back"));
    // The action is moved into the closure, so the button owns the caller's function from here on.
    // The Control argument is ignored.
    button->addAction(
        [action = std::move(action)](platform::Control&) { action(); }, platform::ControlEvents::TouchUpInside);
    container->addSubview(button);
    return platform::BarButtonItem::withCustomView(container);
}

ProgressAlert showProgressAlert(std::weak_ptr<platform::AlertViewDelegate> delegate, float progress)
{
    // The title and message are left empty so the progress bar added as content stands alone.
    // Cancel is the only button, and the tag lets a delegate of several alerts tell this one
    // apart.
    auto alert = platform::AlertView::create("", "", std::move(delegate), platform::localizedString("Cancel"));
    alert->setTag(progressAlertTag);
    auto bar = platform::ProgressView::create(platform::ProgressViewStyle::Bar, { 38, 15, 200, 26 });
    bar->setProgress(progress);
    alert->addContentView(bar);
    alert->show();
    // Both parts are returned so the caller can move the bar as the upload runs and close the
    // alert later.
    return { alert, bar };
}

std::shared_ptr<platform::AlertView> showAlert(
    const std::string& title, const std::string& message, std::weak_ptr<platform::AlertViewDelegate> delegate)
{
    // An empty title is passed on as empty and is not looked up, while the message is always
    // localised. For example, showAlert("", "X") shows no title and localizedString("X") as the
    // message.
    auto alert = platform::AlertView::create(title.empty() ? "" : platform::localizedString(title),
        platform::localizedString(message), std::move(delegate), platform::localizedString("OK"));
    alert->show();
    return alert;
}

void showNetworkAlert()
{
    // The keys are localised by showAlert. With no delegate, the OK button reports to no one.
    showAlert("NETWORK_ALERT_TITLE", "NETWORK_ALERT_BODY");
}

bool networkIsReachable()
{
    // Every status except NotReachable counts as reachable.
    return platform::Reachability::shared().internetConnectionStatus() != platform::NetworkStatus::NotReachable;
}

namespace {

// The margin applies on both sides of each row, and rowGap is the space left below each row.
constexpr double formMargin = 10;
constexpr double rowGap = 8;

double formWidth(const platform::View& form)
{
    // A row is the form's width less 10 on each side, so a 320-wide form gets rows 300 wide.
    return form.bounds().width() - 2 * formMargin;
}

}

std::shared_ptr<platform::ScrollView> formView(double contentHeight)
{
    // The height leaves out the navigation bar so the form fills the space below it. The content
    // height comes from the caller, and the form scrolls only when that height exceeds what is
    // visible.
    const platform::Rect screen = platform::Screen::mainScreen().applicationFrame();
    auto form = platform::ScrollView::create(
        { 0, 0, screen.width(), screen.height() - platform::NavigationBar::height });
    form->setBackgroundColor(platform::Color { 0.12, 0.12, 0.14, 1 });
    form->setContentSize({ screen.width(), contentHeight });
    return form;
}

namespace {

// A white rounded row holding `field`, which takes `fieldHeight` of it (all of it, less a margin,
// when none is given) and is named by its placeholder.
template <typename Field>
std::shared_ptr<Field> addEditableRow(platform::View& form, double& top, const std::string& placeholder,
    std::weak_ptr<platform::TextFieldDelegate> delegate, double height, std::optional<double> fieldHeight)
{
    auto row = platform::View::create({ formMargin, top, formWidth(form), height });
    row->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    row->layer().setCornerRadius(8);
    // With a field height, the field is centred vertically: in addFieldRow's 44-high row a 26-high
    // field sits at y = (44 - 26) / 2 = 9. Without one, a 100-high row gets a 92-high field at y =
    // 4.
    const double inner = fieldHeight.value_or(height - 8);
    // The field is inset 8 points from each side of the row, so it is 16 narrower than the row.
    auto field = Field::create({ 8, (height - inner) / 2, formWidth(form) - 16, inner });
    field->setPlaceholder(platform::localizedString(placeholder));
    field->setAccessibilityLabel(platform::localizedString(placeholder));
    field->setDelegate(std::move(delegate));
    row->addSubview(field);
    form.addSubview(row);
    // Moving `top` here is what lets the next row sit directly below this one.
    top += height + rowGap;
    return field;
}

}

std::shared_ptr<platform::TextField> addFieldRow(platform::View& form, double& top, const std::string& placeholder,
    std::weak_ptr<platform::TextFieldDelegate> delegate, double height)
{
    // Single-line fields are always 26 high, whatever the height of the row.
    return addEditableRow<platform::TextField>(form, top, placeholder, std::move(delegate), height, 26);
}

std::shared_ptr<platform::TextView> addTextViewRow(platform::View& form, double& top, const std::string& placeholder,
    std::weak_ptr<platform::TextFieldDelegate> delegate, double height)
{
    // No field height is given, so the text view fills the whole row less 8 points.
    return addEditableRow<platform::TextView>(form, top, placeholder, std::move(delegate), height, std::nullopt);
}

std::shared_ptr<platform::Label> addLabelRow(platform::View& form, double& top, const std::string& text)
{
    // Label rows are always 28 high, and `top` moves by the same 28 below.
    auto label = platform::Label::create({ formMargin, top, formWidth(form), 28 });
    label->setFont(platform::Font::boldSystemFont(17));
    label->setTextColor(platform::Color { 1, 1, 1, 1 });
    label->setBackgroundColor(std::nullopt);
    label->setText(platform::localizedString(text));
    form.addSubview(label);
    top += 28 + rowGap;
    return label;
}

std::shared_ptr<platform::Button> addButtonRow(
    platform::View& form, double& top, const std::string& title, std::function<void()> action)
{
    // Button rows are 44 high and as wide as the other rows.
    auto button = platform::Button::create(platform::ButtonType::RoundedRect, { formMargin, top, formWidth(form), 44 });
    button->setTitle(platform::localizedString(title), platform::ControlState::Normal);
    button->setTitleColor(platform::Color { 0, 0, 0, 1 }, platform::ControlState::Normal);
    // A grey title while disabled shows that the button cannot be tapped.
    button->setTitleColor(platform::Color { 0.6, 0.6, 0.6, 1 }, platform::ControlState::Disabled);
    button->setAccessibilityLabel(platform::localizedString(title));
    button->addAction(
        [action = std::move(action)](platform::Control&) { action(); }, platform::ControlEvents::TouchUpInside);
    form.addSubview(button);
    top += 44 + rowGap;
    return button;
}

namespace {

// The bar shows the screen's items as they are now.
void showBarItems(platform::ViewController& screen)
{
    // The bar is redrawn from the controller stack after the screen's navigation item changes.
    // When there is no navigation controller, nothing is redrawn.
    if (auto navigation = screen.navigationController())
        navigation->navigationBar().showItems(navigation->viewControllers());
}

}

void descriptionDidBeginEditing(
    platform::ViewController& screen, platform::ScrollView& form, double offset, std::function<void()> done)
{
    // This replaces any right button already there. The closure owns `done`.
    screen.navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(platform::localizedString("Done"),
        platform::BarButtonItemStyle::Done, [done = std::move(done)](platform::BarButtonItem&) { done(); });
    showBarItems(screen);
    form.setContentOffset({ 0, offset }, true);
}

void descriptionDidEndEditing(platform::ViewController& screen, platform::ScrollView& form)
{
    // Resetting the item removes the Done button. The bar must then be shown again for the change
    // to appear.
    screen.navigationItem().rightBarButtonItem.reset();
    showBarItems(screen);
    form.setContentOffset({ 0, 0 }, true);
}

void leave(platform::ViewController& screen)
{
    // A screen outside a navigation controller is left where it is.
    auto navigation = screen.navigationController();
    if (!navigation)
        return;
    // With more than one controller, the screen pops back to the previous one. When it is the only
    // one, it is the root, so the whole navigation controller is dismissed as a modal.
    if (navigation->viewControllers().size() > 1)
        navigation->popViewController(true);
    else
        navigation->dismissModalViewController(true);
}

void addSpinner(platform::View& over, int tag)
{
    // Checking the tag keeps at most one spinner per tag, so a repeated addSpinner does nothing.
    if (over.viewWithTag(tag))
        return;
    auto spinner = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setTag(tag);
    // The spinner is centred on `over`'s bounds as they are when it is added.
    spinner->setCenter({ over.bounds().midX(), over.bounds().midY() });
    spinner->startAnimating();
    over.addSubview(spinner);
}

void removeSpinner(platform::View& over, int tag)
{
    // When no view has the tag, nothing happens, so removing twice is harmless.
    if (auto spinner = over.viewWithTag(tag))
        spinner->removeFromSuperview();
}

}
