/*
 * Declares the photo settings screen on top of the shared settings table. It keeps eleven views:
 * six rows, one switch and four value labels. Each is exposed read-only through a getter that
 * returns the stored pointer by const reference. The lifecycle overrides and the table data-source
 * and delegate overrides are the hooks the base class wires to its grouped table. toggleAutoSave
 * takes the sending control, the same action form the video screen uses for its switch handler.
 */
#pragma once

#include "Classes/Settings/Screens/VKSettingsTableController.h"

namespace platform {
class Control;
class Switch;
}

// Autosave, the self-timer and burst counts, the resolution, and the ways to the copyright and
// date stamp screens. The value labels are read again each time the screen comes back.
class VKPhotoSettingsController : public VKSettingsTableController {
public:
    // Each getter returns a reference to the field itself. A caller sees later reassignments of
    // the field and must not keep the reference beyond the controller's life.
    const std::shared_ptr<platform::TableViewCell>& mAutoSaveCell() const { return mAutoSaveCell_; }
    const std::shared_ptr<platform::TableViewCell>& mTimerCell() const { return mTimerCell_; }
    const std::shared_ptr<platform::TableViewCell>& mBurstModeCell() const { return mBurstModeCell_; }
    const std::shared_ptr<platform::TableViewCell>& mResolutionCell() const { return mResolutionCell_; }
    const std::shared_ptr<platform::TableViewCell>& mCopyrightCell() const { return mCopyrightCell_; }
    const std::shared_ptr<platform::TableViewCell>& mDateCell() const { return mDateCell_; }
    const std::shared_ptr<platform::Switch>& mSaveSwitch() const { return mSaveSwitch_; }
    const std::shared_ptr<platform::Label>& mTimerLabel() const { return mTimerLabel_; }
    const std::shared_ptr<platform::Label>& mBurstModeLabel() const { return mBurstModeLabel_; }
    const std::shared_ptr<platform::Label>& mResolutionLabel() const { return mResolutionLabel_; }
    const std::shared_ptr<platform::Label>& mDateOnOffLabel() const { return mDateOnOffLabel_; }

    // The base loadView creates the grouped table and makes it the view, so an override has to
    // call it before adding rows.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The (Control&) signature lets it be registered with addTarget for ValueChanged, as the video
    // screen does for its switch.
    void toggleAutoSave(platform::Control& sender);

    // Unlike the root screen, this one overrides the section count and supplies footers, so its
    // rows are split over several groups.
    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::string tableViewTitleForFooterInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;

private:
    // Made once and kept for the screen's life, so each index path hands back the same cell object
    // rather than a reused one.
    std::shared_ptr<platform::TableViewCell> mAutoSaveCell_;
    std::shared_ptr<platform::TableViewCell> mTimerCell_;
    std::shared_ptr<platform::TableViewCell> mBurstModeCell_;
    std::shared_ptr<platform::TableViewCell> mResolutionCell_;
    std::shared_ptr<platform::TableViewCell> mCopyrightCell_;
    std::shared_ptr<platform::TableViewCell> mDateCell_;
    std::shared_ptr<platform::Switch> mSaveSwitch_;
    std::shared_ptr<platform::Label> mTimerLabel_;
    std::shared_ptr<platform::Label> mBurstModeLabel_;
    std::shared_ptr<platform::Label> mResolutionLabel_;
    std::shared_ptr<platform::Label> mDateOnOffLabel_;
};
