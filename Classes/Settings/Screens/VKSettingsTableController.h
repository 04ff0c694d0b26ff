#pragma once

#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Label;
class UserDefaults;
}

// What every settings screen shares: a grouped table that is the screen's view, with the screen
// as its data source and delegate; the Done button that closes the whole settings stack; and
// the fixed rows that the screens' interface files used to hold, whose label is the subview with
// tag 1. All texts go through the string table.
class VKSettingsTableController : public platform::ViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
public:
    // The tag of a fixed row's label.
    static constexpr int rowLabelTag = 1;
    // Where code-made rows are kept for reuse.
    static constexpr std::string_view cellIdentifier = "Cell";

    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    void loadView() override;
    void viewDidLoad() override;

    // Dismisses the modal settings stack, animated.
    void done();

protected:
    // The store every screen reads afresh and writes at each change.
    static platform::UserDefaults& settings();
    // Writes a number with the 16-bit width its readers expect.
    static void writeShort(int value, std::string_view key);
    // A fixed row with its label (tag 1) set to the localised text.
    static std::shared_ptr<platform::TableViewCell> fixedCell(std::string_view label);
    // A value label at the right of a fixed row.
    static std::shared_ptr<platform::Label> valueLabel(platform::TableViewCell& cell);
    // A row made by code in the style with a right-hand detail, reused by identifier "Cell".
    std::shared_ptr<platform::TableViewCell> codeCell(const std::string& text);
    // Selecting a row first takes its highlight off at once.
    void deselect(platform::IndexPath path);
    // Pushes, animated, the single-choice list of one setting.
    void pushSingleChoice(std::int16_t choice);
    // Puts the system Done item on the right of the navigation item, running `done`.
    void installDoneButton();

    template <typename Screen> std::shared_ptr<Screen> self()
    {
        return std::static_pointer_cast<Screen>(shared_from_this());
    }

private:
    std::shared_ptr<platform::TableView> tableView_;
};
