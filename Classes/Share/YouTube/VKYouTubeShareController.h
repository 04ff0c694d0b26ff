#pragma once

#include "Classes/Share/YouTube/VKYouTubeUploader.h"
#include "Classes/Share/YouTube/YouTubeProtocol.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>

namespace platform {
class Button;
class ProgressView;
class ScrollView;
class Switch;
}

// The YouTube screen: account name and password, title, description and the Private switch, and
// Share, which hands everything to the uploader's own thread and shows its progress in an alert.
// Main thread only; the uploader's reports are carried over to it.
class VKYouTubeShareController : public platform::ViewController,
                                 public YouTubeProtocol,
                                 public platform::TextFieldDelegate,
                                 public platform::AlertViewDelegate {
public:
    static std::shared_ptr<VKYouTubeShareController> initWithNibNameBundle();
    VKYouTubeShareController();

    void setMActivePhotoId(std::int64_t mediaId) { mActivePhotoId_ = mediaId; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void share();
    void switchAction();
    void goBack();
    void cancelUpload();
    void displayProgress();
    void updateProgress(float progress);

    // The text of the outcome alert for an upload that ended with `error` (none: success).
    static std::string outcomeMessage(const std::optional<GDataError>& error);
    // The upload information for the video with the fields' texts.
    platform::Dictionary uploadInfo() const;

    // YouTubeProtocol, from the uploader's thread.
    void hasDeliveredByteCountOfTotalByteCount(std::uint64_t delivered, std::uint64_t total) override;
    void uploadfinishedWithError(const std::optional<GDataError>& error) override;

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    const std::shared_ptr<platform::TextField>& mUserName() const { return mUserName_; }
    const std::shared_ptr<platform::TextField>& mUserPassword() const { return mUserPassword_; }
    const std::shared_ptr<platform::TextField>& mVideoTitile() const { return mVideoTitile_; }
    const std::shared_ptr<platform::TextField>& mVideoDescription() const { return mVideoDescription_; }
    const std::shared_ptr<platform::Button>& mShareButton() const { return mShareButton_; }
    const std::shared_ptr<platform::ProgressView>& mProgressView() const { return mProgressView_; }
    const std::shared_ptr<platform::AlertView>& mCancelAlertView() const { return mCancelAlertView_; }

private:
    std::shared_ptr<VKYouTubeShareController> self();
    void showOutcome(const std::optional<GDataError>& error);

    std::shared_ptr<VKYouTubeUploader> mYTUploader_;
    platform::Dictionary mUploadInfo_;
    std::shared_ptr<platform::ScrollView> mTableView_;
    std::shared_ptr<platform::TextField> mUserName_;
    std::shared_ptr<platform::TextField> mUserPassword_;
    std::shared_ptr<platform::TextField> mVideoTitile_;
    std::shared_ptr<platform::TextField> mVideoDescription_;
    std::shared_ptr<platform::Switch> privateSwitch_;
    bool mVideoIsPrivate_ = false;
    std::shared_ptr<platform::ProgressView> mProgressView_;
    std::int64_t mActivePhotoId_ = 0;
    std::shared_ptr<platform::AlertView> mCancelAlertView_;
    std::shared_ptr<platform::Button> mShareButton_;
};
