#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class ScrollView;
class TextField;
class TextFieldDelegate;
class TextView;
class AlertView;
class AlertViewDelegate;
class BarButtonItem;
class Label;
class ProgressView;
class View;
class ViewController;
}

// What the service account and upload screens share: their navigation bar's title and back
// button, the progress alert of an upload and the one-button alerts they answer with.
namespace AccountScreenParts {

// The progress alert's tag, by which its delegate knows it.
inline constexpr int progressAlertTag = 555;

// The service's name in "Verdana", 18 points shrinking to 14, centred in a label 150 x 44.
std::shared_ptr<platform::Label> navigationTitleLabel(const std::string& text);
// "BackButton.png" in a container a bar high, calling `action`.
std::shared_ptr<platform::BarButtonItem> backButtonItem(std::function<void()> action);

struct ProgressAlert {
    std::shared_ptr<platform::AlertView> alert;
    std::shared_ptr<platform::ProgressView> progressView;
};
// Shown: no title or message, a bar at `progress` and one "Cancel" button, tagged 555.
ProgressAlert showProgressAlert(std::weak_ptr<platform::AlertViewDelegate> delegate, float progress);

// One localised "OK" button; title and message localised as given.
std::shared_ptr<platform::AlertView> showAlert(
    const std::string& title, const std::string& message, std::weak_ptr<platform::AlertViewDelegate> delegate = {});
// NETWORK_ALERT_TITLE / NETWORK_ALERT_BODY.
void showNetworkAlert();
// Whether the network can be reached now.
bool networkIsReachable();

// The screens' forms: rows stacked from `top` down inside a scroll view the screen's size.
std::shared_ptr<platform::ScrollView> formView(double contentHeight);
// A white rounded row holding a text field with the placeholder, which is also its label.
std::shared_ptr<platform::TextField> addFieldRow(platform::View& form, double& top, const std::string& placeholder,
    std::weak_ptr<platform::TextFieldDelegate> delegate, double height = 44);
// The same row holding a text view of several lines (a description).
std::shared_ptr<platform::TextView> addTextViewRow(platform::View& form, double& top, const std::string& placeholder,
    std::weak_ptr<platform::TextFieldDelegate> delegate, double height);
// A label row, white text on the form.
std::shared_ptr<platform::Label> addLabelRow(platform::View& form, double& top, const std::string& text);
// A rounded button row with a title, calling `action` when tapped.
std::shared_ptr<platform::Button> addButtonRow(
    platform::View& form, double& top, const std::string& title, std::function<void()> action);

// While a description is edited, the form scrolls it up to `offset` (above the keyboard) and the
// navigation bar shows a Done button calling `done`; the end of the editing takes the button away
// and scrolls the form back to the top.
void descriptionDidBeginEditing(
    platform::ViewController& screen, platform::ScrollView& form, double offset, std::function<void()> done);
void descriptionDidEndEditing(platform::ViewController& screen, platform::ScrollView& form);

// Leaves the screen: pops it, or, when it is the first of a navigation controller presented on its
// own (as the simulator opens it), dismisses that.
void leave(platform::ViewController& screen);

// The spinner a screen puts over its navigation controller's view while it waits.
void addSpinner(platform::View& over, int tag);
void removeSpinner(platform::View& over, int tag);

}
