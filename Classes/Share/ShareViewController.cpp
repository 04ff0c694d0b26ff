/*
 * Runs the photo share screen: it builds the preview, the count, size and quality facts, one row
 * per service and the Upload and Mail buttons, then keeps each row in step with the service's
 * sign-in state and tick. Upload counts one job per photo per ticked service, hands the list and
 * the slider's quality to the shared upload queue and becomes its delegate. The queue's start,
 * end, error and cancel reports then drive the progress bar and the status line. Stop puts the
 * queue on hold while an alert asks, then stops or releases it. Mail checks the attachments' size,
 * encodes each photo and opens a composer.
 */
#include "Classes/Share/ShareViewController.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Share/NXFacebookManager.h"
#include "Classes/Share/NXShareServices.h"
#include "Classes/Share/NXUploadManager.h"
#include "Classes/Share/ShareAccountEvents.h"
#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/LocalizedFormat.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"

#include <cstdio>

namespace {

// Each fade, and the wait before the upload starts, lasts this long, so the progress overlay is
// fully shown before the first report.
constexpr double fadeDuration = 0.5;
constexpr double overlayAlpha = 0.8;
constexpr double dimmedAlpha = 0.5;
// The whole screen; the root view and every overlay share it, so an overlay covers all the
// controls.
const platform::Rect overlayFrame { 0, 0, 320, 436 };
const platform::Rect previewFrame { 16, 14, 120, 120 };
constexpr double capWidth = 3.0;
constexpr double barHeight = 12.0;
// Tags of the three progress bar pieces, used to find them again inside the progress overlay and
// to remove them before a new upload.
constexpr int rightCapTag = 1;
constexpr int leftCapTag = 2;
constexpr int centreTag = 3;

// Indexed by the NXUploadService value, so the order must match the enum, Facebook 0 through
// Picasa 3.
const char* const serviceNames[] = { "Facebook", "Twitter", "Flickr", "Picasa" };

// Looks the key up as a localised string; the keys used here are the English texts themselves.
std::string text(const char* key)
{
    return platform::localizedString(key);
}

std::shared_ptr<platform::Label> plainLabel(const platform::Rect& frame, double size, platform::Color colour)
{
    auto label = platform::Label::create(frame);
    label->setFont(platform::Font::boldSystemFont(size));
    label->setTextColor(colour);
    // No background colour, so the label shows whatever lies behind it.
    label->setBackgroundColor(std::nullopt);
    return label;
}

std::shared_ptr<platform::Button> textButton(const platform::Rect& frame, const std::string& title)
{
    auto button = platform::Button::create(platform::ButtonType::RoundedRect, frame);
    button->setTitle(title, platform::ControlState::Normal);
    // The title doubles as the accessibility label.
    button->setAccessibilityLabel(title);
    return button;
}

// The preview: the thumbnail with its stretch undone, fitted into the frame by the photo's own
// shape and centred.
std::optional<platform::Image> thumbnailPreview(VKMediaBase& media, platform::Size frame)
{
    auto thumbnail = rawThumbnailImage(media.getAbsouluteThumbnailPath());
    if (!thumbnail)
        return std::nullopt;
    const platform::Size size = media.getSize();
    // A photo with no width or height has no shape to fit by, so no preview is made and the caller
    // shows the placeholder.
    if (size.width <= 0 || size.height <= 0)
        return std::nullopt;
    auto context = platform::BitmapContext::createImageContext(frame, false, 1.0);
    if (!context)
        return std::nullopt;
    // The target rect comes from the photo's size, not the thumbnail's, which is what undoes a
    // thumbnail stored at another shape.
    context->drawImageInRect(*thumbnail, aspectFitRect(size.width, size.height, { 0, 0, frame.width, frame.height }));
    return context->makeImage();
}

}

std::shared_ptr<ShareViewController> ShareViewController::create()
{
    // Made with make_shared because self() relies on shared_from_this; a screen not owned by a
    // shared pointer cannot build its buttons or its account listener.
    auto screen = std::make_shared<ShareViewController>();
    return screen;
}

std::shared_ptr<ShareViewController> ShareViewController::self()
{
    return std::static_pointer_cast<ShareViewController>(shared_from_this());
}

bool ShareViewController::sharePhotos(std::vector<MediaID> mediaIds)
{
    // Only stores the list; the count, size and preview are read from it in viewDidLoad, so a list
    // set after the view has loaded is not shown.
    mUploadPhotoList_ = std::move(mediaIds);
    return true;
}

bool ShareViewController::share(MediaID mediaId)
{
    return sharePhotos({ mediaId });
}

std::optional<std::string> ShareViewController::sizeText(double bytes)
{
    static const char* const formats[] = { "%4.2f KB", "%4.2f MB", "%4.2f GB" };
    // Divides by 1024 at most three times while the value is above 1024; e.g. 3,500,000 bytes
    // becomes 3417.97 and then 3.34, two divisions, shown as "3.34 MB". Past three divisions the
    // value stays in GB however large.
    int divisions = 0;
    while (bytes > 1024.0 && divisions < 3) {
        bytes /= 1024.0;
        ++divisions;
    }
    // 1024 bytes or less yields nothing, and the caller keeps showing "-".
    if (divisions == 0)
        return std::nullopt;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, formats[divisions - 1], bytes);
    return std::string(buffer);
}

std::string ShareViewController::uploadErrorMessage(const NXUploadErrorReport& report)
{
    // The platform reports a lost network as -1009; the services' own clients as 1009.
    const int code = report.error.code == -1009 ? 1009 : report.error.code;
    struct Row {
        NXUploadService from;
        int code;
        const char* message;
    };
    // Looked up by service and normalised code, the first matching row winning; the same code can
    // mean different things per service, e.g. 6 is a missing file for Twitter but an upload limit
    // for Flickr.
    static const Row rows[] = {
        { NXUploadServiceFacebook, 321, "Facebook album is full." },
        { NXUploadServiceFacebook, 325, "Pending unapproved photos on Facebook." },
        { NXUploadServiceFacebook, 102, "Facebook session timeout. Please login again to continue." },
        { NXUploadServiceFacebook, 450, "Facebook session timeout. Please login again to continue." },
        { NXUploadServiceFacebook, 1009, "Upload failed due to network error." },
        { NXUploadServiceTwitter, 1, "Upload failed due to network error." },
        { NXUploadServiceTwitter, 3, "Upload failed due to network error." },
        { NXUploadServiceTwitter, 2, "Twitter session timeout. Please resubmit the request." },
        { NXUploadServiceTwitter, 6, "The file you are trying to upload might be missing or corrupted." },
        { NXUploadServiceFlickr, 6, "Unable to complete upload. Photo upload limit exceeded on Flickr." },
        { NXUploadServiceFlickr, 98, "Flickr session timeout. Please login again to continue." },
        { NXUploadServiceFlickr, 1009, "Upload failed due to network error." },
    };
    // Twitter's code 5 gets a formatted message carrying the raw code rather than a fixed row.
    if (report.from == NXUploadServiceTwitter && code == 5)
        return localizedFormat("Unable to upload due to internal error.", { std::int64_t { report.error.code } });
    for (const auto& row : rows)
        if (row.from == report.from && row.code == code)
            return text(row.message);
    // Any pair not listed, including every Picasa error, gets the generic text.
    return text("An unknown error occurred. Please resubmit the request.");
}

// Building the screen.

void ShareViewController::loadView()
{
    // Views added later draw on top: the background first, then the preview, facts, service rows
    // and buttons; the overlays are added in viewDidLoad, last of all, so they cover everything.
    auto root = platform::View::create(overlayFrame);
    mBackgroundImageView_ = platform::ImageView::create(overlayFrame);
    mBackgroundImageView_->setBackgroundColor(platform::Color { 0.13, 0.14, 0.17, 1 });
    root->addSubview(mBackgroundImageView_);
    buildPreview(*root);
    buildFacts(*root);
    buildServiceRows(*root);
    buildButtons(*root);
    setView(root);
}

void ShareViewController::buildPreview(platform::View& root)
{
    // The second frame sits 6 points right and down and is added first, so it peeks out from
    // behind the main preview; showPreview shows it only for two or more photos.
    mUploadImagePreviewTwo_ = platform::ImageView::create(previewFrame.offsetBy(6, 6));
    mUploadImagePreviewTwo_->setBackgroundColor(platform::Color { 0.85, 0.85, 0.88, 1 });
    mUploadImagePreviewTwo_->setAccessibilityLabel("Second Preview");
    root.addSubview(mUploadImagePreviewTwo_);
    mUploadImagePreviewOne_ = platform::ImageView::create(previewFrame);
    mUploadImagePreviewOne_->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    mUploadImagePreviewOne_->setAccessibilityLabel("Preview");
    root.addSubview(mUploadImagePreviewOne_);
}

void ShareViewController::buildFacts(platform::View& root)
{
    const platform::Color grey { 0.62, 0.63, 0.68, 1 };
    const platform::Color white { 1, 1, 1, 1 };
    auto photos = plainLabel({ 160, 18, 150, 18 }, 13, grey);
    photos->setText(text("Photos"));
    root.addSubview(photos);
    mNoOfImageLabel_ = plainLabel({ 160, 36, 150, 26 }, 20, white);
    mNoOfImageLabel_->setAccessibilityLabel("Photo Count");
    root.addSubview(mNoOfImageLabel_);
    auto size = plainLabel({ 160, 72, 150, 18 }, 13, grey);
    size->setText(text("Size"));
    root.addSubview(size);
    mTotalSize_ = plainLabel({ 160, 90, 150, 26 }, 20, white);
    mTotalSize_->setAccessibilityLabel("Total Size");
    // Stays "-" unless updateTotalSize finds more than 1024 bytes.
    mTotalSize_->setText("-");
    root.addSubview(mTotalSize_);
    auto quality = plainLabel({ 16, 146, 288, 18 }, 13, grey);
    quality->setText(text("Quality"));
    root.addSubview(quality);
    mResolutionSlider_ = platform::Slider::create({ 16, 166, 288, 23 });
    mResolutionSlider_->setAccessibilityLabel("Quality");
    // Starts at 0.5; its value becomes the JPEG quality the queue encodes with when Upload is
    // tapped.
    mResolutionSlider_->setValue(0.5F);
    root.addSubview(mResolutionSlider_);
}

void ShareViewController::buildServiceRows(platform::View& root)
{
    using Action = void (ShareViewController::*)();
    // Both tables are indexed by service value, in enum order.
    const Action checkBoxes[] = { &ShareViewController::facebookCheckBox, &ShareViewController::twitterCheckBox,
        &ShareViewController::flickrCheckBox, &ShareViewController::picasaCheckBox };
    const Action signIns[] = { &ShareViewController::showFacebookLoginScreen,
        &ShareViewController::showTwitterLoginScreen, &ShareViewController::showFlickrLoginScreen,
        &ShareViewController::showPicasaLoginScreen };
    // Rows are 40 points apart: Facebook at 202, Twitter 242, Flickr 282, Picasa 322.
    double top = 202;
    for (auto service : NXUploadServicesInOrder) {
        const std::string name = serviceNames[service];
        auto& row = rows_[service];
        row.checkBox = platform::Button::create(platform::ButtonType::Custom, { 16, top, 36, 36 });
        row.checkBox->setImage(platform::BundleImages::named("NoTick.png"), platform::ControlState::Normal);
        row.checkBox->setAccessibilityLabel("Select " + name);
        // Check box and name start disabled; createControlButtons or didLogin enable them once the
        // service is signed in.
        row.checkBox->setEnabled(false);
        row.checkBox->addAction(
            platform::weakCallback(self(), checkBoxes[service]), platform::ControlEvents::TouchUpInside);
        row.label = platform::Button::create(platform::ButtonType::Custom, { 60, top, 140, 36 });
        row.label->setTitle(text(serviceNames[service]), platform::ControlState::Normal);
        row.label->setTitleColor(platform::Color { 1, 1, 1, 1 }, platform::ControlState::Normal);
        row.label->setTitleColor(platform::Color { 0.5, 0.5, 0.55, 1 }, platform::ControlState::Disabled);
        row.label->setEnabled(false);
        row.signIn = platform::Button::create(platform::ButtonType::Custom, { 214, top + 4, 90, 28 });
        row.signIn->setImage(platform::BundleImages::named("SignIn.png"), platform::ControlState::Normal);
        row.signIn->setAccessibilityLabel(name + " Sign In");
        row.signIn->addAction(platform::weakCallback(self(), signIns[service]), platform::ControlEvents::TouchUpInside);
        for (const auto& view : { row.checkBox, row.label, row.signIn })
            root.addSubview(view);
        // Only Twitter and Picasa get a button over the name, added after it so it lies on top;
        // tapping the name then opens the sign-in screen, and enableLogin turns it off once signed
        // in.
        if (service == NXUploadServiceTwitter || service == NXUploadServicePicasa) {
            row.login = platform::Button::create(platform::ButtonType::Custom, row.label->frame());
            row.login->setAccessibilityLabel("Sign in to " + name);
            row.login->addAction(
                platform::weakCallback(self(), signIns[service]), platform::ControlEvents::TouchUpInside);
            root.addSubview(row.login);
        }
        top += 40;
    }
}

void ShareViewController::buildButtons(platform::View& root)
{
    mUploadButton_ = textButton({ 16, 372, 138, 44 }, text("Upload"));
    // Disabled until at least one service is ticked.
    mUploadButton_->setEnabled(false);
    mUploadButton_->addAction(
        platform::weakCallback(self(), &ShareViewController::uploadPhotos), platform::ControlEvents::TouchUpInside);
    root.addSubview(mUploadButton_);
    mMailButton_ = textButton({ 166, 372, 138, 44 }, text("Mail"));
    mMailButton_->addAction(
        platform::weakCallback(self(), &ShareViewController::email), platform::ControlEvents::TouchUpInside);
    root.addSubview(mMailButton_);
}

std::shared_ptr<platform::View> ShareViewController::makeOverlay(const char* label)
{
    auto overlay = platform::View::create(overlayFrame);
    overlay->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    // Each overlay starts invisible and is shown by fading its alpha up.
    overlay->setAlpha(0);
    overlay->setAccessibilityLabel(label);
    return overlay;
}

void ShareViewController::buildOverlays(platform::View& root)
{
    mUploadProgressView_ = makeOverlay("Upload Progress");
    mUploadProgressIndicatorView_ = platform::View::create({ 28, 286, 264, 110 });
    mUploadProgressIndicatorView_->setBackgroundColor(platform::Color { 0.2, 0.21, 0.25, 1 });
    mUploadProgressView_->addSubview(mUploadProgressIndicatorView_);
    mUploadStatus_ = plainLabel({ 40, 300, 240, 24 }, 15, platform::Color { 1, 1, 1, 1 });
    mUploadStatus_->setTextAlignment(platform::TextAlignment::Center);
    mUploadStatus_->setAccessibilityLabel("Upload Status");
    mUploadProgressView_->addSubview(mUploadStatus_);
    // Stop only asks; cancelUpload puts the queue on hold and shows the question.
    auto stop = textButton({ 110, 352, 100, 34 }, text("Stop"));
    stop->addAction(
        platform::weakCallback(self(), &ShareViewController::cancelUpload), platform::ControlEvents::TouchUpInside);
    mUploadProgressView_->addSubview(stop);

    mMailAttachmentView_ = makeOverlay("Mail Activity");
    mMailActivityIndicator_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    mMailActivityIndicator_->setCenter({ 160, 200 });
    mMailAttachmentView_->addSubview(mMailActivityIndicator_);
    mUploadCancellingView_ = makeOverlay("Stopping Upload");
    mUploadCancellingActivityIndicator_ = platform::ActivityIndicatorView::create(
        platform::ActivityIndicatorViewStyle::WhiteLarge);
    mUploadCancellingActivityIndicator_->setCenter({ 160, 200 });
    mUploadCancellingView_->addSubview(mUploadCancellingActivityIndicator_);
    // The mail and stopping overlays share one layout: a large spinner at the centre with a
    // caption below it.
    for (const auto& [overlay, caption] : { std::pair { mMailAttachmentView_, "Preparing mail" },
             std::pair { mUploadCancellingView_, "Stopping upload" } }) {
        auto line = plainLabel({ 0, 236, 320, 24 }, 15, platform::Color { 1, 1, 1, 1 });
        line->setTextAlignment(platform::TextAlignment::Center);
        line->setText(text(caption));
        overlay->addSubview(line);
    }
    // Added last and in this order, so the stopping overlay lies above the mail overlay and both
    // lie above the progress overlay.
    for (const auto& overlay : { mUploadProgressView_, mMailAttachmentView_, mUploadCancellingView_ })
        root.addSubview(overlay);
}

void ShareViewController::viewDidLoad()
{
    // The accounts keep their listener weakly, so the screen holds it in events_; the Facebook
    // manager, the resumed sessions and the account screens all get this same one.
    events_ = std::make_shared<ShareAccountEvents>(self());
    NXFacebookManager::sharedManager()->adoptDelegate(events_);
    buildOverlays(*view());
    setTitle(text("Share"));
    // updateTotalSize reads the first photo, so it is skipped for an empty list.
    if (!mUploadPhotoList_.empty())
        updateTotalSize();
    // Mail is offered only for up to maxMailPhotos photos.
    mMailButton_->setEnabled(mUploadPhotoList_.size() <= maxMailPhotos);
    showPreview();
    customizeQualitySlider();
    mNoOfImageLabel_->setText(std::to_string(mUploadPhotoList_.size()));

    auto container = platform::View::create({ 0, 0, 66, 44 });
    auto done = platform::Button::create(platform::ButtonType::Custom, { 0, 6, 66, 32 });
    done->setImage(platform::BundleImages::named("Done.png"), platform::ControlState::Normal);
    done->setAccessibilityLabel(text("Done"));
    done->addAction(
        platform::weakCallback(self(), &ShareViewController::goBack), platform::ControlEvents::TouchUpInside);
    container->addSubview(done);
    doneButton_ = done;
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(container);
    if (auto navigation = navigationController()) {
        navigation->navigationBar().setBarStyle(platform::BarStyle::Black);
        navigation->setNavigationBarHidden(false, false);
    }
    // Rows take the saved sign-in state before sessions are resumed, so a resumed login's didLogin
    // lands on rows that are already set.
    createControlButtons();
    resumeSessions();
}

void ShareViewController::updateTotalSize()
{
    auto first = VKDataSource::sharedDataSource()->getMediaforID(mUploadPhotoList_.front());
    // The total is an estimate, the first photo's file size times the photo count; e.g. a
    // 2,000,000-byte first file and 3 photos give 6,000,000 bytes, shown as "5.72 MB". A missing
    // photo or unknown size counts as 0 and leaves "-".
    const auto bytes = first ? platform::FileManager::fileSize(first->getAbsouluteMediaPath()) : std::nullopt;
    const double total = static_cast<double>(bytes.value_or(0)) * static_cast<double>(mUploadPhotoList_.size());
    mTotalSizeInBytes_ = static_cast<float>(total);
    if (auto shown = sizeText(total))
        mTotalSize_->setText(*shown);
}

void ShareViewController::showPreview()
{
    mUploadImagePreviewOne_->setHidden(mUploadPhotoList_.empty());
    mUploadImagePreviewTwo_->setHidden(mUploadPhotoList_.size() < 2);
    if (mUploadPhotoList_.empty())
        return;
    auto first = VKDataSource::sharedDataSource()->getMediaforID(mUploadPhotoList_.front());
    auto preview = first ? thumbnailPreview(*first, previewFrame.size) : std::nullopt;
    // Records whether the fallback image is shown in place of a real preview.
    previewIsPlaceholder_ = !preview;
    mUploadImagePreviewOne_->setImage(preview ? preview : platform::BundleImages::named("ImageNotReadyBorderLess.png"));
}

void ShareViewController::customizeQualitySlider()
{
    mResolutionSlider_->setBackgroundColor(std::nullopt);
    mResolutionSlider_->setThumbImage(platform::BundleImages::named("SquareSliderButton.png"));
    const auto track = platform::BundleImages::named("sliderline_Right.png");
    // The same track image on both sides of the thumb, stretched with a 10-point cap, so the track
    // looks the same left and right of it.
    mResolutionSlider_->setMinimumTrackImage(track, 10);
    mResolutionSlider_->setMaximumTrackImage(track, 10);
}

void ShareViewController::createControlButtons()
{
    // Restores each row from the service's saved state: a service that can upload is ticked and
    // enables Upload, check box and name follow sign-in, and the Twitter and Picasa name buttons
    // are live only while signed out. Upload is never disabled here, only left as buildButtons set
    // it.
    for (auto service : NXUploadServicesInOrder) {
        const auto& access = NXShareServices::access(service);
        if (access.canUpload()) {
            showTick(service, true);
            mUploadButton_->setEnabled(true);
        }
        rows_[service].checkBox->setEnabled(access.isSignedIn());
        rows_[service].label->setEnabled(access.isSignedIn());
        enableLogin(service, !access.isSignedIn());
    }
}

void ShareViewController::resumeSessions()
{
    auto application = PelmoAppDelegate::appDelegate();
    if (!application || !application->mShouldResumeSessions())
        return;
    // Not the upload order: Flickr's saved sign-in is taken up before Twitter's.
    constexpr NXUploadService resumeOrder[] = { NXUploadServiceFacebook, NXUploadServiceFlickr, NXUploadServiceTwitter,
        NXUploadServicePicasa };
    // Nothing is resumed without a network, but the flag is cleared either way, so later openings
    // of the screen do not try again.
    if (platform::Reachability::shared().internetConnectionStatus() != platform::NetworkStatus::NotReachable)
        for (auto service : resumeOrder)
            if (const auto& resume = NXShareServices::access(service).resumeSession)
                resume(events_);
    application->setMShouldResumeSessions(false);
}

void ShareViewController::viewWillAppear(bool)
{
    if (auto navigation = navigationController()) {
        navigation->navigationBar().setTranslucent(false);
        // Removes any view with tag 1 from the navigation controller's view before this screen
        // shows.
        if (auto spinner = navigation->view()->viewWithTag(1))
            spinner->removeFromSuperview();
    }
}

void ShareViewController::viewWillDisappear(bool)
{
    // Hidden at once, without a fade, so the mail overlay is not left over the screen when it is
    // shown again.
    mMailActivityIndicator_->stopAnimating();
    mMailAttachmentView_->setAlpha(0);
}

void ShareViewController::goBack()
{
    // Any Picasa request still out is cancelled before the screen is dismissed.
    if (const auto& cancel = NXShareServices::access(NXUploadServicePicasa).cancelRequest)
        cancel();
    if (auto navigation = navigationController())
        navigation->dismissModalViewController(true);
}

// Signing in.

void ShareViewController::showFacebookLoginScreen()
{
    showLoginScreen(NXUploadServiceFacebook);
}

void ShareViewController::showTwitterLoginScreen()
{
    showLoginScreen(NXUploadServiceTwitter);
}

void ShareViewController::showFlickrLoginScreen()
{
    showLoginScreen(NXUploadServiceFlickr);
}

void ShareViewController::showPicasaLoginScreen()
{
    showLoginScreen(NXUploadServicePicasa);
}

void ShareViewController::showLoginScreen(NXUploadService service)
{
    const auto& screen = NXShareServices::access(service).accountScreen;
    auto navigation = navigationController();
    // Each account screen gets the shared listener, so its sign-in results reach this screen
    // through ShareAccountEvents; without a navigation controller or a screen factory nothing is
    // shown.
    if (screen && navigation)
        navigation->pushViewController(screen(events_), true);
}

// Ticking the services.

void ShareViewController::facebookCheckBox()
{
    toggleService(NXUploadServiceFacebook);
}

void ShareViewController::twitterCheckBox()
{
    toggleService(NXUploadServiceTwitter);
}

void ShareViewController::flickrCheckBox()
{
    toggleService(NXUploadServiceFlickr);
}

void ShareViewController::picasaCheckBox()
{
    toggleService(NXUploadServicePicasa);
}

void ShareViewController::toggleService(NXUploadService service)
{
    auto& access = NXShareServices::access(service);
    // The new state is the opposite of the saved one; e.g. tapping a ticked Facebook unticks it
    // and saves canUpload false.
    const bool selecting = !access.canUpload();
    showTick(service, selecting);
    access.setCanUpload(selecting);
    // Upload is turned off only when no other service is still ticked; unticking Flickr while
    // Facebook stays ticked keeps it on.
    if (selecting)
        mUploadButton_->setEnabled(true);
    else if (!anyOtherServiceSelected(service))
        mUploadButton_->setEnabled(false);
}

void ShareViewController::showTick(NXUploadService service, bool ticked)
{
    rows_[service].checkBox->setImage(
        platform::BundleImages::named(ticked ? "Tick.png" : "NoTick.png"), platform::ControlState::Normal);
    // The selected state follows the image.
    rows_[service].checkBox->setSelected(ticked);
}

bool ShareViewController::anyOtherServiceSelected(NXUploadService service) const
{
    for (auto other : NXUploadServicesInOrder)
        if (other != service && NXShareServices::access(other).canUpload())
            return true;
    return false;
}

// What the account screens tell.

void ShareViewController::didLogin(NXUploadService service, bool showsSignOut)
{
    auto& row = rows_[service];
    mUploadButton_->setEnabled(true);
    showTick(service, true);
    row.checkBox->setEnabled(true);
    const auto& access = NXShareServices::access(service);
    access.setCanUpload(true);
    // setSignedIn is optional and is called only where the service provides it.
    if (access.setSignedIn)
        access.setSignedIn(true);
    enableLogin(service, false);
    // Picasa passes false: its name stays as it was and its button keeps the sign-in image.
    if (!showsSignOut)
        return;
    row.label->setEnabled(true);
    row.signIn->setImage(platform::BundleImages::named("Signout.png"), platform::ControlState::Normal);
}

void ShareViewController::didLogout(NXUploadService service)
{
    // anyOtherServiceSelected skips this service, so Upload goes off only when nothing else is
    // ticked, whatever this one's saved state.
    if (!anyOtherServiceSelected(service))
        mUploadButton_->setEnabled(false);
    NXShareServices::access(service).setCanUpload(false);
    rows_[service].checkBox->setEnabled(false);
    showTick(service, false);
    rows_[service].signIn->setImage(platform::BundleImages::named("SignIn.png"), platform::ControlState::Normal);
    enableLogin(service, true);
}

void ShareViewController::loginFailed(NXUploadService service)
{
    showTick(service, false);
    NXShareServices::access(service).setCanUpload(false);
    rows_[service].checkBox->setEnabled(false);
    rows_[service].label->setEnabled(false);
    enableLogin(service, true);
    rows_[service].signIn->setImage(platform::BundleImages::named("SignIn.png"), platform::ControlState::Normal);
}

void ShareViewController::enableLogin(NXUploadService service, bool enabled)
{
    if (const auto& login = rows_[service].login)
        login->setEnabled(enabled);
}

void ShareViewController::facebookDidLogin()
{
    didLogin(NXUploadServiceFacebook, true);
}

void ShareViewController::twitterDidLogin()
{
    didLogin(NXUploadServiceTwitter, true);
}

void ShareViewController::flickrDidLogin()
{
    didLogin(NXUploadServiceFlickr, true);
}

void ShareViewController::picasaDidLogin()
{
    // A Picasa login is acted on only while its check box is disabled, so a repeated notice does
    // not tick a service the user has since unticked.
    if (!rows_[NXUploadServicePicasa].checkBox->isEnabled())
        didLogin(NXUploadServicePicasa, false);
}

void ShareViewController::facebookDidLogout()
{
    didLogout(NXUploadServiceFacebook);
}

void ShareViewController::twitterDidLogout()
{
    didLogout(NXUploadServiceTwitter);
}

void ShareViewController::flickrDidLogout()
{
    didLogout(NXUploadServiceFlickr);
}

void ShareViewController::picasaDidLogout()
{
    didLogout(NXUploadServicePicasa);
}

// Nothing changes when Facebook sign-in is cancelled or Flickr's fails; the rows keep their state.
void ShareViewController::facebookCancel()
{
}

void ShareViewController::flickrLoginFailed()
{
}

void ShareViewController::picasaLoginFailed()
{
    showAlert(text("Login Error"), text("User ID or Password mismatch."));
    loginFailed(NXUploadServicePicasa);
}

void ShareViewController::twitterLoginFailedWithError(int code)
{
    // The reserved code fails without an alert; the rows are reset either way.
    if (code != NXTwitterErrors::ReservedLoginErrorCode)
        showAlert(text("Login Error"), text("User ID or Password mismatch."));
    loginFailed(NXUploadServiceTwitter);
}

void ShareViewController::networkError()
{
    showAlert(text("NETWORK_ALERT_TITLE"), text("NETWORK_ALERT_BODY"));
}

void ShareViewController::showAlert(const std::string& title, const std::string& message)
{
    // No alert delegate, so this alert's dismissal never reaches
    // alertViewDidDismissWithButtonIndex.
    platform::AlertView::create(title, message, {}, text("OK"))->show();
}

// Uploading.

void ShareViewController::uploadPhotos()
{
    // Done is disabled but keeps its current alpha while the run starts.
    setDoneEnabled(false, doneButton_ ? doneButton_->alpha() : 1.0);
    mAlert_.reset();
    mUploadCount_ = 0;
    // mCount_ is the photo number shown in the status line and starts at 1.
    mCount_ = 1;
    mCurrentUploadCount_ = 0;
    mNoOfLocations_ = 0;
    mUploadCompleted_ = false;
    const int photos = static_cast<int>(mUploadPhotoList_.size());
    // One job per photo per ticked service; e.g. 3 photos to Facebook and Flickr give
    // mUploadCount_ 6 and mNoOfLocations_ 2.
    for (auto service : NXUploadServicesInOrder) {
        if (NXShareServices::access(service).canUpload()) {
            mUploadCount_ += photos;
            ++mNoOfLocations_;
        }
    }
    mPendingUploadCount_ = mUploadCount_;
    clearPreviousUploadStatus();
    // Nothing ticked or no photos: the run ends at once and Done comes back, without touching the
    // queue.
    if (mNoOfLocations_ == 0 || mUploadCount_ == 0) {
        mUploadCompleted_ = true;
        setDoneEnabled(true, 1.0);
        return;
    }
    auto queue = NXUploadManager::sharedManager();
    // A previous stop's flag is cleared first; per the queue's rule, clearing only affects the
    // request about to be made.
    queue->setIsUploadCancelled(false);
    queue->setImageQuality(mResolutionSlider_->value());
    queue->setDelegate(self());
    showUploadProgressIndicator();
    // Drops any start still pending, then schedules doUpload after the fade so the overlay is
    // shown before the first report; uploadScheduled_ lets a stop in between cancel the start.
    uploadStart_.cancelAll();
    uploadScheduled_ = true;
    uploadStart_.after(fadeDuration, platform::weakCallback(self(), &ShareViewController::doUpload));
}

void ShareViewController::doUpload()
{
    // Cleared first, so from now on a stop goes through the queue instead of cancelling the timer.
    uploadScheduled_ = false;
    NXUploadManager::sharedManager()->uploadImagesWithDelegate(mUploadPhotoList_, self());
}

void ShareViewController::clearPreviousUploadStatus()
{
    // Removes the bar pieces a previous run left, since showUploadProgressIndicator adds new ones.
    for (int tag : { centreTag, rightCapTag, leftCapTag })
        if (auto piece = mUploadProgressView_->viewWithTag(tag))
            piece->removeFromSuperview();
}

void ShareViewController::showUploadProgressIndicator()
{
    if (mUploadCount_ == 0)
        return;
    // Each job moves the bar twice, on start and on end, so the step is half the bar over the job
    // count; 6 jobs make 12 steps of a twelfth each, reaching the full length when all have ended.
    mProgressStepLength_ = static_cast<float>(progressBarLength / (2.0 * mUploadCount_));
    mPendingUploadCount_ = mUploadCount_;
    const std::pair<const char*, int> pieces[] = { { "uploadingBlueRight.png", rightCapTag },
        { "uploadingBlueLeft.png", leftCapTag }, { "uploadingBlueCenter.png", centreTag } };
    for (const auto& [image, tag] : pieces) {
        // Pieces start with zero width at the bar's origin; placeProgressPieces sizes them as
        // reports arrive.
        auto piece = platform::ImageView::create({ progressBarX, progressBarY, 0, barHeight });
        piece->setImage(platform::BundleImages::named(image));
        piece->setTag(tag);
        mUploadProgressView_->addSubview(piece);
    }
    platform::Animation::beginAnimations("UploadProgress");
    platform::Animation::setAnimationDuration(fadeDuration);
    mUploadProgressView_->setAlpha(overlayAlpha);
    mUploadButton_->setAlpha(0);
    if (doneButton_)
        doneButton_->setAlpha(dimmedAlpha);
    platform::Animation::commitAnimations();
    mUploadStatus_->setText(text("Uploading…"));
}

void ShareViewController::requestDidStart()
{
    // Reports that arrive after the run has finished or been stopped are ignored.
    if (mUploadCompleted_)
        return;
    mProgressLength_ += mProgressStepLength_;
    updateUploadProgressIndicator();
}

void ShareViewController::requestDidEnd()
{
    // Also guards against more ends than were counted, so the pending count never goes below 0.
    if (mUploadCompleted_ || mPendingUploadCount_ == 0)
        return;
    --mPendingUploadCount_;
    ++mCurrentUploadCount_;
    // The shown photo number rises each time one end per ticked service has come in; with 2
    // services, ends 2, 4 and 6 raise mCount_ to 2, 3 and 4, and updateUploadProgressIndicator
    // caps it at the photo count.
    if (mNoOfLocations_ > 0 && mCurrentUploadCount_ % mNoOfLocations_ == 0)
        ++mCount_;
    mProgressLength_ += mProgressStepLength_;
    updateUploadProgressIndicator();
}

void ShareViewController::requestDidErrorOccured(const NXUploadErrorReport& report)
{
    // Only the first error of a run shows an alert; uploadPhotos resets mAlert_.
    if (!mAlert_) {
        mAlert_ = platform::AlertView::create(text("Upload Error"), uploadErrorMessage(report), self(), text("OK"));
        mAlert_->show();
    }
    auto queue = NXUploadManager::sharedManager();
    // Any error stops the whole request; setting pending to 0 makes the update below finish the
    // bar.
    queue->setIsUploadCancelled(true);
    queue->cancelOperations();
    mPendingUploadCount_ = 0;
    updateUploadProgressIndicator();
}

void ShareViewController::requestDidCancel()
{
    // Comes once every job of the stopped request has returned; only now does Done come back after
    // a stop, since showCancellingView left it off.
    mUploadCancellingActivityIndicator_->stopAnimating();
    setDoneEnabled(true, 1.0);
    fade(mUploadCancellingView_, 0);
}

void ShareViewController::placeProgressPieces()
{
    // The left cap sits just before the bar's start, the centre spans the progress so far and the
    // right cap follows its end.
    if (auto left = mUploadProgressView_->viewWithTag(leftCapTag))
        left->setFrame({ progressBarX - capWidth, progressBarY, capWidth, barHeight });
    if (auto centre = mUploadProgressView_->viewWithTag(centreTag))
        centre->setFrame({ progressBarX, progressBarY, mProgressLength_, barHeight });
    if (auto right = mUploadProgressView_->viewWithTag(rightCapTag))
        right->setFrame({ progressBarX + mProgressLength_, progressBarY, capWidth, barHeight });
}

void ShareViewController::updateUploadProgressIndicator()
{
    placeProgressPieces();
    // While jobs are pending only the status line changes, e.g. "Uploading 2 of 3".
    if (mPendingUploadCount_ != 0) {
        const int photos = static_cast<int>(mUploadPhotoList_.size());
        mUploadStatus_->setText(localizedFormat(
            "Uploading %d of %d", { std::int64_t { std::min(mCount_, photos) }, std::int64_t { photos } }));
        return;
    }
    // Done is re-enabled only if the run had not already been marked complete; after
    // showCancellingView it stays off until requestDidCancel.
    if (!mUploadCompleted_)
        setDoneEnabled(true, 1.0);
    mUploadCompleted_ = true;
    fade(mUploadProgressView_, 0);
    mProgressLength_ = 0;
    mProgressStepLength_ = 0;
    fade(mUploadButton_, 1);
    // Closes the stop question if it is still open when the run finishes.
    if (mUploadCancelAlert_)
        mUploadCancelAlert_->dismissWithClickedButtonIndex(-1, true);
}

void ShareViewController::fade(const std::shared_ptr<platform::View>& view, double alpha)
{
    platform::Animation::beginAnimations("ShareFade");
    platform::Animation::setAnimationDuration(fadeDuration);
    view->setAlpha(alpha);
    platform::Animation::commitAnimations();
}

void ShareViewController::setDoneEnabled(bool enabled, double alpha)
{
    if (navigationItem().rightBarButtonItem)
        navigationItem().rightBarButtonItem->setEnabled(enabled);
    if (!doneButton_)
        return;
    // doneButton_ was created as a button in viewDidLoad, so the cast holds.
    static_cast<platform::Button&>(*doneButton_).setEnabled(enabled);
    fade(doneButton_, alpha);
}

// Stopping.

void ShareViewController::cancelUpload()
{
    // While the question is open, jobs that reach their hold point wait in waitWhileOnHold before
    // sending; the answer releases or stops them.
    NXUploadManager::sharedManager()->setIsUploadOnHold(true);
    showUploadCancelAlert();
}

void ShareViewController::showUploadCancelAlert()
{
    // At most one stop question at a time; tapping Stop again only keeps the hold.
    if (mUploadCancelAlert_)
        return;
    // Cancel is button 0 and OK button 1; alertViewDidDismissWithButtonIndex stops the upload only
    // on 1.
    mUploadCancelAlert_ = platform::AlertView::create(
        "", text("Your upload will be stopped."), self(), text("Cancel"), { text("OK") });
    mUploadCancelAlert_->show();
}

void ShareViewController::alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex)
{
    auto queue = NXUploadManager::sharedManager();
    // The stop comes before the release, so that no held job wakes to send in between.
    if (&alert == mUploadCancelAlert_.get() && buttonIndex == 1) {
        queue->setIsUploadCancelled(true);
        queue->setIsUploadOnHold(false);
        queue->cancelOperations();
        // If doUpload has not run yet, no job exists and no requestDidCancel will come, so the
        // pending start is dropped and the run ends here with Done back; otherwise the stopping
        // overlay waits for the queue's cancel report.
        if (uploadScheduled_) {
            uploadStart_.cancelAll();
            uploadScheduled_ = false;
        } else if (!mUploadCompleted_) {
            showCancellingView();
        }
        mPendingUploadCount_ = 0;
        updateUploadProgressIndicator();
    }
    // Any dismissal releases the hold, so Cancel lets held jobs go on sending.
    queue->setIsUploadOnHold(false);
    if (&alert == mUploadCancelAlert_.get())
        mUploadCancelAlert_.reset();
}

void ShareViewController::showCancellingView()
{
    // Marking the run complete makes later progress reports ignored and keeps
    // updateUploadProgressIndicator from bringing Done back.
    mUploadCompleted_ = true;
    mUploadCancellingActivityIndicator_->startAnimating();
    setDoneEnabled(false, dimmedAlpha);
    fade(mUploadCancellingView_, overlayAlpha);
}

// Mail.

void ShareViewController::email()
{
    if (!platform::MailComposeViewController::canSendMail()) {
        showAlert(text("No Mail Accounts"), text("Please set up a Mail account in order to send email."));
        return;
    }
    showMailOverlay(true);
    // Deferred by a zero delay so the overlay and spinner appear before the photos are read and
    // encoded.
    mailCalls_.after(0, platform::weakCallback(self(), &ShareViewController::prepareMail));
}

void ShareViewController::showMailOverlay(bool shown)
{
    if (shown)
        mMailActivityIndicator_->startAnimating();
    else
        mMailActivityIndicator_->stopAnimating();
    setDoneEnabled(!shown, shown ? dimmedAlpha : 1.0);
    fade(mMailAttachmentView_, shown ? overlayAlpha : 0);
}

void ShareViewController::prepareMail()
{
    auto source = VKDataSource::sharedDataSource();
    // The size check is skipped where isVideoCaptureAvailable is true; otherwise file sizes are
    // summed and the mail is refused as soon as the total passes mailAttachmentLimit.
    if (!isVideoCaptureAvailable()) {
        std::uint64_t total = 0;
        for (auto mediaId : mUploadPhotoList_) {
            auto media = source->getMediaforID(mediaId);
            total += media ? platform::FileManager::fileSize(media->getAbsouluteMediaPath()).value_or(0) : 0;
            if (total > mailAttachmentLimit) {
                showMailOverlay(false);
                platform::AlertView::create(
                    "Mail Sending Failed", "Could not send mail as the attachment size exceeds 5MB", {}, text("OK"))
                    ->show();
                return;
            }
        }
    }
    auto composer = platform::MailComposeViewController::create();
    composer->navigationBar().setBarStyle(platform::BarStyle::Black);
    composer->setMailComposeDelegate(self());
    composer->setSubject("");
    composer->setToRecipients({});
    composer->setMessageBody("", false);
    int number = 1;
    for (auto mediaId : mUploadPhotoList_) {
        auto image = source->getImageforID(mediaId);
        auto upright = image
            ? resizedImageInterpolationQuality(*image, image->size(), platform::InterpolationQuality::Low)
            : std::nullopt;
        // Mail attachments use a fixed quality of 0.5, not the slider's value.
        auto jpeg = upright ? upright->jpegData(0.5) : platform::Data();
        // Unreadable photos are skipped without a gap in the names: with the second of three
        // missing, the files are Image1.jpg and Image2.jpg.
        if (jpeg.empty())
            continue;
        composer->addAttachmentData(std::move(jpeg), "image/jpeg", "Image" + std::to_string(number++) + ".jpg");
    }
    if (auto navigation = navigationController())
        navigation->presentModalViewController(composer, true);
    else
        presentModalViewController(composer, true);
}

void ShareViewController::mailComposeControllerDidFinishWithResultError(platform::MailComposeViewController&,
    platform::MailComposeResult result, const std::optional<platform::MailComposeError>& error)
{
    // The composer is dismissed through the navigation controller when there is one.
    if (auto navigation = navigationController())
        navigation->dismissModalViewController(true);
    showMailOverlay(false);
    // Only a failure is reported; mail that is sent, saved or cancelled closes silently, and a
    // failure with no error shows an empty message.
    if (result == platform::MailComposeResult::Failed)
        showAlert(text("Failed"), error ? error->localizedDescription : "");
}
