#pragma once

#include "Classes/Settings/Screens/VKSettingsTableController.h"

// The root of the settings stack: General, Photos and Videos, each opening its screen. The
// camera's option strips present it inside a navigation controller of its own.
class VKSettingsController : public VKSettingsTableController {
public:
    // The root in the navigation controller that the option strips present.
    static std::shared_ptr<platform::NavigationController> settingsStack();

    const std::shared_ptr<platform::TableViewCell>& mGeneralCell() const { return mGeneralCell_; }
    const std::shared_ptr<platform::TableViewCell>& mPhotosCell() const { return mPhotosCell_; }
    const std::shared_ptr<platform::TableViewCell>& mVideosCell() const { return mVideosCell_; }

    void loadView() override;
    void viewDidLoad() override;

    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;

private:
    std::shared_ptr<platform::TableViewCell> mGeneralCell_;
    std::shared_ptr<platform::TableViewCell> mPhotosCell_;
    std::shared_ptr<platform::TableViewCell> mVideosCell_;
};
