#include "Classes/Share/YouTube/VKYouTubeShareController.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/AccountScreenParts.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Switch.h"

#include <cstdlib>

namespace {

std::string trimmed(const std::string& text)
{
    constexpr const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string stored(std::string_view key)
{
    return platform::UserDefaults::standard().stringForKey(key).value_or("");
}

}

std::shared_ptr<VKYouTubeShareController> VKYouTubeShareController::initWithNibNameBundle()
{
    auto screen = std::make_shared<VKYouTubeShareController>();
    screen->mYTUploader_ = std::make_shared<VKYouTubeUploader>(screen);
    return screen;
}

VKYouTubeShareController::VKYouTubeShareController() = default;

std::shared_ptr<VKYouTubeShareController> VKYouTubeShareController::self()
{
    return std::static_pointer_cast<VKYouTubeShareController>(shared_from_this());
}

std::string VKYouTubeShareController::outcomeMessage(const std::optional<GDataError>& error)
{
    if (!error)
        return platform::localizedString("Video Uploaded successfully.");
    const int code = std::abs(error->code);
    if (code == 401 || code == 403)
        return platform::localizedString("Authentication failed.");
    if (code == VKYouTubeUploader::networkErrorCode)
        return platform::localizedString("NETWORK_ALERT_BODY");
    return error->description;
}

// Screen life.

void VKYouTubeShareController::loadView()
{
    mTableView_ = AccountScreenParts::formView(600);
    auto& form = *mTableView_;
    double top = 14;
    mUserName_ = AccountScreenParts::addFieldRow(form, top, "Username", self());
    if (auto name = stored(VKSettingsKeys::YTUsername); !name.empty())
        mUserName_->setText(name);
    mUserPassword_ = AccountScreenParts::addFieldRow(form, top, "Password", self());
    mUserPassword_->setSecureTextEntry(true);
    if (auto password = stored(VKSettingsKeys::YTUserPassword); !password.empty())
        mUserPassword_->setText(password);
    top += 10;
    mVideoTitile_ = AccountScreenParts::addFieldRow(form, top, "Title", self());
    AccountScreenParts::addLabelRow(form, top, platform::localizedString("Description") + ":");
    mVideoDescription_ = AccountScreenParts::addFieldRow(form, top, "Description", self(), 88);
    const double switchTop = top;
    AccountScreenParts::addLabelRow(form, top, platform::localizedString("Private") + ":");
    privateSwitch_ = platform::Switch::create({ form.bounds().width() - 10 - platform::Switch::width, switchTop });
    privateSwitch_->setAccessibilityLabel(platform::localizedString("Private"));
    privateSwitch_->addAction(platform::weakCallback(self(), &VKYouTubeShareController::switchAction),
        platform::ControlEvents::ValueChanged);
    form.addSubview(privateSwitch_);
    top += 10;
    mShareButton_ = AccountScreenParts::addButtonRow(
        form, top, "Share", platform::weakCallback(self(), &VKYouTubeShareController::share));
    mShareButton_->setEnabled(!mUserName_->text().empty() && !mUserPassword_->text().empty());
    setView(mTableView_);
}

void VKYouTubeShareController::viewDidLoad()
{
    navigationItem().titleView = AccountScreenParts::navigationTitleLabel("YouTube");
    navigationItem().leftBarButtonItem
        = AccountScreenParts::backButtonItem(platform::weakCallback(self(), &VKYouTubeShareController::goBack));
}

void VKYouTubeShareController::viewWillDisappear(bool)
{
    auto& defaults = platform::UserDefaults::standard();
    if (!mUserName_->text().empty())
        defaults.setObjectForKey(platform::Value(mUserName_->text()), VKSettingsKeys::YTUsername);
    if (!mUserPassword_->text().empty())
        defaults.setObjectForKey(platform::Value(mUserPassword_->text()), VKSettingsKeys::YTUserPassword);
}

void VKYouTubeShareController::goBack()
{
    mVideoDescription_->resignFirstResponder();
    AccountScreenParts::leave(*this);
}

void VKYouTubeShareController::switchAction()
{
    mVideoIsPrivate_ = privateSwitch_->isOn();
}

// Typing.

void VKYouTubeShareController::textFieldDidBeginEditing(platform::TextField& field)
{
    if (&field == mUserName_.get())
        mShareButton_->setEnabled(!mUserPassword_->text().empty());
    else if (&field == mUserPassword_.get())
        mShareButton_->setEnabled(!mUserName_->text().empty());
}

void VKYouTubeShareController::textFieldDidEndEditing(platform::TextField&)
{
    mShareButton_->setEnabled(!mUserName_->text().empty() && !mUserPassword_->text().empty());
}

bool VKYouTubeShareController::textFieldShouldReturn(platform::TextField& field)
{
    field.resignFirstResponder();
    mTableView_->setContentOffset({ 0, 0 }, true);
    return true;
}

// Sharing.

platform::Dictionary VKYouTubeShareController::uploadInfo() const
{
    auto source = VKDataSource::sharedDataSource();
    platform::Dictionary info;
    info.set(VKYouTubeUploader::UserName, platform::Value(mUserName_->text()));
    info.set(VKYouTubeUploader::UserPassword, platform::Value(mUserPassword_->text()));
    const std::string title = trimmed(mVideoTitile_->text());
    info.set(VKYouTubeUploader::VTitle, platform::Value(title.empty() ? platform::localizedString("Title") : title));
    const std::string description = trimmed(mVideoDescription_->text());
    info.set(VKYouTubeUploader::VDescription,
        platform::Value(description.empty() ? platform::localizedString("Description") : description));
    info.set(VKYouTubeUploader::VPrivate, platform::Value(mVideoIsPrivate_));
    platform::Array tags;
    for (const auto& tag : source->getAllTagsOfMedia(mActivePhotoId_).value_or(std::vector<std::string>()))
        tags.emplace_back(tag);
    if (tags.empty())
        tags.emplace_back("Quorvel");
    info.set(VKYouTubeUploader::VTags, platform::Value(std::move(tags)));
    const auto [latitude, longitude] = source->getLocationForMedia(mActivePhotoId_);
    info.set(VKYouTubeUploader::VGeoTags,
        platform::Value(platform::Dictionary {
            { VKYouTubeUploader::VLatitude, platform::Value(latitude) },
            { VKYouTubeUploader::VLongitude, platform::Value(longitude) } }));
    auto media = source->getMediaforID(mActivePhotoId_);
    info.set(VKYouTubeUploader::VFilePath, platform::Value(media ? media->getAbsouluteMediaPath().string() : ""));
    return info;
}

void VKYouTubeShareController::share()
{
    if (mUserName_->text().empty() || mUserPassword_->text().empty()) {
        AccountScreenParts::showAlert("", "Login Error");
        return;
    }
    mUploadInfo_ = uploadInfo();
    mYTUploader_->setMUploadInfo(mUploadInfo_);
    platform::Thread::detach([uploader = mYTUploader_] {
        platform::Thread::setName("YouTube upload");
        uploader->shareVideo();
    });
    displayProgress();
}

void VKYouTubeShareController::displayProgress()
{
    auto progress = AccountScreenParts::showProgressAlert(self(), 0);
    mCancelAlertView_ = progress.alert;
    mProgressView_ = progress.progressView;
}

void VKYouTubeShareController::updateProgress(float progress)
{
    if (mProgressView_)
        mProgressView_->setProgress(progress);
}

void VKYouTubeShareController::cancelUpload()
{
    mYTUploader_->cancelUpload();
}

void VKYouTubeShareController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int)
{
    if (alert.tag() != AccountScreenParts::progressAlertTag || &alert != mCancelAlertView_.get())
        return;
    cancelUpload();
    mCancelAlertView_.reset();
    mProgressView_.reset();
}

void VKYouTubeShareController::hasDeliveredByteCountOfTotalByteCount(std::uint64_t delivered, std::uint64_t total)
{
    const float progress = total == 0 ? 1.0f : static_cast<float>(delivered) / static_cast<float>(total);
    std::weak_ptr<VKYouTubeShareController> weak = self();
    platform::RunLoop::main().post([weak, progress] {
        if (auto screen = weak.lock())
            screen->updateProgress(progress);
    });
}

void VKYouTubeShareController::uploadfinishedWithError(const std::optional<GDataError>& error)
{
    std::weak_ptr<VKYouTubeShareController> weak = self();
    platform::RunLoop::main().post([weak, error] {
        if (auto screen = weak.lock())
            screen->showOutcome(error);
    });
}

void VKYouTubeShareController::showOutcome(const std::optional<GDataError>& error)
{
    // A Cancel pressed while this report was on its way wins: no outcome is shown.
    if (!mCancelAlertView_)
        return;
    auto alert = std::move(mCancelAlertView_);
    mCancelAlertView_.reset();
    mProgressView_.reset();
    alert->setTag(-AccountScreenParts::progressAlertTag);
    if (alert->isVisible())
        alert->dismissWithClickedButtonIndex(0, false);
    AccountScreenParts::showAlert("", outcomeMessage(error), self());
}
