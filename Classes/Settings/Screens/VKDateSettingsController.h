/*
 * Declares the date stamp screen: a three-section table over the date settings. Its switch, colour
 * boxes and two fixed cells are built once, while its format rows are built on each request.
 */
#pragma once

#include "Classes/Settings/Screens/VKSettingsTableController.h"

#include <string>
#include <vector>

namespace platform {
class ColorBox;
class Control;
class Switch;
}

// The date stamp: on or off, its format, and its colour.
class VKDateSettingsController : public VKSettingsTableController {
public:
    const std::shared_ptr<platform::TableViewCell>& mDateOnOffCell() const { return mDateOnOffCell_; }
    const std::shared_ptr<platform::TableViewCell>& mDateColorCell() const { return mDateColorCell_; }
    const std::shared_ptr<platform::Switch>& mDateOnOffSwitch() const { return mDateOnOffSwitch_; }
    const std::shared_ptr<platform::View>& mDateColorView() const { return mDateColorView_; }
    const std::vector<std::string>& mDateFormatList() const { return mDateFormatList_; }

    void loadView() override;
    void viewDidLoad() override;

    // Target of the switch's value changes; stores the switch's state under ToggleDate.
    void toggleDate(platform::Control& sender);
    // Called by a tapped colour box. Selects that box alone and stores its tag and its colour.
    void setDateColor(platform::ColorBox& box);
    // Writes the colour keys only; setDateColor stores the tag.
    void updateDateColor(const platform::Color& color);

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::string tableViewTitleForHeaderInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;

private:
    std::shared_ptr<platform::TableViewCell> mDateOnOffCell_;
    std::shared_ptr<platform::TableViewCell> mDateColorCell_;
    std::shared_ptr<platform::Switch> mDateOnOffSwitch_;
    std::shared_ptr<platform::View> mDateColorView_;
    // The formats offered, in the order of their stored indexes. Empty until viewDidLoad.
    std::vector<std::string> mDateFormatList_;
};
