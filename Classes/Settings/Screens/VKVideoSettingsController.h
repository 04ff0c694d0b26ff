/*
 * Declares the table screen for video settings. Which sections show, and in what order, comes from
 * the static sections(), and sectionAt maps a table section index to its Section, so each table
 * method can branch on the kind rather than on a raw number. The audio and time-lapse cells, the
 * audio switch and the interval label are kept as members between calls. The getters expose them
 * read-only, together with the option texts for quality and camera type.
 */
#pragma once

#include "Classes/Settings/Screens/VKSettingsTableController.h"

#include <string>
#include <vector>

namespace platform {
class Control;
class Switch;
}

// The camera that records (the program's own or the platform's), the quality, sound, and the
// time-lapse interval. The platform's camera has none of the rest, so choosing it hides them;
// a device without video capture has no camera choice.
class VKVideoSettingsController : public VKSettingsTableController {
public:
    const std::shared_ptr<platform::TableViewCell>& mAudioCaptureCell() const { return mAudioCaptureCell_; }
    const std::shared_ptr<platform::TableViewCell>& mTimeLapseCell() const { return mTimeLapseCell_; }
    const std::shared_ptr<platform::Switch>& mAudioCaptureOnOffSwitch() const { return mAudioCaptureOnOffSwitch_; }
    const std::shared_ptr<platform::Label>& mTimeLapseIntervalLabel() const { return mTimeLapseIntervalLabel_; }
    const std::vector<std::string>& mQualityOptions() const { return mQualityOptions_; }
    const std::vector<std::string>& mCameraTypeOptions() const { return mCameraTypeOptions_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Takes the control that sent the event, as a control's action does, rather than a value.
    void toggleAudioCaptureMode(platform::Control& sender);

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::string tableViewTitleForHeaderInSection(platform::TableView& tableView, int section) override;
    std::string tableViewTitleForFooterInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;

private:
    // Kinds of section only; the table's order, and which of them appear, come from sections().
    enum class Section { Camera, Quality, AudioCapture, TimeLapse };

    // Static, so the list cannot depend on a particular controller's state.
    static std::vector<Section> sections();
    static Section sectionAt(int index);
    void switchCamera(int row);

    std::shared_ptr<platform::TableViewCell> mAudioCaptureCell_;
    std::shared_ptr<platform::TableViewCell> mTimeLapseCell_;
    std::shared_ptr<platform::Switch> mAudioCaptureOnOffSwitch_;
    std::shared_ptr<platform::Label> mTimeLapseIntervalLabel_;
    std::vector<std::string> mQualityOptions_;
    std::vector<std::string> mCameraTypeOptions_;
};
