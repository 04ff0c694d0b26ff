/*
 * Runs the General screen of two one-row sections. Media Lock pushes a fresh lock settings screen,
 * and its On/Off label is refreshed in viewWillAppear so a password set there shows on return.
 * Manage Tags presents the tag manager modally with editing allowed. As the manager's delegate,
 * this screen forwards added and removed tags to the shared data source.
 */
#include "Classes/Settings/Screens/VKGeneralSettingsController.h"

#include "Classes/ImageEdit/VKTagsController.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Settings/Screens/VKLockSettingsController.h"
#include "Classes/Settings/VKLockPassword.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"

void VKGeneralSettingsController::loadView()
{
    VKSettingsTableController::loadView();
    mMediaLockCell_ = fixedCell("Media Lock");
    mMediaLockCell_->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    mMediaLockStatusLabel_ = valueLabel(*mMediaLockCell_);
    mManageTagsCell_ = fixedCell("Manage Tags");
    mManageTagsCell_->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
}

void VKGeneralSettingsController::viewDidLoad()
{
    VKSettingsTableController::viewDidLoad();
    setTitle(platform::localizedString("General"));
}

void VKGeneralSettingsController::viewWillAppear(bool)
{
    // Read on every appearance rather than once, because the lock screen pushed from here can
    // change it.
    mMediaLockStatusLabel_->setText(platform::localizedString(VKLockPassword::isSet() ? "On" : "Off"));
}

int VKGeneralSettingsController::numberOfSectionsInTableView(platform::TableView&)
{
    return 2;
}

int VKGeneralSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return 1;
}

std::shared_ptr<platform::TableViewCell> VKGeneralSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    return path.section == 0 ? mMediaLockCell_ : mManageTagsCell_;
}

void VKGeneralSettingsController::tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path)
{
    deselect(path);
    if (path.section == 0) {
        // Without a navigation controller, the tap only deselects the row.
        if (auto navigation = navigationController())
            navigation->pushViewController(std::make_shared<VKLockSettingsController>(), true);
    } else {
        openTagManager();
    }
}

void VKGeneralSettingsController::openTagManager()
{
    // No photo ID is passed, and this screen receives the manager's tag changes.
    auto manager = VKTagsController::initWithDelegatePhotoID(self<VKGeneralSettingsController>(), std::nullopt);
    manager->setMIsEditingAllowed(true);
    presentModalViewController(manager, true);
}

void VKGeneralSettingsController::addNewTag(const std::string& tag)
{
    // Each add and each remove is passed straight on; nothing is kept here.
    VKDataSource::sharedDataSource()->addTagOnly(tag);
}

void VKGeneralSettingsController::removeSelectedTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->removeTagOnly(tag);
}

// Ticks become the tags of new captures when the tag manager closes; nothing to do per tick.
void VKGeneralSettingsController::selectTag(const std::string&)
{
}

// Unticking needs nothing either.
void VKGeneralSettingsController::deSelectTag(const std::string&)
{
}
