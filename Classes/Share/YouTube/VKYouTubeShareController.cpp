/*
 * Runs the YouTube share form, a grouped table of three sections: the account, the video's title,
 * description and Private switch, and a Share button. Cells are built once when first asked for
 * and kept in cells_, so each field member exists only after its row has been shown. Share gathers
 * the form into a dictionary, hands it to the uploader and runs the upload on a detached thread.
 * The uploader's progress and outcome reports arrive on that thread and are posted to the main run
 * loop through a weak pointer. The progress alert's Cancel stops the upload, and a finished upload
 * replaces that alert with its outcome.
 */
#include "Classes/Share/YouTube/VKYouTubeShareController.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/AccountScreenParts.h"
#include "Clients/ServiceSettings.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextView.h"

#include <cstdlib>

namespace {

std::string stored(std::string_view key)
{
    return platform::UserDefaults::standard().stringForKey(key).value_or("");
}

}

std::shared_ptr<VKYouTubeShareController> VKYouTubeShareController::initWithNibNameBundle()
{
    // The screen is built through make_shared because self() relies on shared_from_this; the
    // uploader is given the screen so it can report back.
    auto screen = std::make_shared<VKYouTubeShareController>();
    screen->mYTUploader_ = std::make_shared<VKYouTubeUploader>(screen);
    return screen;
}

VKYouTubeShareController::VKYouTubeShareController() = default;

std::shared_ptr<VKYouTubeShareController> VKYouTubeShareController::self()
{
    // This is valid only once a shared_ptr owns the screen, as initWithNibNameBundle ensures.
    return std::static_pointer_cast<VKYouTubeShareController>(shared_from_this());
}

std::string VKYouTubeShareController::outcomeMessage(const std::optional<GDataError>& error)
{
    if (!error)
        return platform::localizedString("Video Uploaded successfully.");
    // The sign is dropped, so -401 and 401 both read as an authentication failure; other errors
    // show their own description.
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
    const platform::Rect screen = platform::Screen::mainScreen().applicationFrame();
    // The navigation bar's height is taken off so the root view fits below the bar.
    auto root = platform::View::create({ 0, 0, screen.width(), screen.height() - platform::NavigationBar::height });
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    setView(root);
}

void VKYouTubeShareController::viewDidLoad()
{
    navigationItem().titleView = AccountScreenParts::navigationTitleLabel("YouTube");
    navigationItem().leftBarButtonItem = AccountScreenParts::backButtonItem(
        platform::weakCallback(self(), &VKYouTubeShareController::goBack));
    configureTableView();
}

void VKYouTubeShareController::configureTableView()
{
    // The guard keeps a second call from adding a second table.
    if (mTableView_)
        return;
    mTableView_ = platform::TableView::create({ 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    mTableView_->setDelegate(self());
    mTableView_->setDataSource(self());
    mTableView_->setRowHeight(rowHeight);
    mTableView_->reloadData();
    view()->addSubview(mTableView_);
}

// The form: the account (name, password); the video (title, description, Private); Share.

int VKYouTubeShareController::numberOfSectionsInTableView(platform::TableView&)
{
    return 3;
}

int VKYouTubeShareController::tableViewNumberOfRowsInSection(platform::TableView&, int section)
{
    constexpr int rows[] = { 2, 3, 1 };
    // The account section has two rows, the video section three and the share section one; any
    // other section is empty.
    return section >= 0 && section < 3 ? rows[section] : 0;
}

std::optional<double> VKYouTubeShareController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    if (path.section == 1 && path.row == 1)
        return descriptionRowHeight;
    if (path.section == 1 && path.row == 2)
        return privateRowHeight;
    return rowHeight;
}

std::shared_ptr<platform::TableViewCell> VKYouTubeShareController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    // Each cell is made and filled once, then reused, so typed text survives scrolling, and the
    // field members stay null until their row is first asked for.
    auto& cell = cells_[path];
    if (!cell) {
        cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, "");
        cell->setSelectedBackgroundView(nullptr);
        fillCell(*cell, path);
    }
    return cell;
}

void VKYouTubeShareController::fillCell(platform::TableViewCell& cell, platform::IndexPath path)
{
    auto& content = *cell.contentView();
    if (path.section == 0 && path.row == 0) {
        mUserName_ = makeField("Username");
        if (auto name = stored(VKSettingsKeys::YTUsername); !name.empty())
            mUserName_->setText(name);
        content.addSubview(mUserName_);
    } else if (path.section == 0 && path.row == 1) {
        mUserPassword_ = makeField("Password");
        mUserPassword_->setSecureTextEntry(true);
        if (auto password = stored(VKSettingsKeys::YTUserPassword); !password.empty())
            mUserPassword_->setText(password);
        content.addSubview(mUserPassword_);
    } else if (path.section == 1 && path.row == 0) {
        mVideoTitile_ = makeField("Title");
        content.addSubview(mVideoTitile_);
    } else if (path.section == 1 && path.row == 1) {
        fillDescriptionCell(content);
    } else if (path.section == 1 && path.row == 2) {
        fillPrivateCell(content);
    } else if (path.section == 2) {
        fillShareCell(content);
    }
}

std::shared_ptr<platform::TextField> VKYouTubeShareController::makeField(const char* placeholder)
{
    const int height = static_cast<int>(mTableView_->rowHeight());
    // The field is centred vertically with integer division: a 44-point row gives y = (44 - 26) /
    // 2 = 9.
    auto field = platform::TextField::create({ 5, static_cast<double>((height - 26) / 2), 290, 26 });
    field->setBackgroundColor(std::nullopt);
    field->setTextAlignment(platform::TextAlignment::Left);
    field->setPlaceholder(platform::localizedString(placeholder));
    field->setAccessibilityLabel(platform::localizedString(placeholder));
    field->setDelegate(self());
    return field;
}

namespace {

std::shared_ptr<platform::Label> rowLabel(const platform::Rect& frame, const std::string& key)
{
    auto label = platform::Label::create(frame);
    label->setFont(platform::Font::boldSystemFont(18));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBackgroundColor(std::nullopt);
    label->setText(platform::localizedString(key) + ":");
    return label;
}

}

void VKYouTubeShareController::fillDescriptionCell(platform::View& content)
{
    content.addSubview(rowLabel({ 5, 0, 180, 30 }, "Description"));
    mVideoDescription_ = platform::TextView::create({ 0, 26, 300, 100 });
    mVideoDescription_->setFont(platform::Font::systemFont(18));
    mVideoDescription_->setBackgroundColor(std::nullopt);
    mVideoDescription_->setAccessibilityLabel(platform::localizedString("Description"));
    mVideoDescription_->setDelegate(self());
    content.addSubview(mVideoDescription_);
}

void VKYouTubeShareController::fillPrivateCell(platform::View& content)
{
    content.addSubview(rowLabel({ 5, 12, 170, 26 }, "Private"));
    privateSwitch_ = platform::Switch::create({ 197, 10 });
    privateSwitch_->setAccessibilityLabel(platform::localizedString("Private"));
    privateSwitch_->addAction(
        platform::weakCallback(self(), &VKYouTubeShareController::switchAction), platform::ControlEvents::ValueChanged);
    content.addSubview(privateSwitch_);
}

void VKYouTubeShareController::fillShareCell(platform::View& content)
{
    mShareButton_ = platform::Button::create(platform::ButtonType::RoundedRect, { 0, 0, 300, 45 });
    const std::string title = platform::localizedString("Share");
    mShareButton_->setTitle(title, platform::ControlState::Normal);
    mShareButton_->setTitleColor(platform::Color { 0, 0, 0, 1 }, platform::ControlState::Normal);
    mShareButton_->setTitleColor(platform::Color { 0.6, 0.6, 0.6, 1 }, platform::ControlState::Disabled);
    mShareButton_->setAccessibilityLabel(title);
    mShareButton_->addAction(
        platform::weakCallback(self(), &VKYouTubeShareController::share), platform::ControlEvents::TouchUpInside);
    // The share row may be built before the account rows, so missing fields count as empty; Share
    // starts enabled only when both hold text.
    const bool accountGiven = mUserName_ && !mUserName_->text().empty() && mUserPassword_
        && !mUserPassword_->text().empty();
    mShareButton_->setEnabled(accountGiven);
    content.addSubview(mShareButton_);
}

void VKYouTubeShareController::viewWillDisappear(bool)
{
    // An account the settings cannot hold is used for this screen's uploads and not kept.
    if (!mUserName_->text().empty())
        (void)VKSettingValues::storeText(VKSettingsKeys::YTUsername, mUserName_->text());
    if (!mUserPassword_->text().empty())
        (void)VKSettingValues::storeText(VKSettingsKeys::YTUserPassword, mUserPassword_->text());
}

void VKYouTubeShareController::goBack()
{
    mVideoDescription_->resignFirstResponder();
    AccountScreenParts::leave(*this);
}

void VKYouTubeShareController::textViewEditingDone()
{
    mVideoDescription_->resignFirstResponder();
}

void VKYouTubeShareController::switchAction()
{
    mVideoIsPrivate_ = privateSwitch_->isOn();
}

// Typing.

void VKYouTubeShareController::textFieldDidBeginEditing(platform::TextField& field)
{
    // While one account field is being edited, the button follows the other field;
    // textFieldDidEndEditing then sets the full state.
    if (&field == mUserName_.get())
        mShareButton_->setEnabled(!mUserPassword_->text().empty());
    else if (&field == mUserPassword_.get())
        mShareButton_->setEnabled(!mUserName_->text().empty());
    else if (&field == mVideoDescription_.get())
        AccountScreenParts::descriptionDidBeginEditing(*this, *mTableView_, descriptionScroll,
            platform::weakCallback(self(), &VKYouTubeShareController::textViewEditingDone));
}

void VKYouTubeShareController::textFieldDidEndEditing(platform::TextField& field)
{
    if (&field == mVideoDescription_.get()) {
        AccountScreenParts::descriptionDidEndEditing(*this, *mTableView_);
        return;
    }
    // After either account field is edited, Share is enabled only when both hold text.
    mShareButton_->setEnabled(!mUserName_->text().empty() && !mUserPassword_->text().empty());
}

bool VKYouTubeShareController::textFieldShouldReturn(platform::TextField& field)
{
    field.resignFirstResponder();
    // The form scrolls back to the top, undoing any scroll made for the description.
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
    const std::string title = trimmedText(mVideoTitile_->text());
    // An empty or whitespace-only title is sent as the localized word "Title"; the description
    // below falls back the same way.
    info.set(VKYouTubeUploader::VTitle, platform::Value(title.empty() ? platform::localizedString("Title") : title));
    const std::string description = trimmedText(mVideoDescription_->text());
    info.set(VKYouTubeUploader::VDescription,
        platform::Value(description.empty() ? platform::localizedString("Description") : description));
    info.set(VKYouTubeUploader::VPrivate, platform::Value(mVideoIsPrivate_));
    platform::Array tags;
    for (const auto& tag : source->getAllTagsOfMedia(mActivePhotoId_).value_or(std::vector<std::string>()))
        tags.emplace_back(tag);
    // A medium without tags is sent with one fixed tag, never with an empty list.
    if (tags.empty())
        tags.emplace_back("Quorvel");
    info.set(VKYouTubeUploader::VTags, platform::Value(std::move(tags)));
    const auto [latitude, longitude] = source->getLocationForMedia(mActivePhotoId_);
    info.set(VKYouTubeUploader::VGeoTags,
        platform::Value(platform::Dictionary { { VKYouTubeUploader::VLatitude, platform::Value(latitude) },
            { VKYouTubeUploader::VLongitude, platform::Value(longitude) } }));
    auto media = source->getMediaforID(mActivePhotoId_);
    // A medium missing from the store gives an empty file path.
    info.set(VKYouTubeUploader::VFilePath, platform::Value(media ? media->getAbsouluteMediaPath().string() : ""));
    return info;
}

void VKYouTubeShareController::share()
{
    // The account is checked again here, since the button's state follows editing events only.
    if (mUserName_->text().empty() || mUserPassword_->text().empty()) {
        AccountScreenParts::showAlert("", "Login Error");
        return;
    }
    mUploadInfo_ = uploadInfo();
    mYTUploader_->setMUploadInfo(mUploadInfo_);
    // The thread holds its own reference to the uploader, so the uploader lives for the whole
    // upload even if the screen goes.
    bool started = platform::Thread::detach([uploader = mYTUploader_] {
        platform::Thread::setName("YouTube upload");
        uploader->shareVideo();
    });
    if (!started) {
        // Nothing was sent: the person is told so and may try again.
        AccountScreenParts::showAlert(
            "", platform::localizedString("An unknown error occurred. Please resubmit the request."), self());
        return;
    }
    // The progress alert appears only once the thread has started, so a failed start leaves no
    // alert open.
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
    // The progress view is null after Cancel or an outcome, so late progress reports are dropped.
    if (mProgressView_)
        mProgressView_->setProgress(progress);
}

void VKYouTubeShareController::cancelUpload()
{
    mYTUploader_->cancelUpload();
}

void VKYouTubeShareController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int)
{
    // Only the progress alert currently shown counts as a Cancel.
    if (alert.tag() != AccountScreenParts::progressAlertTag || &alert != mCancelAlertView_.get())
        return;
    cancelUpload();
    mCancelAlertView_.reset();
    mProgressView_.reset();
}

void VKYouTubeShareController::hasDeliveredByteCountOfTotalByteCount(std::uint64_t delivered, std::uint64_t total)
{
    // For example, 25 of 100 bytes gives 0.25; a zero total reads as done.
    const float progress = total == 0 ? 1.0f : static_cast<float>(delivered) / static_cast<float>(total);
    std::weak_ptr<VKYouTubeShareController> weak = self();
    // The weak pointer lets a report for a closed screen do nothing.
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
    // The alert is taken out, so a later report finds none and shows nothing.
    auto alert = std::move(mCancelAlertView_);
    mCancelAlertView_.reset();
    mProgressView_.reset();
    // The negated tag makes the dismissal below fail the tag test in
    // alertViewClickedButtonAtIndex, so it does not cancel the finished upload.
    alert->setTag(-AccountScreenParts::progressAlertTag);
    if (alert->isVisible())
        alert->dismissWithClickedButtonIndex(0, false);
    AccountScreenParts::showAlert("", outcomeMessage(error), self());
}
