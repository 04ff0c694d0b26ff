#include "Classes/Settings/Screens/VKPhotoSettingsController.h"

#include "Classes/Settings/Screens/VKCopyrightSettingsController.h"
#include "Classes/Settings/Screens/VKDateSettingsController.h"
#include "Classes/Settings/Screens/VKSettingsRows.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Switch.h"

namespace Key = VKSettingsKeys;

void VKPhotoSettingsController::loadView()
{
    VKSettingsTableController::loadView();
    mAutoSaveCell_ = fixedCell("Autosave");
    mSaveSwitch_ = VKSettingsRows::addSwitch(*mAutoSaveCell_, "Autosave");
    mTimerCell_ = fixedCell("Timer");
    mTimerLabel_ = valueLabel(*mTimerCell_);
    mBurstModeCell_ = fixedCell("Burst Mode");
    mBurstModeLabel_ = valueLabel(*mBurstModeCell_);
    mResolutionCell_ = fixedCell("Resolution");
    mResolutionLabel_ = valueLabel(*mResolutionCell_);
    mCopyrightCell_ = fixedCell("Copyright Screen");
    mDateCell_ = fixedCell("Date");
    mDateOnOffLabel_ = valueLabel(*mDateCell_);
    // Every row but Autosave leads to another screen.
    for (const auto& cell : { mTimerCell_, mBurstModeCell_, mResolutionCell_, mCopyrightCell_, mDateCell_ })
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
}

void VKPhotoSettingsController::viewDidLoad()
{
    VKSettingsTableController::viewDidLoad();
    setTitle(platform::localizedString("Photos"));
    mSaveSwitch_->setOn(settings().boolForKey(Key::ToggleAutoSave));
    mSaveSwitch_->addTarget(self<VKPhotoSettingsController>(), &VKPhotoSettingsController::toggleAutoSave,
        platform::ControlEvents::ValueChanged);
}

void VKPhotoSettingsController::viewWillAppear(bool)
{
    // The timer and burst values are read bounded, so the labels show the value the stored setting
    // is held to.
    mTimerLabel_->setText(VKSettingsRows::seconds(static_cast<int>(VKSettingValues::boundedInteger(Key::TimerLimit))));
    mBurstModeLabel_->setText(std::to_string(VKSettingValues::boundedInteger(Key::BurstModeLimit)));
    // An index the list does not offer leaves the label as it was.
    if (auto name = VKSettingsRows::resolutionName(VKSettingValues::boundedInteger(Key::ResolutionIndex)))
        mResolutionLabel_->setText(platform::localizedString(*name));
    mDateOnOffLabel_->setText(platform::localizedString(settings().boolForKey(Key::ToggleDate) ? "On" : "Off"));
}

void VKPhotoSettingsController::toggleAutoSave(platform::Control&)
{
    // Stores the state read back from the switch rather than from the sender.
    settings().setBoolForKey(mSaveSwitch_->isOn(), Key::ToggleAutoSave);
}

int VKPhotoSettingsController::numberOfSectionsInTableView(platform::TableView&)
{
    return 3;
}

int VKPhotoSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int section)
{
    constexpr int rows[] = { 1, 2, 3 };
    // Sections 0, 1 and 2 hold 1, 2 and 3 rows; any other section gets none.
    return section >= 0 && section < 3 ? rows[section] : 0;
}

std::string VKPhotoSettingsController::tableViewTitleForFooterInSection(platform::TableView&, int section)
{
    return section == 0 ? platform::localizedString("for single photo") : std::string();
}

std::shared_ptr<platform::TableViewCell> VKPhotoSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    if (path.section == 0)
        return mAutoSaveCell_;
    if (path.section == 1)
        return path.row == 0 ? mTimerCell_ : mBurstModeCell_;
    const std::shared_ptr<platform::TableViewCell> last[] = { mResolutionCell_, mCopyrightCell_, mDateCell_ };
    // The row is clamped to 0..2, so a larger row returns the Date cell and a negative one returns
    // Resolution.
    return last[std::clamp(path.row, 0, 2)];
}

void VKPhotoSettingsController::tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path)
{
    deselect(path);
    auto navigation = navigationController();
    if (path.section == 1) {
        // Timer opens choice 0 and Burst Mode opens choice 1; Resolution opens choice 2.
        pushSingleChoice(path.row == 0 ? 0 : 1);
    } else if (path.section == 2 && path.row == 0) {
        pushSingleChoice(2);
    } else if (path.section == 2 && navigation) {
        if (path.row == 1)
            navigation->pushViewController(std::make_shared<VKCopyrightSettingsController>(), true);
        else
            navigation->pushViewController(std::make_shared<VKDateSettingsController>(), true);
    }
}
