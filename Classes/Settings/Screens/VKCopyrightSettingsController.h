#pragma once

#include "Classes/Settings/Screens/VKSettingsTableController.h"
#include "Platform/UI/TextField.h"

namespace platform {
class ColorBox;
}

// The copyright stamp's text and colour. The text is never stored empty: clearing it brings back
// the default stamp. A colour picked while the text is empty shows in the field but is not kept.
class VKCopyrightSettingsController : public VKSettingsTableController, public platform::TextFieldDelegate {
public:
    const std::shared_ptr<platform::TableViewCell>& mCopyrightTextCell() const { return mCopyrightTextCell_; }
    const std::shared_ptr<platform::TableViewCell>& mCopyrightColorCell() const { return mCopyrightColorCell_; }
    const std::shared_ptr<platform::TextField>& mCopyrightTextfield() const { return mCopyrightTextfield_; }
    const std::shared_ptr<platform::View>& mCopyrightView() const { return mCopyrightView_; }

    void loadView() override;
    void viewDidLoad() override;

    // Called by a tapped colour box. Selects that box alone and shows its colour in the field, and
    // stores the tag and colour only when the field holds text.
    void setCopyrightColor(platform::ColorBox& box);
    // Writes the colour to the combined colour key and to its red, green and blue keys.
    void updateCopyrightColor(const platform::Color& color);

    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    void touchesBegan(const platform::Touches& touches, const platform::Event& event) override;

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::string tableViewTitleForHeaderInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;

private:
    std::shared_ptr<platform::TableViewCell> mCopyrightTextCell_;
    std::shared_ptr<platform::TableViewCell> mCopyrightColorCell_;
    // Its text is what textFieldDidEndEditing stores, and its text colour shows the chosen box.
    std::shared_ptr<platform::TextField> mCopyrightTextfield_;
    std::shared_ptr<platform::View> mCopyrightView_;
};
