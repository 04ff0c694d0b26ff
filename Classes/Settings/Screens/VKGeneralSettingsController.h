/*
 * Declares the General settings screen, which is both a settings table and the tag manager's
 * delegate.
 */
#pragma once

#include "Classes/ImageEdit/VKTagUpdateProtocol.h"
#include "Classes/Settings/Screens/VKSettingsTableController.h"

// Media Lock (with its state) and Manage Tags. The tag manager it opens works on the library's
// list of tags, which it changes through this screen.
class VKGeneralSettingsController : public VKSettingsTableController, public VKTagUpdateProtocol {
public:
    const std::shared_ptr<platform::TableViewCell>& mMediaLockCell() const { return mMediaLockCell_; }
    const std::shared_ptr<platform::TableViewCell>& mManageTagsCell() const { return mManageTagsCell_; }
    const std::shared_ptr<platform::Label>& mMediaLockStatusLabel() const { return mMediaLockStatusLabel_; }

    void loadView() override;
    void viewDidLoad() override;
    // Refreshes the Media Lock state label each time the screen shows.
    void viewWillAppear(bool animated) override;

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;

    // Passes a new tag on to the shared data source.
    void addNewTag(const std::string& tag) override;
    // Ticking and unticking are accepted and ignored.
    void selectTag(const std::string& tag) override;
    void deSelectTag(const std::string& tag) override;
    // Passes the removal on to the shared data source.
    void removeSelectedTag(const std::string& tag) override;

private:
    // Presents the tag manager modally, with editing allowed and no photo ID.
    void openTagManager();

    std::shared_ptr<platform::TableViewCell> mMediaLockCell_;
    std::shared_ptr<platform::TableViewCell> mManageTagsCell_;
    // Shows On or Off, depending on whether a lock password is set.
    std::shared_ptr<platform::Label> mMediaLockStatusLabel_;
};
