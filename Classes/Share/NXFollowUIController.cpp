/*
 * Runs the follow prompt. A counter in the user defaults decides when the box is due. The
 * controller builds the box once and places it in its owner's view, and the Follow button hands a
 * follow request to the Twitter manager with this controller as the delegate that hears the
 * result. The class-wide state is a mutex-guarded flag: it makes the first use in a process
 * advance the count once, and a singleton reset clears it again. On success the prompt retires by
 * setting ShouldFollow false and removing LaunchCount; on failure the box stays with its buttons
 * enabled again. setupFollowView must run before addFollowView, which does nothing until the box
 * is built.
 */
#include "Classes/Share/NXFollowUIController.h"

#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Classes/Share/TwitterUploader/NXTwitterManager.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/TwitterServiceSettings.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ApplicationNotifications.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"

#include <mutex>

namespace {

// Seconds between pressing Follow and handing the request to the Twitter manager on the main run
// loop.
constexpr double followDelay = 0.1;
// LaunchCount values at which the box becomes due: reaching 5 sets ShouldFollow, and the step from
// 9 to 10 sets it again and removes the count.
constexpr int firstDueCount = 5;
constexpr int secondDueCount = 10;
// Size of the box and of its background image; the labels and buttons below are placed inside
// these 314 by 70 points.
const platform::Size boxSize { 314, 70 };

// Guards classInitialized, which both initializeClass and the reset registered with the singletons
// read and write.
std::mutex classLock;
bool classInitialized = false;

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// Moves the counter one step. Traced: an absent count with ShouldFollow also absent becomes 1; 1
// to 3 step up by one; 4 becomes 5 and sets ShouldFollow; 5 to 8 step up; at 9 the count is
// removed and ShouldFollow set, after which the count stays absent because ShouldFollow now
// exists.
void advanceCount()
{
    auto& store = defaults();
    const auto count = store.objectForKey(VKSettingsKeys::LaunchCount);
    if (count.isNull()) {
        // Absent with ShouldFollow absent too is the very first time; otherwise the prompt retired.
        if (store.objectForKey(VKSettingsKeys::ShouldFollow).isNull())
            store.setIntegerForKey(1, VKSettingsKeys::LaunchCount);
        return;
    }
    // Bounded: a count near the largest number (a settings file written elsewhere) would
    // overflow at the next return.
    const auto n = VKSettingValues::boundedInteger(VKSettingsKeys::LaunchCount);
    if (n == firstDueCount - 1) {
        store.setBoolForKey(true, VKSettingsKeys::ShouldFollow);
        store.setIntegerForKey(firstDueCount, VKSettingsKeys::LaunchCount);
    } else if (n + 1 == secondDueCount) {
        store.removeObjectForKey(VKSettingsKeys::LaunchCount);
        store.setBoolForKey(true, VKSettingsKeys::ShouldFollow);
    } else {
        store.setIntegerForKey(n + 1, VKSettingsKeys::LaunchCount);
    }
}

// Builds a white Verdana label on a clear background, its text looked up by key in the localized
// strings.
std::shared_ptr<platform::Label> boxLabel(const platform::Rect& frame, double size, const char* text)
{
    auto label = platform::Label::create(frame);
    label->setFont(platform::Font::named("Verdana", size));
    label->setTextColor({ 1, 1, 1, 1 });
    label->setBackgroundColor(std::nullopt);
    label->setText(platform::localizedString(text));
    return label;
}

// Custom button whose three images cover the normal, pressed and disabled states; the title is
// used only as the localized accessibility label, so the button shows no text of its own.
std::shared_ptr<platform::Button> boxButton(
    const platform::Rect& frame, const char* normal, const char* glow, const char* disabled, const char* title)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, frame);
    button->setImage(platform::BundleImages::named(normal), platform::ControlState::Normal);
    button->setImage(platform::BundleImages::named(glow), platform::ControlState::Highlighted);
    button->setImage(platform::BundleImages::named(disabled), platform::ControlState::Disabled);
    button->setAccessibilityLabel(platform::localizedString(title));
    return button;
}

}

// Advances the count only on the first call in a process, or on the first call after a singleton
// reset; the once flag keeps the reset hook from being registered more than once, even though the
// flag is cleared and set again.
void NXFollowUIController::initializeClass()
{
    std::lock_guard lock(classLock);
    if (classInitialized)
        return;
    classInitialized = true;
    static std::once_flag registered;
    std::call_once(registered, [] {
        platform::Singletons::registerReset([] {
            std::lock_guard lock(classLock);
            classInitialized = false;
        });
    });
    advanceCount();
}

// Because it first calls initializeClass, the first call in a process advances the count twice.
void NXFollowUIController::handleFollowDisplayStateOnLaunchCount()
{
    initializeClass();
    advanceCount();
}

// Also runs initializeClass, so merely asking can advance the count on first use.
bool NXFollowUIController::shouldDisplayFollow()
{
    initializeClass();
    return defaults().boolForKey(VKSettingsKeys::ShouldFollow);
}

std::shared_ptr<NXFollowUIController> NXFollowUIController::initWithOwner(
    const std::shared_ptr<platform::ViewController>& owner, std::function<void(bool)> freezeBottomBar)
{
    initializeClass();
    // Built with new because the constructor is private, which rules out make_shared.
    std::shared_ptr<NXFollowUIController> controller(new NXFollowUIController());
    controller->mOwner_ = owner;
    controller->freezeBottomBar_ = std::move(freezeBottomBar);
    // The observer calls through a weak callback, so a notification after the controller is gone
    // does nothing; the destructor removes the token.
    controller->terminateObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ApplicationWillTerminateNotification, nullptr,
        platform::weakCallback(controller, &NXFollowUIController::appWillTerminate));
    return controller;
}

NXFollowUIController::~NXFollowUIController()
{
    terminateObserver_.remove();
}

// Clears ShouldFollow without touching LaunchCount, so the box waits for the next due count.
void NXFollowUIController::appWillTerminate()
{
    defaults().setBoolForKey(false, VKSettingsKeys::ShouldFollow);
}

// --- The box --------------------------------------------------------------------------------------

void NXFollowUIController::setupFollowView()
{
    // Builds the box only once and only while it is due; later calls reuse the view.
    if (mFollowView_ || !shouldDisplayFollow())
        return;
    // The box sits at y 46 on screens with a scale above 1 and at y 5 otherwise.
    const double y = platform::Screen::mainScreen().scale() > 1 ? 46 : 5;
    mFollowView_ = platform::View::create({ { 3, y }, boxSize });
    mFollowView_->setBackgroundColor(std::nullopt);
    mFollowView_->setAccessibilityLabel("Follow Prompt");
    auto box = platform::ImageView::create({ { 0, 0 }, boxSize });
    box->setImage(platform::BundleImages::named("TwitterFollowBox.png"));
    mFollowView_->addSubview(box);

    mFollowTitle_ = boxLabel({ 8, 5, 298, 20 }, 14, "Follow Quorvel Title");
    mFollowTitle_->setTextAlignment(platform::TextAlignment::Center);
    mFollowView_->addSubview(mFollowTitle_);
    mFollowLaterMsg_ = boxLabel({ 10, 28, 170, 36 }, 11, "Follow Later Message");
    mFollowLaterMsg_->setNumberOfLines(2);
    mFollowView_->addSubview(mFollowLaterMsg_);

    // The button actions hold the controller through weak callbacks, so the buttons do not keep
    // the controller alive.
    auto self = shared_from_this();
    mFollowButton_ = boxButton({ 186, 31, 60, 30 }, "Follow.png", "FollowGlow.png", "FollowDisable.png", "Follow");
    mFollowButton_->addAction(
        platform::weakCallback(self, &NXFollowUIController::followQuorvel), platform::ControlEvents::TouchUpInside);
    mFollowView_->addSubview(mFollowButton_);
    mFollowLaterButton_ = boxButton({ 250, 31, 60, 30 }, "Later.png", "LaterGlow.png", "LaterGrey.png", "Later");
    mFollowLaterButton_->addAction(
        platform::weakCallback(self, &NXFollowUIController::followLater), platform::ControlEvents::TouchUpInside);
    mFollowView_->addSubview(mFollowLaterButton_);
}

void NXFollowUIController::addFollowView()
{
    auto owner = mOwner_.lock();
    if (!owner || !mFollowView_ || !shouldDisplayFollow())
        return;
    owner->view()->addSubview(mFollowView_);
    // While a follow is still running, the spinner is added again after the box so it stays above
    // it, and it is restarted.
    if (mShowProgress_ && spinner_) {
        spinner_->startAnimating();
        owner->view()->addSubview(spinner_);
    }
}

void NXFollowUIController::addFollowViewIfNotVisible()
{
    if (!isFollowViewVisible())
        addFollowView();
}

bool NXFollowUIController::isFollowViewVisible() const
{
    auto owner = mOwner_.lock();
    // Visible means attached directly to the owner's current view, not merely built.
    return owner && mFollowView_ && mFollowView_->superview() == owner->view();
}

void NXFollowUIController::removeFollowView()
{
    if (mFollowView_)
        mFollowView_->removeFromSuperview();
}

// --- Following ------------------------------------------------------------------------------------

void NXFollowUIController::setButtonsEnabled(bool enabled)
{
    if (mFollowButton_)
        mFollowButton_->setEnabled(enabled);
    if (mFollowLaterButton_)
        mFollowLaterButton_->setEnabled(enabled);
}

void NXFollowUIController::followQuorvel()
{
    auto owner = mOwner_.lock();
    // Without the owner there is nowhere to show the spinner, so the press does nothing.
    if (!owner)
        return;
    if (freezeBottomBar_)
        freezeBottomBar_(true);
    setButtonsEnabled(false);
    spinner_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    spinner_->setTag(spinnerTag);
    spinner_->setHidesWhenStopped(true);
    const auto bounds = owner->view()->bounds();
    // Centres a 37-point spinner, 18.5 being half its side: for a 320 by 480 owner view the frame
    // starts at 141.5, 221.5.
    spinner_->setFrame({ bounds.midX() - 18.5, bounds.midY() - 18.5, 37, 37 });
    owner->view()->addSubview(spinner_);
    spinner_->startAnimating();
    mShowProgress_ = true;
    std::weak_ptr<NXFollowUIController> weak = shared_from_this();
    // The request goes out only if the controller still exists when the delay ends, and the
    // manager reports the outcome to this controller.
    platform::RunLoop::main().postAfter(followDelay, [weak] {
        if (auto strong = weak.lock())
            NXTwitterManager::sharedManager()->followDelegate(TwitterServiceSettings::followAccount(), strong);
    });
}

void NXFollowUIController::followLater()
{
    // Later hides the box for now but leaves LaunchCount, so the box returns at the next due
    // count.
    defaults().setBoolForKey(false, VKSettingsKeys::ShouldFollow);
    removeFollowView();
}

void NXFollowUIController::presentModalViewControllerAnimated(
    const std::shared_ptr<platform::ViewController>& controller, bool animated)
{
    if (auto owner = mOwner_.lock())
        owner->presentModalViewController(controller, animated);
}

void NXFollowUIController::showMessage(const char* text)
{
    // Held in alert_, replacing any earlier alert.
    alert_ = platform::AlertView::create("", platform::localizedString(text), {}, platform::localizedString("OK"));
    alert_->show();
}

void NXFollowUIController::queryExecutedWithInfo(const platform::Value&)
{
    endAsCompleted();
    showMessage("You are now following Quorvel on Twitter.");
}

void NXFollowUIController::queryExecutionFailed(const ZWTwitterError& error)
{
    // Status 403 is handled as already following, and the prompt retires just as on success.
    if (error.code == 403) {
        endAsCompleted();
        showMessage("You are already following Quorvel.");
        return;
    }
    endAsFailed();
    // For the reserved sign-in error code the prompt ends quietly, with no alert.
    if (error.code != NXTwitterErrors::ReservedLoginErrorCode)
        showMessage("An unknown error occurred while following Quorvel. Please resubmit the request.");
}

void NXFollowUIController::queryExecutionCancelled()
{
    endAsFailed();
}

// Success path: frees the bottom bar, takes the spinner away, removes the box and retires the
// prompt by clearing ShouldFollow and removing LaunchCount, so advanceCount never sets
// ShouldFollow again.
void NXFollowUIController::endAsCompleted()
{
    if (freezeBottomBar_)
        freezeBottomBar_(false);
    if (spinner_) {
        spinner_->stopAnimating();
        spinner_->removeFromSuperview();
    }
    mShowProgress_ = false;
    removeFollowView();
    defaults().setBoolForKey(false, VKSettingsKeys::ShouldFollow);
    defaults().removeObjectForKey(VKSettingsKeys::LaunchCount);
}

// Failure path keeps the box up for another try: the spinner only stops, which hides it because
// hidesWhenStopped is set, and both buttons are enabled again.
void NXFollowUIController::endAsFailed()
{
    if (freezeBottomBar_)
        freezeBottomBar_(false);
    if (spinner_)
        spinner_->stopAnimating();
    mShowProgress_ = false;
    setButtonsEnabled(true);
}
