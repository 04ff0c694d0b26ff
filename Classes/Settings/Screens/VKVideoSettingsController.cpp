/*
 * Runs the video settings screen, whose sections change with the device and the stored camera
 * choice. sections is recomputed on every table callback, and sectionAt maps a table section index
 * to a Section kind. loadView builds the audio and time-lapse rows. The camera and quality rows
 * come from codeCell and are ticked when the row matches the stored value. Choosing a camera or a
 * quality writes the value and reloads. The time-lapse row opens the list with code 3, and
 * viewWillAppear refreshes its value label when the screen comes back.
 */
#include "Classes/Settings/Screens/VKVideoSettingsController.h"

#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Settings/Screens/VKSettingsRows.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Switch.h"

#include <algorithm>

namespace Key = VKSettingsKeys;

namespace {

std::int64_t storedCamera()
{
    // Read raw with integerForKey, not through VKSettingValues' bounded readers.
    return platform::UserDefaults::standard().integerForKey(Key::ShowDefaultCamera);
}

}

std::vector<VKVideoSettingsController::Section> VKVideoSettingsController::sections()
{
    // Asked afresh each time: whether the device captures video decides the layout.
    if (!isVideoCaptureAvailable())
        return { Section::Quality, Section::AudioCapture, Section::TimeLapse };
    // Any stored camera other than 0 leaves only the Camera section.
    if (storedCamera() != 0)
        return { Section::Camera };
    return { Section::Camera, Section::Quality, Section::AudioCapture, Section::TimeLapse };
}

VKVideoSettingsController::Section VKVideoSettingsController::sectionAt(int index)
{
    const auto all = sections();
    // The clamp keeps a stale index in range: with only {Camera}, index 2 maps to Camera. Every
    // branch of sections returns at least one entry, so the upper bound is never -1.
    return all.at(static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(all.size()) - 1)));
}

void VKVideoSettingsController::loadView()
{
    VKSettingsTableController::loadView();
    mAudioCaptureCell_ = fixedCell("Audio Capture");
    mAudioCaptureOnOffSwitch_ = VKSettingsRows::addSwitch(*mAudioCaptureCell_, "Audio Capture");
    mTimeLapseCell_ = fixedCell("Time Lapse Interval");
    // The disclosure arrow marks the row that pushes the interval list.
    mTimeLapseCell_->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    mTimeLapseIntervalLabel_ = valueLabel(*mTimeLapseCell_);
}

void VKVideoSettingsController::viewDidLoad()
{
    VKSettingsTableController::viewDidLoad();
    setTitle(platform::localizedString("Videos"));
    // The switch state is read once, when the view loads; later changes go back through
    // toggleAudioCaptureMode.
    mAudioCaptureOnOffSwitch_->setOn(settings().boolForKey(Key::ToggleAudioCaptureKey));
    mAudioCaptureOnOffSwitch_->addTarget(self<VKVideoSettingsController>(),
        &VKVideoSettingsController::toggleAudioCaptureMode, platform::ControlEvents::ValueChanged);
    // The order matches the stored indices: quality 0 is Low and 1 is High. Camera 0 is the first
    // option, which keeps all four sections, and 1 is Default.
    mQualityOptions_ = { platform::localizedString("Low"), platform::localizedString("High") };
    mCameraTypeOptions_ = { platform::localizedString("Quorvel"), platform::localizedString("Default") };
}

void VKVideoSettingsController::viewWillAppear(bool)
{
    // Runs on every appearance, so the label is current after the interval list is popped.
    mTimeLapseIntervalLabel_->setText(
        VKSettingsRows::decimal(static_cast<float>(VKSettingValues::boundedDecimal(Key::TimeLapseDurationKey))));
}

void VKVideoSettingsController::toggleAudioCaptureMode(platform::Control&)
{
    // Stores the switch's current state, not a flipped copy of the stored value.
    settings().setBoolForKey(mAudioCaptureOnOffSwitch_->isOn(), Key::ToggleAudioCaptureKey);
}

int VKVideoSettingsController::numberOfSectionsInTableView(platform::TableView&)
{
    return static_cast<int>(sections().size());
}

int VKVideoSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int section)
{
    switch (sectionAt(section)) {
    case Section::Camera:
    case Section::Quality:
        // Two options each, matching the two-entry option lists.
        return 2;
    default:
        return 1;
    }
}

std::string VKVideoSettingsController::tableViewTitleForHeaderInSection(platform::TableView&, int section)
{
    switch (sectionAt(section)) {
    case Section::Camera:
        return platform::localizedString("Camera");
    case Section::Quality:
        return platform::localizedString("Quality");
    default:
        return {};
    }
}

std::string VKVideoSettingsController::tableViewTitleForFooterInSection(platform::TableView&, int section)
{
    switch (sectionAt(section)) {
    case Section::Camera:
        return platform::localizedString("To get video filters and live-zoom, choose Quorvel Camera. However video "
                                         "quality reduces with this camera.");
    case Section::Quality:
        return platform::localizedString("At high quality, recording time is limited.");
    default:
        return {};
    }
}

std::shared_ptr<platform::TableViewCell> VKVideoSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    const auto row = static_cast<std::size_t>(path.row);
    std::shared_ptr<platform::TableViewCell> cell;
    switch (sectionAt(path.section)) {
    case Section::Camera:
        cell = codeCell(mCameraTypeOptions_.at(row));
        // The int64 value is compared with the row, so a stored value outside 0 and 1 ticks no
        // row.
        if (storedCamera() == path.row)
            cell->setAccessoryType(platform::TableViewCellAccessoryType::Checkmark);
        return cell;
    case Section::Quality:
        cell = codeCell(mQualityOptions_.at(row));
        if (VKSettingValues::boundedInteger(Key::QualityKey) == path.row)
            cell->setAccessoryType(platform::TableViewCellAccessoryType::Checkmark);
        return cell;
    case Section::AudioCapture:
        // The same cell object is returned each time, never one from the reuse queue.
        return mAudioCaptureCell_;
    case Section::TimeLapse:
        return mTimeLapseCell_;
    }
    // Reached only for a value outside the four Section cases.
    return nullptr;
}

void VKVideoSettingsController::tableViewDidSelectRowAtIndexPath(
    platform::TableView& tableView, platform::IndexPath path)
{
    switch (sectionAt(path.section)) {
    case Section::Camera:
        deselect(path);
        switchCamera(path.row);
        break;
    case Section::Quality:
        deselect(path);
        writeShort(path.row, Key::QualityKey);
        tableView.reloadData();
        break;
    case Section::AudioCapture:
        // Tapping the row itself does nothing; the switch carries the change.
        break;
    case Section::TimeLapse:
        deselect(path);
        // Code 3 is TimeLapse in the list's choice codes.
        pushSingleChoice(3);
        break;
    }
}

void VKVideoSettingsController::switchCamera(int row)
{
    // Picking the camera already stored skips both the write and the reload.
    if (row == storedCamera())
        return;
    writeShort(row, Key::ShowDefaultCamera);
    // The sections after the camera's come and go with the choice.
    tableView()->reloadData();
}
