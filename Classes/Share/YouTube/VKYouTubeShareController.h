#pragma once

#include "Classes/Share/YouTube/VKYouTubeUploader.h"
#include "Classes/Share/YouTube/YouTubeProtocol.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <map>
#include <memory>

namespace platform {
class Button;
class ProgressView;
class Switch;
class TableViewCell;
class TextView;
}

// The YouTube screen: a grouped form of the account's name and password; the title, description
// and Private switch; and Share, which hands everything to the uploader's own thread and shows
// its progress in an alert. Main thread only; the uploader's reports are carried over to it.
class VKYouTubeShareController : public platform::ViewController,
                                 public YouTubeProtocol,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public platform::TextFieldDelegate,
                                 public platform::AlertViewDelegate {
public:
    // The form's rows: their height, and the two taller rows of the second section.
    static constexpr double rowHeight = 45;
    static constexpr double descriptionRowHeight = 130;
    static constexpr double privateRowHeight = 50;
    // Where the form scrolls while the description is edited, above the keyboard.
    static constexpr double descriptionScroll = 100;

    static std::shared_ptr<VKYouTubeShareController> initWithNibNameBundle();
    VKYouTubeShareController();

    void setMActivePhotoId(std::int64_t mediaId) { mActivePhotoId_ = mediaId; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void share();
    void switchAction();
    void goBack();
    void textViewEditingDone();
    void cancelUpload();
    void configureTableView();
    void displayProgress();
    void updateProgress(float progress);

    // The text of the outcome alert for an upload that ended with `error` (none: success).
    static std::string outcomeMessage(const std::optional<GDataError>& error);
    // The upload information for the video with the fields' texts.
    platform::Dictionary uploadInfo() const;

    // YouTubeProtocol, from the uploader's thread.
    void hasDeliveredByteCountOfTotalByteCount(std::uint64_t delivered, std::uint64_t total) override;
    void uploadfinishedWithError(const std::optional<GDataError>& error) override;

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    const std::shared_ptr<platform::TableView>& mTableView() const { return mTableView_; }
    const std::shared_ptr<platform::TextField>& mUserName() const { return mUserName_; }
    const std::shared_ptr<platform::TextField>& mUserPassword() const { return mUserPassword_; }
    const std::shared_ptr<platform::TextField>& mVideoTitile() const { return mVideoTitile_; }
    const std::shared_ptr<platform::TextView>& mVideoDescription() const { return mVideoDescription_; }
    const std::shared_ptr<platform::Button>& mShareButton() const { return mShareButton_; }
    const std::shared_ptr<platform::ProgressView>& mProgressView() const { return mProgressView_; }
    const std::shared_ptr<platform::AlertView>& mCancelAlertView() const { return mCancelAlertView_; }

private:
    std::shared_ptr<VKYouTubeShareController> self();
    void showOutcome(const std::optional<GDataError>& error);
    // The cells' contents.
    void fillCell(platform::TableViewCell& cell, platform::IndexPath path);
    std::shared_ptr<platform::TextField> makeField(const char* placeholder);
    void fillDescriptionCell(platform::View& content);
    void fillPrivateCell(platform::View& content);
    void fillShareCell(platform::View& content);

    std::shared_ptr<VKYouTubeUploader> mYTUploader_;
    platform::Dictionary mUploadInfo_;
    std::shared_ptr<platform::TableView> mTableView_;
    // Each row keeps its own cell: the rows hold different fields, which a cell handed from one
    // row to another would carry along.
    std::map<platform::IndexPath, std::shared_ptr<platform::TableViewCell>> cells_;
    std::shared_ptr<platform::TextField> mUserName_;
    std::shared_ptr<platform::TextField> mUserPassword_;
    std::shared_ptr<platform::TextField> mVideoTitile_;
    std::shared_ptr<platform::TextView> mVideoDescription_;
    std::shared_ptr<platform::Switch> privateSwitch_;
    bool mVideoIsPrivate_ = false;
    std::shared_ptr<platform::ProgressView> mProgressView_;
    std::int64_t mActivePhotoId_ = 0;
    std::shared_ptr<platform::AlertView> mCancelAlertView_;
    std::shared_ptr<platform::Button> mShareButton_;
};
