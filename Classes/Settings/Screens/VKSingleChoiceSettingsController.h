#pragma once

#include "Classes/Settings/Screens/VKSettingsTableController.h"

#include <cstdint>
#include <string>
#include <vector>

// One list of values for one setting, the current one ticked; a tap stores the row's value at
// once and the list stays open. Which list is set by the opener before the screen is pushed:
// 0 the self-timer delay, 1 the burst count, 2 the photo resolution, 3 the time-lapse interval.
class VKSingleChoiceSettingsController : public VKSettingsTableController {
public:
    std::int16_t mChoiceSettings() const { return mChoiceSettings_; }
    void setMChoiceSettings(std::int16_t choice) { mChoiceSettings_ = choice; }
    const std::vector<std::string>& mTimerValues() const { return mTimerValues_; }
    const std::vector<std::string>& mResolutionValues() const { return mResolutionValues_; }

    void viewDidLoad() override;

    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::string tableViewTitleForHeaderInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;

private:
    void buildList();
    bool isCurrent(int row) const;
    void choose(int row);

    std::int16_t mChoiceSettings_ = -1;
    std::vector<std::string> mTimerValues_;
    std::vector<std::string> mResolutionValues_;
};
