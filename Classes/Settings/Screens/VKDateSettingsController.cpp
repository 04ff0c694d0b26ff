/*
 * Runs the date stamp screen in three sections: the on/off switch, the list of formats and the
 * colour boxes. The switch writes ToggleDate on every change. A tapped format row stores its index
 * and reloads the table so the checkmark moves. A tapped box stores its tag and the colour keys at
 * once.
 */
#include "Classes/Settings/Screens/VKDateSettingsController.h"

#include "Classes/Settings/Screens/VKSettingsRows.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/ColorBox.h"
#include "Platform/UI/Switch.h"

namespace Key = VKSettingsKeys;

void VKDateSettingsController::loadView()
{
    VKSettingsTableController::loadView();
    mDateOnOffCell_ = fixedCell("Display Date");
    mDateOnOffSwitch_ = VKSettingsRows::addSwitch(*mDateOnOffCell_, "Display Date");
    mDateColorCell_ = platform::TableViewCell::create(platform::TableViewCellStyle::Default, "");
    mDateColorView_ = VKSettingsRows::colorBoxes(
        300, platform::weakCallback(self<VKDateSettingsController>(), &VKDateSettingsController::setDateColor));
    mDateColorCell_->contentView()->addSubview(mDateColorView_);
}

void VKDateSettingsController::viewDidLoad()
{
    VKSettingsTableController::viewDidLoad();
    setTitle(platform::localizedString("Date"));
    mDateOnOffSwitch_->setOn(settings().boolForKey(Key::ToggleDate), false);
    mDateOnOffSwitch_->addTarget(
        self<VKDateSettingsController>(), &VKDateSettingsController::toggleDate, platform::ControlEvents::ValueChanged);
    // Filled here rather than in loadView, so section 1 has no rows until the view has loaded. A
    // row's position is the index stored under DateFormatIndex.
    mDateFormatList_ = { "mm/dd/yy", "dd/mm/yy" };
    // A stored tag that no box carries selects nothing and keeps the stored colour.
    const auto tag = static_cast<std::int16_t>(settings().integerForKey(Key::DateColorTag));
    if (auto box = VKSettingsRows::boxWithTag(*mDateColorView_, tag)) {
        box->setSelected(true);
        updateDateColor(VKSettingsRows::opaqueColorOf(*box));
    }
}

void VKDateSettingsController::toggleDate(platform::Control&)
{
    settings().setBoolForKey(mDateOnOffSwitch_->isOn(), Key::ToggleDate);
}

void VKDateSettingsController::setDateColor(platform::ColorBox& box)
{
    VKSettingsRows::resetColorBoxSelectionForView(*mDateColorView_);
    box.setSelected(true);
    writeShort(box.tag(), Key::DateColorTag);
    updateDateColor(VKSettingsRows::opaqueColorOf(box));
}

void VKDateSettingsController::updateDateColor(const platform::Color& color)
{
    VKSettingsRows::writeColor(Key::DateColor, Key::DateRed, Key::DateGreen, Key::DateBlue, color);
}

int VKDateSettingsController::numberOfSectionsInTableView(platform::TableView&)
{
    return 3;
}

int VKDateSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int section)
{
    // Sections 0 and 2 hold one row; section 1 has one row per format, two here.
    return section == 1 ? static_cast<int>(mDateFormatList_.size()) : 1;
}

std::string VKDateSettingsController::tableViewTitleForHeaderInSection(platform::TableView&, int section)
{
    if (section == 1)
        return platform::localizedString("Format");
    // Section 0 gets no header.
    return section == 2 ? platform::localizedString("Color") : std::string();
}

std::shared_ptr<platform::TableViewCell> VKDateSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    if (path.section == 0)
        return mDateOnOffCell_;
    if (path.section == 2)
        return mDateColorCell_;
    // at() throws std::out_of_range for a row past the end of the format list.
    auto cell = codeCell(mDateFormatList_.at(static_cast<std::size_t>(path.row)));
    // The bounded stored index picks the ticked row: a stored 1 ticks "dd/mm/yy".
    if (VKSettingValues::boundedInteger(Key::DateFormatIndex) == path.row)
        cell->setAccessoryType(platform::TableViewCellAccessoryType::Checkmark);
    return cell;
}

void VKDateSettingsController::tableViewDidSelectRowAtIndexPath(
    platform::TableView& tableView, platform::IndexPath path)
{
    // Only format rows react; the switch and the boxes handle their own touches.
    if (path.section != 1)
        return;
    deselect(path);
    writeShort(path.row, Key::DateFormatIndex);
    // Reloading rebuilds the format cells, so the checkmark follows the new index.
    tableView.reloadData();
}
