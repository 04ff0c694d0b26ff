#pragma once

#include "Platform/UI/View.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class ActionSheet;

// What an action sheet tells the object that asked, on the main thread.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;

    virtual void actionSheetClickedButtonAtIndex(ActionSheet& /*sheet*/, int /*buttonIndex*/) { }
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet& /*sheet*/, int /*buttonIndex*/) { }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet& /*sheet*/, int /*buttonIndex*/) { }
};

enum class ActionSheetStyle { Automatic, Default, BlackTranslucent, BlackOpaque };

// A stack of choices rising from the bottom of a view, over a dimmed screen: the title, the
// destructive button first, the other buttons, the cancel button last. Every sheet shown is
// recorded, so that tests and the simulator can read it and press its buttons as a person would.
class ActionSheet : public View {
public:
    // Buttons are indexed in the order they are stacked.
    static std::shared_ptr<ActionSheet> create(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
        std::string cancelButtonTitle, std::string destructiveButtonTitle,
        std::vector<std::string> otherButtonTitles = {});
    ActionSheet();

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
    ActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(ActionSheetStyle style) { style_ = style; }
    // Added buttons go after the others, so the cancel button given at creation stays last only
    // when none are added.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is none.
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    int destructiveButtonIndex() const { return destructiveButtonIndex_; }

    // Covers the view's bounds; showing twice is ignored.
    void showInView(const std::shared_ptr<View>& view);
    bool isVisible() const { return visible_; }
    // As if the button was pressed: the delegate hears of the click, then of the dismissal.
    void pressButtonAtIndex(int index);
    // Answers false when the sheet is not showing or no button has that title.
    bool pressButtonWithTitle(const std::string& title);
    // Dismissal by code: the delegate hears of the dismissal (not of a click).
    void dismissWithClickedButtonIndex(int index, bool animated);

    // Every sheet shown since the last reset, oldest first, and the ones still showing.
    static std::vector<std::shared_ptr<ActionSheet>> shownSheets();
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();
    static void resetRecord();

    void layoutSubviews() override;

private:
    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    ActionSheetStyle style_ = ActionSheetStyle::Automatic;
    std::vector<std::string> buttonTitles_;
    int cancelButtonIndex_ = -1;
    int destructiveButtonIndex_ = -1;
    bool visible_ = false;
    std::shared_ptr<View> panel_;
};

}
