/*
 * Shows one stored video's medium image, file size and length, with four share entries below them.
 * loadView builds the labels and a hidden mail activity box; viewDidLoad then fills the labels and
 * image from the media for mActivePhotoId_, which openers set before the view loads. Mail runs
 * over two turns: MailShare shows the activity box and schedules prepareMail, which either reads
 * the whole movie into a composer or shows a failure alert. The activity box comes down on a
 * failure or when the screen disappears. The Twitter, Facebook and YouTube screens are pushed onto
 * this screen's navigation controller with the same media id.
 */
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Share/NXFacebookViewController.h"
#include "Classes/Share/TwitterUploader/NXTwitterViewController.h"
#include "Classes/Share/YouTube/VKYouTubeShareController.h"
#include "Classes/VideoRecorder/Edit/NXTableViewCell.h"
#include "Classes/VideoRecorder/Edit/VideoScreenBarItems.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"

#include <cmath>
#include <cstdio>

namespace {

// A binary megabyte: 5,242,880 bytes reads as 5.00 MB.
constexpr double bytesPerMegabyte = 1'048'576.0;
constexpr double activityAnimationDuration = 0.3;
constexpr double margin = 10.0;
const platform::Rect imageFrame { 10, 10, 140, 105 };
constexpr double entryHeight = 44.0;
constexpr double entryGap = 8.0;
// What the composer is told the movie is: the handset passes the bare extension, which no mail
// reader takes for a type.
constexpr const char* movieMIMEType = "video/quicktime";

// Bold labels with no background colour, so the dark root shows through.
std::shared_ptr<platform::Label> factLabel(const platform::Rect& frame, double size, platform::Color colour)
{
    auto label = platform::Label::create(frame);
    label->setFont(platform::Font::boldSystemFont(size));
    label->setTextColor(colour);
    label->setBackgroundColor(std::nullopt);
    return label;
}

// A grey caption over a white value at the place's origin and width; answers the value's label.
std::shared_ptr<platform::Label> addFact(
    platform::View& root, const platform::Rect& place, const char* caption, const char* accessibilityLabel)
{
    // The caption takes 18 points and the value the 24 below it; the place's height is not used.
    // The fact at y 14 spans 14 to 56 and the one at 64 spans 64 to 106, beside the image's 10 to
    // 115.
    auto title = factLabel({ place.origin.x, place.origin.y, place.size.width, 18 }, 13, { 0.6, 0.6, 0.65, 1 });
    title->setText(platform::localizedString(caption));
    root.addSubview(title);
    auto value = factLabel({ place.origin.x, place.origin.y + 18, place.size.width, 24 }, 18, { 1, 1, 1, 1 });
    value->setAccessibilityLabel(accessibilityLabel);
    root.addSubview(value);
    return value;
}

}

std::shared_ptr<VKVideoShareController> VKVideoShareController::create()
{
    return std::make_shared<VKVideoShareController>();
}

std::string VKVideoShareController::sizeText(std::optional<std::uint64_t> bytes)
{
    // An unknown size gives an empty label rather than 0.00 MB.
    if (!bytes)
        return "";
    char text[64];
    // For example, 1,572,864 bytes gives 1.50 MB.
    std::snprintf(text, sizeof text, "%0.2f MB", static_cast<double>(*bytes) / bytesPerMegabyte);
    return text;
}

std::string VKVideoShareController::durationText(double seconds)
{
    // A duration not measured yet reads as none rather than as an undefined number.
    const long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[64];
    // Fractions are cut, not rounded: 125.7 seconds gives 02:05 min., and 3,725 seconds gives
    // 62:05 min., since minutes are never carried into hours.
    std::snprintf(text, sizeof text, "%.2ld:%.2ld min.", whole / 60, whole % 60);
    return text;
}

std::function<void()> VKVideoShareController::call(void (VKVideoShareController::*method)())
{
    // Held weakly, so a closure stored in a button or a delayed call does not keep the screen
    // alive; once the screen is gone, the call does nothing.
    std::weak_ptr<ViewController> weak = shared_from_this();
    return [weak, method] {
        if (auto self = std::static_pointer_cast<VKVideoShareController>(weak.lock()))
            (self.get()->*method)();
    };
}

// Screen life.

void VKVideoShareController::loadView()
{
    const platform::Rect screen = platform::Screen::mainScreen().applicationFrame();
    // The view is the screen's height less the navigation bar, since the screen is shown under
    // one.
    auto root = platform::View::create({ 0, 0, screen.width(), screen.height() - platform::NavigationBar::height });
    root->setBackgroundColor(platform::Color { 0.12, 0.12, 0.14, 1 });

    mDisplayView_ = platform::ImageView::create(imageFrame);
    mDisplayView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    mDisplayView_->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    mDisplayView_->setAccessibilityLabel("Video");
    root->addSubview(mDisplayView_);

    // On a 320-wide screen, the facts start at 160, the image's right edge of 150 plus the margin,
    // and are 150 wide.
    const double factsX = imageFrame.maxX() + margin;
    const double factsWidth = screen.width() - factsX - margin;
    mSize_ = addFact(*root, { factsX, 14, factsWidth, 0 }, "Size", "Video Size");
    mDuration_ = addFact(*root, { factsX, 64, factsWidth, 0 }, "Length", "Video Length");

    // The entries start 20 below the image's bottom, at 135.
    buildShareEntries(*root, imageFrame.maxY() + 2 * margin);
    buildMailActivity(*root);
    setView(root);
}

void VKVideoShareController::buildShareEntries(platform::View& root, double top)
{
    struct Entry {
        const char* title;
        void (VKVideoShareController::*action)();
    };
    const Entry entries[] = {
        { "Mail", &VKVideoShareController::MailShare },
        { "Twitter", &VKVideoShareController::TwitterShare },
        { "Facebook", &VKVideoShareController::FaceBookShare },
        { "YouTube", &VKVideoShareController::YouTubeShare },
    };
    // On a 320-wide screen each entry is 300 wide; with a height of 44 and a gap of 8, the entries
    // sit at 135, 187, 239 and 291.
    const double width = root.bounds().width() - 2 * margin;
    for (const auto& entry : entries) {
        // The untranslated title serves as the cell's reuse identifier. The cell only draws the
        // rounded white background, and a button covering it takes the touches.
        auto cell = NXTableViewCell::initWithStyleReuseIdentifier(platform::TableViewCellStyle::Default, entry.title);
        cell->setFrame({ margin, top, width, entryHeight });
        const std::string title = platform::localizedString(entry.title);
        auto button = platform::Button::create(platform::ButtonType::Custom, { 0, 0, width, entryHeight });
        button->setTitle(title, platform::ControlState::Normal);
        button->setTitleColor(platform::Color { 0.1, 0.1, 0.12, 1 }, platform::ControlState::Normal);
        button->titleLabel().setFont(platform::Font::boldSystemFont(17));
        button->setAccessibilityLabel(title);
        // The action goes through call, so a press after the screen has gone does nothing.
        button->addAction(
            [action = call(entry.action)](platform::Control&) { action(); }, platform::ControlEvents::TouchUpInside);
        cell->contentView()->addSubview(button);
        root.addSubview(cell);
        top += entryHeight + entryGap;
    }
}

void VKVideoShareController::buildMailActivity(platform::View& root)
{
    const double width = 180;
    const double height = 100;
    // A centred box 180 by 100. It starts fully transparent and never takes touches, so it only
    // shows progress.
    mMailActivityIndicator_ = platform::View::create(
        { (root.bounds().width() - width) / 2, (root.bounds().height() - height) / 2, width, height });
    mMailActivityIndicator_->setBackgroundColor(platform::Color { 0, 0, 0, 0.75 });
    mMailActivityIndicator_->setAccessibilityLabel("Mail Activity");
    mMailActivityIndicator_->setAlpha(0);
    mMailActivityIndicator_->setUserInteractionEnabled(false);
    mActivityIndicator_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    // The spinner is centred at y 38 and the caption runs from 66 to 90 inside the 100-high box.
    mActivityIndicator_->setCenter({ width / 2, 38 });
    mMailActivityIndicator_->addSubview(mActivityIndicator_);
    auto text = factLabel({ 0, 66, width, 24 }, 14, platform::Color { 1, 1, 1, 1 });
    text->setText(platform::localizedString("Preparing mail"));
    text->setTextAlignment(platform::TextAlignment::Center);
    mMailActivityIndicator_->addSubview(text);
    root.addSubview(mMailActivityIndicator_);
}

void VKVideoShareController::viewDidLoad()
{
    setTitle(platform::localizedString("Share Video"));
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(VideoScreenBarItems::doneButtonView(
        66, VideoScreenBarItems::DoneAlignment::Right, call(&VKVideoShareController::goBack)));
    if (auto navigation = navigationController()) {
        navigation->navigationBar().setBarStyle(platform::BarStyle::Black);
        navigation->setNavigationBarHidden(false, false);
    }
    // Runs after loadView, so the labels and image view it fills already exist.
    showVideoFacts();
}

void VKVideoShareController::showVideoFacts()
{
    auto media = VKDataSource::sharedDataSource()->getMediaforID(mActivePhotoId_);
    // Unknown media leaves the size, the length and the image empty.
    if (!media)
        return;
    // A size that cannot be read gives an empty size text.
    mSize_->setText(sizeText(platform::FileManager::fileSize(media->getAbsouluteMediaPath())));
    // Only a VKVideo has a length; other media leave the length label empty.
    if (auto video = std::dynamic_pointer_cast<VKVideo>(media))
        mDuration_->setText(durationText(video->getDuration()));
    mDisplayView_->setImage(VKMediaBase::readImage(media->getMediumImagePath()));
}

void VKVideoShareController::viewDidUnload()
{
    mDisplayView_.reset();
}

void VKVideoShareController::viewWillDisappear(bool)
{
    // Ends any mail activity whenever the screen disappears; dismissMailAttachmentActivity does
    // nothing before the views exist.
    dismissMailAttachmentActivity();
}

void VKVideoShareController::goBack()
{
    // The screen is presented inside its own navigation controller, so that controller does the
    // dismissing.
    if (auto navigation = navigationController())
        navigation->dismissModalViewController(true);
}

std::filesystem::path VKVideoShareController::moviePath() const
{
    auto media = VKDataSource::sharedDataSource()->getMediaforID(mActivePhotoId_);
    return media ? media->getAbsouluteMediaPath() : std::filesystem::path();
}

// Mail.

void VKVideoShareController::MailShare()
{
    // Without a mail account, only an alert shows and nothing is prepared.
    if (!platform::MailComposeViewController::canSendMail()) {
        platform::AlertView::create(platform::localizedString("No Mail Accounts"),
            platform::localizedString("Please set up a Mail account in order to send email."), {},
            platform::localizedString("OK"))
            ->show();
        return;
    }
    showMailAttachmentActivity();
    // prepareMail waits one turn so the activity box is on screen before the movie is read on the
    // main thread.
    delayedCalls_.after(0, call(&VKVideoShareController::prepareMail));
}

void VKVideoShareController::prepareMail()
{
    auto composer = platform::MailComposeViewController::create();
    composer->navigationBar().setBarStyle(platform::BarStyle::Black);
    // This screen is told when the composer finishes, through
    // mailComposeControllerDidFinishWithResultError.
    composer->setMailComposeDelegate(std::static_pointer_cast<VKVideoShareController>(shared_from_this()));
    composer->setSubject("");
    composer->setToRecipients({});
    composer->setMessageBody("", false);

    const auto movie = moviePath();
    const auto size = platform::FileManager::fileSize(movie);
    // The whole size counts: a movie of 4 GB and a little would pass a check on its low 32 bits.
    if (!isVideoCaptureAvailable() && size && *size > mailAttachmentLimit) {
        showMailFailure("Could not send mail as the attachment size exceeds 5MB");
        return;
    }
    // The whole movie is read into memory, then moved into the attachment under the file's own
    // name.
    auto bytes = platform::FileManager::readFile(movie);
    if (!bytes) {
        showMailFailure(platform::localizedString("Could not read the video file."));
        return;
    }
    composer->addAttachmentData(std::move(*bytes), movieMIMEType, movie.filename().string());
    presentModalViewController(composer, true);
}

void VKVideoShareController::showMailFailure(const std::string& message)
{
    // The activity box comes down before the alert, since nothing more will follow.
    dismissMailAttachmentActivity();
    platform::AlertView::create("Mail Sending Failed", message, {}, platform::localizedString("OK"))->show();
}

void VKVideoShareController::mailComposeControllerDidFinishWithResultError(platform::MailComposeViewController&,
    platform::MailComposeResult result, const std::optional<platform::MailComposeError>& error)
{
    // The composer is dismissed for every result. Only a failure adds an alert, whose message is
    // empty when no error was given.
    dismissModalViewController(true);
    if (result != platform::MailComposeResult::Failed)
        return;
    platform::AlertView::create(platform::localizedString("Failed"), error ? error->localizedDescription : "", {},
        platform::localizedString("OK"))
        ->show();
}

void VKVideoShareController::showMailAttachmentActivity()
{
    mActivityIndicator_->startAnimating();
    showMailActivity(true);
}

void VKVideoShareController::dismissMailAttachmentActivity()
{
    // No indicator exists before loadView, and then there is nothing to dismiss.
    if (!mActivityIndicator_)
        return;
    mActivityIndicator_->stopAnimating();
    showMailActivity(false);
}

// While the mail is made, the left bar item is dimmed and disabled under the activity view.
void VKVideoShareController::showMailActivity(bool shown)
{
    // The bar item is enabled or disabled at once; only the alphas below animate, over 0.3 seconds
    // with an ease-in curve.
    const auto& left = navigationItem().leftBarButtonItem;
    if (left)
        left->setEnabled(!shown);
    platform::Animation::beginAnimations("MailActivity");
    platform::Animation::setAnimationCurve(platform::AnimationCurve::EaseIn);
    platform::Animation::setAnimationDuration(activityAnimationDuration);
    if (left && left->customView())
        left->customView()->setAlpha(shown ? 0.5 : 1.0);
    mMailActivityIndicator_->setAlpha(shown ? 1.0 : 0.0);
    platform::Animation::commitAnimations();
}

void VKVideoShareController::TwitterShare()
{
    // Pushed onto this screen's navigation controller with the same media id; without a navigation
    // controller, nothing is shown. The Facebook and YouTube entries below work the same way.
    auto screen = NXTwitterViewController::initWithNibName(NXTwitterViewController::VideoLayout);
    screen->setMActivePhotoId(mActivePhotoId_);
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void VKVideoShareController::FaceBookShare()
{
    auto screen = NXFacebookViewController::initWithNibNameBundle();
    // The Facebook request here is marked as not a photo upload.
    screen->setIsRequestForPhotoUpload(false);
    screen->setMActivePhotoId(mActivePhotoId_);
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void VKVideoShareController::YouTubeShare()
{
    auto screen = VKYouTubeShareController::initWithNibNameBundle();
    screen->setMActivePhotoId(mActivePhotoId_);
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void VKVideoShareController::VimeoShare()
{
}
