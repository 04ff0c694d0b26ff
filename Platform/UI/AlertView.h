#pragma once

#include "Platform/UI/View.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class AlertView;
class Label;

// What an alert tells the object that asked, on the main thread.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;

    virtual void alertViewClickedButtonAtIndex(AlertView& /*alert*/, int /*buttonIndex*/) { }
    virtual void alertViewWillDismissWithButtonIndex(AlertView& /*alert*/, int /*buttonIndex*/) { }
    virtual void alertViewDidDismissWithButtonIndex(AlertView& /*alert*/, int /*buttonIndex*/) { }
};

// A message box over the whole screen with a title, a message and buttons (the cancel button
// first). Showing puts it on top of the key window and keeps it alive until it is dismissed.
// Every alert shown is recorded, so that tests and the simulator can read it and press its
// buttons as a person would.
class AlertView : public View {
public:
    // Buttons are indexed in order: the cancel button (when given) is 0, then the others.
    static std::shared_ptr<AlertView> create(std::string title, std::string message,
        std::weak_ptr<AlertViewDelegate> delegate, std::string cancelButtonTitle,
        std::vector<std::string> otherButtonTitles = {});
    AlertView();

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    int addButtonWithTitle(std::string title);
    // A view of the asker's own (a progress bar, a field) placed in the box at its frame; the
    // texts and buttons go below it.
    void addContentView(std::shared_ptr<View> view);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return cancelButtonIndex_; }

    void show();
    bool isVisible() const { return visible_; }
    // As if the button was pressed: the delegate hears of the click, then of the dismissal.
    void pressButtonAtIndex(int index);
    // Answers false when no button has that title.
    bool pressButtonWithTitle(const std::string& title);
    // Dismissal by code: the delegate hears of the dismissal (not of a click).
    void dismissWithClickedButtonIndex(int index, bool animated);

    // Every alert shown since the last reset, oldest first, and the ones still showing.
    static std::vector<std::shared_ptr<AlertView>> shownAlerts();
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    static void resetRecord();

    void layoutSubviews() override;

private:
    void rebuild();

    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    std::vector<std::shared_ptr<View>> contentViews_;
    int cancelButtonIndex_ = -1;
    bool visible_ = false;
    std::shared_ptr<View> box_;
};

}
