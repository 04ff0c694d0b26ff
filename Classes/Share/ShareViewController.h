#pragma once

#include "Classes/Share/NXUploadManagerDelegate.h"
#include "Classes/Share/NXUploadService.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class Slider;
class View;
}

// The photo share screen: a preview of the first photo, how many there are and about how large,
// the JPEG quality, one tick box and one sign-in button per service, Upload and Mail. It runs the
// upload queue, draws its progress bar, asks before stopping an upload and shows one error alert
// per upload request. Openers hand it the photos with sharePhotos and present it inside a
// navigation controller of its own. Main thread only.
class ShareAccountEvents;

class ShareViewController : public platform::ViewController,
                            public NXUploadManagerDelegate,
                            public platform::AlertViewDelegate,
                            public platform::MailComposeViewControllerDelegate {
public:
    using MediaID = std::int64_t;
    // A handset without video capture mails at most this many bytes of photos.
    static constexpr std::uint64_t mailAttachmentLimit = 5'242'880;
    static constexpr int maxMailPhotos = 5;
    // The bar's full length and place, in points.
    static constexpr double progressBarLength = 210.0;
    static constexpr double progressBarX = 43.0;
    static constexpr double progressBarY = 334.0;

    static std::shared_ptr<ShareViewController> create();

    bool sharePhotos(std::vector<MediaID> mediaIds);
    bool share(MediaID mediaId);
    const std::vector<MediaID>& sharedMediaIds() const { return mUploadPhotoList_; }

    // The size label's text for a byte count: KB, MB or GB with two decimals, or nothing below
    // a kilobyte (the label keeps its own text then).
    static std::optional<std::string> sizeText(double bytes);
    // The message a failed upload shows, by the service it came from and the error's code.
    static std::string uploadErrorMessage(const NXUploadErrorReport& report);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Actions of the screen's buttons.
    void uploadPhotos();
    void cancelUpload();
    void email();
    void facebookCheckBox();
    void twitterCheckBox();
    void flickrCheckBox();
    void picasaCheckBox();
    void showFacebookLoginScreen();
    void showTwitterLoginScreen();
    void showFlickrLoginScreen();
    void showPicasaLoginScreen();
    void goBack();

    // What the account screens tell.
    void facebookDidLogin();
    void facebookDidLogout();
    void facebookCancel();
    void twitterDidLogin();
    void twitterDidLogout();
    void twitterLoginFailedWithError(int code);
    void flickrDidLogin();
    void flickrDidLogout();
    void flickrLoginFailed();
    void picasaDidLogin();
    void picasaDidLogout();
    void picasaLoginFailed();
    void networkError();

    // NXUploadManagerDelegate.
    void requestDidStart() override;
    void requestDidEnd() override;
    void requestDidErrorOccured(const NXUploadErrorReport& report) override;
    void requestDidCancel() override;

    // AlertViewDelegate.
    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex) override;

    // MailComposeViewControllerDelegate.
    void mailComposeControllerDidFinishWithResultError(platform::MailComposeViewController& controller,
        platform::MailComposeResult result, const std::optional<platform::MailComposeError>& error) override;

    // What a test reads.
    const std::shared_ptr<platform::Label>& mTotalSize() const { return mTotalSize_; }
    const std::shared_ptr<platform::Label>& mNoOfImageLabel() const { return mNoOfImageLabel_; }
    const std::shared_ptr<platform::Label>& mUploadStatus() const { return mUploadStatus_; }
    const std::shared_ptr<platform::Button>& mUploadButton() const { return mUploadButton_; }
    const std::shared_ptr<platform::Button>& mMailButton() const { return mMailButton_; }
    const std::shared_ptr<platform::ImageView>& mUploadImagePreviewOne() const { return mUploadImagePreviewOne_; }
    const std::shared_ptr<platform::ImageView>& mUploadImagePreviewTwo() const { return mUploadImagePreviewTwo_; }
    const std::shared_ptr<platform::View>& mUploadProgressView() const { return mUploadProgressView_; }
    const std::shared_ptr<platform::View>& mUploadCancellingView() const { return mUploadCancellingView_; }
    const std::shared_ptr<platform::View>& mMailAttachmentView() const { return mMailAttachmentView_; }
    const std::shared_ptr<platform::Button>& mTwitterLoginButton() const { return rows_[NXUploadServiceTwitter].login; }
    const std::shared_ptr<platform::Button>& mPicasaLoginButton() const { return rows_[NXUploadServicePicasa].login; }
    const std::shared_ptr<platform::Button>& checkBox(NXUploadService service) const { return rows_[service].checkBox; }
    std::shared_ptr<platform::View> doneButton() const { return doneButton_; }
    float mProgressStepLength() const { return mProgressStepLength_; }
    float mProgressLength() const { return mProgressLength_; }
    int mUploadCount() const { return mUploadCount_; }
    int mPendingUploadCount() const { return mPendingUploadCount_; }
    bool mUploadCompleted() const { return mUploadCompleted_; }
    // Whether the preview came from the bundle's stand-in picture.
    bool previewIsPlaceholder() const { return previewIsPlaceholder_; }

private:
    struct ServiceRow {
        std::shared_ptr<platform::Button> label;
        std::shared_ptr<platform::Button> checkBox;
        std::shared_ptr<platform::Button> signIn;
        // Twitter and Picasa only (mTwitterLoginButton, mPicasaLoginButton): the service's name,
        // while it is not signed in, opens its account screen too.
        std::shared_ptr<platform::Button> login;
    };

    std::shared_ptr<ShareViewController> self();
    void buildPreview(platform::View& root);
    void buildFacts(platform::View& root);
    void buildServiceRows(platform::View& root);
    void buildButtons(platform::View& root);
    void buildOverlays(platform::View& root);
    std::shared_ptr<platform::View> makeOverlay(const char* label);
    void updateTotalSize();
    void showPreview();
    void customizeQualitySlider();
    void createControlButtons();
    void resumeSessions();

    void toggleService(NXUploadService service);
    void showLoginScreen(NXUploadService service);
    void didLogin(NXUploadService service, bool showsSignOut);
    void didLogout(NXUploadService service);
    void loginFailed(NXUploadService service);
    void showTick(NXUploadService service, bool ticked);
    void enableLogin(NXUploadService service, bool enabled);
    bool anyOtherServiceSelected(NXUploadService service) const;

    void doUpload();
    void clearPreviousUploadStatus();
    void showUploadProgressIndicator();
    void updateUploadProgressIndicator();
    void placeProgressPieces();
    void showUploadCancelAlert();
    void showCancellingView();
    void setDoneEnabled(bool enabled, double alpha);
    void fade(const std::shared_ptr<platform::View>& view, double alpha);

    void prepareMail();
    void showMailOverlay(bool shown);
    void showAlert(const std::string& title, const std::string& message);

    std::shared_ptr<platform::ImageView> mBackgroundImageView_;
    std::shared_ptr<platform::Label> mNoOfImageLabel_;
    std::shared_ptr<platform::Label> mTotalSize_;
    std::shared_ptr<platform::Label> mUploadStatus_;
    std::shared_ptr<platform::Slider> mResolutionSlider_;
    std::shared_ptr<platform::View> mUploadProgressView_;
    std::shared_ptr<platform::View> mUploadProgressIndicatorView_;
    std::shared_ptr<platform::View> mMailAttachmentView_;
    std::shared_ptr<platform::View> mUploadCancellingView_;
    std::shared_ptr<platform::Button> mUploadButton_;
    std::shared_ptr<platform::Button> mMailButton_;
    std::shared_ptr<platform::ImageView> mUploadImagePreviewOne_;
    std::shared_ptr<platform::ImageView> mUploadImagePreviewTwo_;
    std::shared_ptr<platform::ActivityIndicatorView> mMailActivityIndicator_;
    std::shared_ptr<platform::ActivityIndicatorView> mUploadCancellingActivityIndicator_;
    ServiceRow rows_[4];
    std::vector<MediaID> mUploadPhotoList_;
    float mProgressStepLength_ = 0;
    float mProgressLength_ = 0;
    int mUploadCount_ = 0;
    int mPendingUploadCount_ = 0;
    int mCount_ = 1;
    int mCurrentUploadCount_ = 0;
    int mNoOfLocations_ = 0;
    float mTotalSizeInBytes_ = 0;
    bool mUploadCompleted_ = true;
    std::shared_ptr<platform::AlertView> mAlert_;
    std::shared_ptr<platform::AlertView> mUploadCancelAlert_;
    std::shared_ptr<platform::View> doneButton_;
    std::shared_ptr<ShareAccountEvents> events_;
    bool previewIsPlaceholder_ = false;
    // The queue is started half a second after Upload, once the bar shows; a stop before that
    // drops the start.
    platform::DelayedCalls uploadStart_;
    bool uploadScheduled_ = false;
    platform::DelayedCalls mailCalls_;
};
