/*
 * Fills and runs the single-choice list. buildList runs from viewDidLoad and turns the opener's
 * choice code into a title and the row texts, plus size details for the resolution list. Each row
 * comes from codeCell and is ticked when isCurrent finds its value stored. A tap writes the row's
 * value through choose and reloads the table so the tick moves. Rows map to stored values by
 * offset: timer row r means r+2 seconds, burst row r means r+3 shots, resolution row r means index
 * r, and time-lapse row r means the r-th interval.
 */
#include "Classes/Settings/Screens/VKSingleChoiceSettingsController.h"

#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Settings/Screens/VKSettingsRows.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Label.h"

#include <array>

namespace Key = VKSettingsKeys;

namespace {

// These values are the codes openers pass to setMChoiceSettings; the video screen passes 3 for
// TimeLapse.
enum Choice : std::int16_t { Timer = 0, BurstMode = 1, Resolution = 2, TimeLapse = 3 };

// The same floats give both the row texts and the stored values. All four are exact in binary, so
// the == test in isCurrent can match.
constexpr std::array<float, 4> timeLapseIntervals { 0.5f, 1.0f, 1.5f, 2.0f };

// The sizes each resolution gives on this kind of device: the older camera without video, the
// one with video on a screen of scale 1, and the one with video on a screen of scale 2.
std::vector<std::string> resolutionDetails()
{
    if (!isVideoCaptureAvailable())
        return { "400 x 300", "800 x 600", "1600 x 1200" };
    if (screenScale() > 1.0f)
        return { "648 x 484", "1296 x 968", "2592 x 1936" };
    return { "512 x 384", "1024 x 768", "2048 x 1536" };
}

}

void VKSingleChoiceSettingsController::viewDidLoad()
{
    VKSettingsTableController::viewDidLoad();
    // Runs after the base has wired the table and added Done, but before the table asks for rows.
    buildList();
}

void VKSingleChoiceSettingsController::buildList()
{
    // An unknown code, including the initial -1, leaves the list empty with no title.
    switch (mChoiceSettings_) {
    case Timer:
        setTitle(platform::localizedString("Timer"));
        // Nine rows, 2 to 10 seconds, so row 0 stands for 2.
        for (int seconds = 2; seconds <= 10; ++seconds)
            mTimerValues_.push_back(VKSettingsRows::seconds(seconds));
        break;
    case BurstMode:
        setTitle(platform::localizedString("Burst Mode"));
        // Thirteen rows, 3 to 15.
        for (int count = 3; count <= 15; ++count)
            mTimerValues_.push_back(std::to_string(count));
        break;
    case Resolution:
        setTitle(platform::localizedString("Resolution"));
        for (std::int64_t index = 0; index < 3; ++index)
            mTimerValues_.push_back(platform::localizedString(*VKSettingsRows::resolutionName(index)));
        // Only this list fills the details, so every other list has no detail text.
        mResolutionValues_ = resolutionDetails();
        break;
    case TimeLapse:
        setTitle(platform::localizedString("Time Lapse Interval"));
        for (float interval : timeLapseIntervals)
            mTimerValues_.push_back(VKSettingsRows::timeLapseInterval(interval));
        break;
    default:
        break;
    }
}

int VKSingleChoiceSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return static_cast<int>(mTimerValues_.size());
}

std::string VKSingleChoiceSettingsController::tableViewTitleForHeaderInSection(platform::TableView&, int)
{
    // The header appears only on the resolution list and only on screens of scale above 1.
    return mChoiceSettings_ == Resolution && screenScale() > 1.0f ? platform::localizedString("Rear Camera")
                                                                  : std::string();
}

std::shared_ptr<platform::TableViewCell> VKSingleChoiceSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    const auto row = static_cast<std::size_t>(path.row);
    // at throws if the table asks for a row beyond the list.
    auto cell = codeCell(mTimerValues_.at(row));
    // Checked separately because only the resolution list has details.
    if (row < mResolutionValues_.size())
        cell->detailTextLabel()->setText(mResolutionValues_[row]);
    cell->setAccessoryType(isCurrent(path.row) ? platform::TableViewCellAccessoryType::Checkmark
                                               : platform::TableViewCellAccessoryType::None);
    return cell;
}

bool VKSingleChoiceSettingsController::isCurrent(int row) const
{
    switch (mChoiceSettings_) {
    case Timer:
        // A stored timer of 5 ticks row 3.
        return VKSettingValues::boundedInteger(Key::TimerLimit) - 2 == row;
    case BurstMode:
        return VKSettingValues::boundedInteger(Key::BurstModeLimit) - 3 == row;
    case Resolution:
        return VKSettingValues::boundedInteger(Key::ResolutionIndex) == row;
    case TimeLapse:
        // The stored decimal is narrowed to float before being compared with the table entries.
        return static_cast<float>(VKSettingValues::boundedDecimal(Key::TimeLapseDurationKey))
            == timeLapseIntervals.at(static_cast<std::size_t>(row));
    default:
        return false;
    }
}

void VKSingleChoiceSettingsController::choose(int row)
{
    switch (mChoiceSettings_) {
    case Timer:
        // Inverse of the offsets in isCurrent: row 3 writes 5 seconds.
        writeShort(row + 2, Key::TimerLimit);
        break;
    case BurstMode:
        writeShort(row + 3, Key::BurstModeLimit);
        break;
    case Resolution:
        writeShort(row, Key::ResolutionIndex);
        break;
    case TimeLapse:
        // Stored as a float, not through writeShort, since the intervals have a fraction.
        settings().setFloatForKey(timeLapseIntervals.at(static_cast<std::size_t>(row)), Key::TimeLapseDurationKey);
        break;
    default:
        break;
    }
}

void VKSingleChoiceSettingsController::tableViewDidSelectRowAtIndexPath(
    platform::TableView& tableView, platform::IndexPath path)
{
    deselect(path);
    choose(path.row);
    // Reloading redraws every tick because isCurrent reads the store afresh.
    tableView.reloadData();
}
